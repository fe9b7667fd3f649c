// The command line of `quiver`: the window (no sub-command), `quiver sim SCRIPT`,
// `quiver autoplay` and `quiver notifications [deliver|install-timer]`.
//
// Parsing is strict: an unknown option, a missing or malformed value or a stray argument is a
// UsageError whose message is one line, printed as `quiver: MESSAGE` with exit status 2.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

/// A bad command line (or a bad file named on it). what() is one line without the "quiver: ".
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A bad line of a file named on the command line; what() is "FILE:LINE: reason", printed as it
/// stands (no "quiver: "), the way compilers report a place in a file.
class FileLineError : public UsageError {
 public:
  using UsageError::UsageError;
};

/// Exit status of every usage error, bad script line and bad configuration line.
inline constexpr int kUsageExit = 2;

struct Options {
  enum class Mode { Window, Sim, Autoplay, Notifications, Replay, Balance };
  Mode mode = Mode::Window;
  /// --help was given: print helpText(mode) and exit 0.
  bool help = false;

  /// --seed N. Unset: the window draws a fresh seed, sim uses kDefaultSimSeed.
  std::optional<std::uint64_t> seed;
  /// --dt S: sim and autoplay frame time in seconds.
  double dt = 1.0 / 60.0;
  /// --size WxH: the window's size, or the size of sim screenshots.
  int width = 1280, height = 720;
  /// --size was given (the window then does not take the size it had last time, nor a replay's
  /// window the recorded size).
  bool sizeGiven = false;
  /// --data-dir DIR. Empty: the window uses defaultDataDir(); sim keeps nothing on disk.
  std::string dataDir;
  /// --config FILE. Empty: none.
  std::string configPath;
  /// --fullscreen (window only).
  bool fullscreen = false;
  /// --frame-stats (window and sim): frame times printed to standard error at the end.
  bool frameStats = false;
  /// --verbose (window and sim): the log's debug lines too (every shot, say).
  bool verbose = false;
  /// --busy-level (window only): a level kept at its busiest, for measuring the drawing.
  bool busyLevel = false;
  /// --font PATH. Empty: found through fontconfig.
  std::string fontPath;
  /// sim: the script file, or "-" for standard input.
  std::string script;
  /// autoplay --levels A-B (or N): the levels to play, both included.
  int firstLevel = 1, lastLevel = kLastLevel;
  /// autoplay --tries N: tries per level before the run gives up.
  int tries = 3;
  /// autoplay --trace: each shot and kill on standard error.
  bool trace = false;
  /// --lang en|tr (window and sim). Empty: the language of the locale environment.
  std::string lang;
  /// notifications: "list" (no sub-command), "deliver" or "install-timer".
  std::string notificationsCommand = "list";
  /// notifications deliver --all: every pending reminder now, due or not.
  bool deliverAll = false;
  /// autoplay --profile beginner, --power-ups N (of each, stored first), --figures (a figures
  /// line after each level line).
  bool beginner = false;
  int powerUps = 0;
  bool figures = false;
  /// balance --seeds N, --out DIR, --csv (the raw rows on standard output), --jobs N (0: one
  /// per core).
  int seeds = 8;
  std::string outDir;
  bool csv = false;
  int jobs = 0;
  /// balance and autoplay --plan FILE: a level plan from a file (balance: once per variant);
  /// balance --write-plan FILE: the built-in plan in that format; --shard K/N: only the K-th of
  /// N parts of the sweep; --merge DIR...: the report of shards played elsewhere.
  std::vector<std::string> planFiles;
  std::string writePlan;
  int shardIndex = 0, shardCount = 0;
  bool merge = false;
  bool levelsGiven = false, seedsGiven = false;
  std::vector<std::string> mergeDirs;
  static constexpr int kMaxShards = 100000;
  static constexpr int kMaxPlans = 100;
  /// replay: the replay file, and --headless (play it to the end and print the dump).
  std::string replayFile;
  bool headless = false;
  /// --demo-services: a loopback server inside the process stands in for the web services
  /// around the game; --demo-country CC is the country it reports, --demo-campaign N the
  /// campaign number of its promo files.
  bool demoServices = false;
  std::string demoCountry = "DE";
  int demoCampaign = 1;

  static constexpr std::uint64_t kDefaultSimSeed = 1;
  /// Largest accepted --size side and --dt, so that a typo cannot ask for a gigabyte
  /// screenshot or a frame that runs thousands of physics steps.
  static constexpr int kMaxSide = 8192;
  static constexpr double kMaxDt = 1.0;
  static constexpr int kLastLevel = 40;
  static constexpr int kMaxTries = 100;
  static constexpr int kMaxSeeds = 1000;
  static constexpr int kMaxPowerUps = 99;
  static constexpr int kMaxJobs = 256;
};

/// Parses argv[1..]. Throws UsageError.
Options parseOptions(const std::vector<std::string>& args);

/// The --help text for a mode: one line per option.
std::string helpText(Options::Mode mode);

}  // namespace app
