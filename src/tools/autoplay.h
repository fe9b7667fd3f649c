// The autoplayer: `quiver autoplay` plays a range of levels headless, the way a player would.
//
// It touches the game only through the finger: presses, moves and releases at world coordinates
// for the shots, and taps (press on a control, release a frame later) on the menus, the win and
// game-over screens and the power-up bar. The one exception is stored progress before the first
// frame: the setting "Lock" is set to the first level of the range, as for a player who has
// unlocked it, so that the main menu's play button starts there.
//
// Aiming uses a trajectory model of its own: the drag gives the arrow's direction and launch
// speed by the player's rules (the drag's x held at 3 or more for the direction; the clamped,
// absolute pull-back for the force; the launch-speed table for the speed), the world's gravity
// bends the path, and moving targets (bobbing platforms, rising balloons) are led by the flight
// time. For each shot it searches launch speeds and angles for the path whose first contact is
// the target's head (or body), preferring the one that keeps hitting under the largest change of
// angle, and places the drag inside the view with the press in the play area.
//
// Everything it decides follows from the world's state, so a run is the same for a given seed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"

namespace app {

/// How the autoplayer plays. The bot aims at once and exactly; the beginner takes its time
/// (a pause before each aim, a slow drag) and misses by a spread of error in angle and pull,
/// the way a new player does.
enum class AutoplayProfile { Bot, Beginner };

struct AutoplaySettings {
  int firstLevel = 1, lastLevel = 40;  // both included, 1 to 40
  AutoplayProfile profile = AutoplayProfile::Bot;
  /// Stored before the first frame: this many of each power-up (0: left as stored).
  int powerUps = 0;
  int maxTries = 3;                    // tries per level before the run gives up on it
  double dt = 1.0 / 60.0;              // frame time in seconds
  /// Game seconds one try may take before the autoplayer calls it stuck and leaves the level
  /// through the home button.
  double maxTrySeconds = 300;
  /// Each shot (its target, the grade and margin of the aim, the drag) and each kill on
  /// standard error: what to read when a level is not won.
  bool trace = false;
  /// Runs after every frame; for tests that make things happen to the game during a run.
  std::function<void(engine::World&)> afterFrame;
  /// After each level line, its figures line (formatFigures) too.
  bool figures = false;
};

/// What happened in one level. Time, shots and hits add up over every try.
struct LevelResult {
  int level = 0;
  bool won = false;
  int tries = 0;
  double time = 0;     // game seconds from the start of play to the win or the loss, all tries
  int shots = 0;       // player arrows launched (a three-arrow shot is three, intense shooting each)
  /// Player arrows that struck an archer or a boss, and balloons popped. Counted where they land:
  /// each loss of life of an archer or boss is as many hits as it is made of, each one killed
  /// one more; so an arrow through two archers on the same spot counts twice.
  int hits = 0;
  int stuckTries = 0;  // tries ended because the level made no progress
  float damage = 0;    // life the player lost, all tries (refills do not count against it)
  int powerUps = 0;    // power-ups used from the bar, all tries
  int coins = 0;       // coins earned, all tries
  /// Game seconds each wave of the last try took to clear, in order (a wave is cleared when
  /// the manager's count of live enemies falls to 0).
  std::vector<double> waves;
};

/// The whole run.
struct AutoplaySummary {
  std::vector<LevelResult> levels;  // in the order played; the run stops at a level it loses
  /// Why the run ended before its range did, when the game did not show a control it waited
  /// for or started another level than expected (empty otherwise).
  std::string error;
  /// Every level of the range was played and won.
  bool allWon(const AutoplaySettings& settings) const;
};

/// Plays the levels of the range in a freshly built App (no frame run yet), reporting each
/// level as it ends.
AutoplaySummary autoplay(App& app, const AutoplaySettings& settings,
                         const std::function<void(const LevelResult&)>& onLevel = {});

/// The line printed for a level: `level 7: won  time 48.3 s  shots 31  hits 22  tries 1`.
std::string formatLevel(const LevelResult& r);
/// The figures of a level beyond its line, for tools (`quiver autoplay --figures`):
/// `figures level 7 won 1 time 20.0 shots 19 hits 19 damage 35.0 powerups 1 coins 12 waves 6.1,5.0`
std::string formatFigures(const LevelResult& r);
/// The final line of a run.
std::string formatSummary(const AutoplaySummary& s, const AutoplaySettings& settings);

/// `quiver autoplay`: plays, prints one line per level and the summary on `out`. Returns the exit
/// status: 0 when every level of the range was won, 1 otherwise.
int runAutoplay(App& app, const AutoplaySettings& settings, std::FILE* out);

}  // namespace app
