// The headless script runner: `quiver sim SCRIPT` drives a composed App frame by frame from a
// script of one command a line (see helpText(Options::Mode::Sim) for the commands).
//
// Standard output carries nothing but the lines of `dump`, each flushed at once, so a driver
// program can read a dump and decide its next command. A bad line stops the run: its reason is
// reported as `SCRIPT:LINE: reason` and the run ends with exit status 2.
#pragma once

#include <cstdio>
#include <functional>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "platform/frame_stats.h"
#include "tools/dump.h"

namespace app {

/// A bad script line; what() is the reason, without the "SCRIPT:LINE: ".
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SimSettings {
  double dt = 1.0 / 60.0;
  int width = 1280, height = 720;  // screenshots
  std::string fontPath;            // screenshots; empty: fontconfig
  bool frameStats = false;         // each frame's update timed; the line printed at the end
  /// The frames are the host's (the page's test hooks): lines are applied between its frames,
  /// `frames`, `wait` and `screenshot` are refused, and `tap` releases after the host's next
  /// frame (frameRan()).
  bool hostFrames = false;
  /// Runs before every frame's update (the busy level's driver, as in the window).
  std::function<void(engine::World&)> beforeFrame;
};

class ScriptRunner {
 public:
  /// Dumps go to `out` (flushed after each one).
  ScriptRunner(App& app, SimSettings settings, std::FILE* out);

  /// Runs one line of a script (comments and blank lines do nothing). Throws ScriptError.
  void runLine(std::string_view line);
  /// Frames run so far.
  std::uint64_t framesRun() const { return frames_; }
  /// With hostFrames: the host has run a frame (a `tap` releases after the first one).
  void frameRan();
  /// The dump of the state now, as one line of JSON (consumes what a dump reports once).
  std::string dumpText();
  /// With SimSettings::frameStats, the figures so far (nothing is drawn: draw and present are 0).
  const platform::FrameStats* frameStats() const { return stats_.get(); }

  /// Largest frame count one command may ask for (`frames`, `wait`), so a typo cannot hang a run.
  static constexpr std::int64_t kMaxFrames = 1'000'000'000;

 private:
  void runFrames(std::int64_t n);
  void printDump();
  void tap(engine::Vec2 at);

  App& app_;
  SimSettings settings_;
  std::FILE* out_;
  DumpSections dumpSections_;
  std::uint64_t frames_ = 0;
  std::unique_ptr<platform::FrameStats> stats_;
  std::vector<engine::Vec2> releases_;  // hostFrames: taps to release after the next frame
};

/// Runs every line of `in` (named `scriptName` in errors). Returns the exit status: 0 at the end
/// of the script, 2 after a bad line (reported on standard error), 1 when standard output fails.
int runScript(App& app, const SimSettings& settings, std::istream& in,
              const std::string& scriptName, std::FILE* out);

/// Sets the SDL variables that keep a run headless (offscreen video, dummy audio, software
/// drawing) unless the caller's environment already chose.
void setHeadlessEnvironment();

}  // namespace app
