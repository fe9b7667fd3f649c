// Replays of sessions: every window session records what entered its frames (engine/replay.h)
// into `replays/` in the data folder, and `quiver replay FILE` plays one back, in a window or
// headless, to the same state.
//
// A replay's header (JSON) holds what the game is built from: the seed, the deployment settings,
// the stored settings at launch and the window size; and, when it was saved with the session's
// state at hand (at the end of the session, or on F9), a fingerprint of that state, so playing it
// back can tell whether it arrives at the same place. Playing never touches the player's stored
// settings: the recorded ones are put in memory.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/app.h"
#include "engine/replay.h"
#include "tools/dump.h"

namespace app {

/// A replay file that cannot be played: what() is one line, "FILE: reason".
class ReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// What a replay keeps of the country lookup's answer as it came: the rest (city, region,
/// address, provider, position...) is written as stand-ins (engine::Replay::keepPrivateFields).
inline constexpr std::array<const char*, 3> kGeolocationKept = {"status", "country", "countryCode"};
/// Stored settings that hold a personal value: written as stand-ins in a replay's header.
inline constexpr std::array<std::string_view, 1> kPersonalSettings = {"City"};

/// Replay files kept in the folder; older ones are removed as new ones are written.
inline constexpr std::size_t kKeptReplays = 20;
/// Files of replays end with this.
inline constexpr const char* kReplayExtension = ".qvr";

/// Records a window session into a folder of replays.
class SessionRecorder {
 public:
  /// Starts recording. Call after buildApp() and before the first frame, so the stored
  /// settings taken here are the ones the game starts from. `folder` is made when missing.
  SessionRecorder(App& app, std::filesystem::path folder, int width, int height);

  /// Brings the session's own file up to date (finished: the session has ended; its state's
  /// fingerprint is then included). Returns the file, or an empty path on failure (logged) or
  /// before the first frame (a window that never opened leaves no file).
  std::filesystem::path save(bool finished);
  /// F9: the session so far, with its state's fingerprint, in a file of its own that later saves
  /// do not change. Returns the file, or an empty path (logged) on failure.
  std::filesystem::path saveSnapshot();
  /// Called after every frame: each kSaveEvery frames the session's file is brought up to
  /// date, so a crash loses at most that much of it.
  void afterFrame();

  static constexpr std::uint64_t kSaveEvery = 600;
  const std::filesystem::path& sessionFile() const { return file_; }

 private:
  std::filesystem::path write(const std::filesystem::path& path, bool finished, bool withState);

  App& app_;
  std::filesystem::path folder_;
  std::filesystem::path file_;
  std::string stem_;
  std::string headerBase_;  // the header without the fields that change
  int snapshots_ = 0;
  bool folderOk_ = false;
};

/// Keeps the `keep` newest replay files of a folder (names begin with the time they were
/// started, so name order is age order); never removes `current`.
void rotateReplays(const std::filesystem::path& folder, std::size_t keep,
                   const std::filesystem::path& current = {});

/// The lasting state (dumpLasting) that a replay reproduces: all of it but the window's own
/// stored keys (its place on the desktop).
Json replayableState(engine::World& world);
/// The replayable state with the session's secret and personal values as their stand-ins:
/// the state its replay, which holds only the stand-ins, arrives at. (While a replay plays,
/// nothing is replaced: this is replayableState.)
Json sharedState(engine::World& world);
/// A short text that changes with any change of the shared state.
std::string stateFingerprint(engine::World& world);

/// A replay read from a file and checked.
struct LoadedReplay {
  engine::ReplayFile file;
  Json header;
  std::uint64_t seed = 0;
  AppConfig config;
  int width = 1280, height = 720;
  /// The session's test ads came at the window's pace (every window session's do; a file
  /// that does not say is one of those).
  bool windowAds = true;
};

/// Reads and checks a replay file. Throws ReplayError ("FILE: reason", one line) for a missing,
/// damaged or other-version file.
LoadedReplay loadReplay(const std::string& path);

/// Builds the app a replay was recorded from, with its stored settings in memory.
std::unique_ptr<App> buildReplayApp(const LoadedReplay& replay);

/// Feeds a replay's frames to an app, one per step().
class ReplayPlayer {
 public:
  ReplayPlayer(App& app, const LoadedReplay& replay);
  /// Runs the next recorded frame; false when none is left.
  bool step();
  std::uint64_t framesPlayed() const { return played_; }

 private:
  App& app_;
  engine::ReplayReader reader_;
  engine::ReplayFrame frame_;
  std::uint64_t played_ = 0;
};

/// `quiver replay --headless FILE`: plays it to the end and prints the final dump on `out`.
/// Exit status 0; 1 when the replay ends in another state than the session saved (said on
/// standard error); throws ReplayError for a file that cannot be played.
int runReplayHeadless(const std::string& path, std::FILE* out);

}  // namespace app
