// The level plan: for each of the 40 levels, up to five waves. The plan is data; the level
// director (EnemyController::newEnemy) is its one interpreter.
//
// A wave lists its spawns in order. Each spawn is one copy at a target position drawn uniformly
// from an inclusive range of "Targer-position-" numbers. The template is the level band's element
// of the director's `Enemy` list unless the spawn names another; a boss wave spawns one element
// of the `Boss` list instead. The target positions fall into four groups of four (1-4, 5-8,
// 9-12, 13-16) and a wave puts at most one copy in each, apart from the 1-16 draws of levels 1-4.
#pragma once

#include <array>
#include <vector>

namespace level_plan {

enum class Kind {
  Empty,     // spawns nothing: the next frame carries out the next entry
  Enemies,   // the spawns below, each from the `Enemy` list
  Boss,      // one copy of `Boss`[boss] at the first spawn's range
  Balloons,  // starts the balloon phase
};

struct Spawn {
  int from = 0, to = 0;  // target position numbers, both included
  int enemy = -1;        // element of the `Enemy` list; -1: the band's own
};

struct Wave {
  Kind kind = Kind::Empty;
  std::array<Spawn, 4> spawns{};
  int count = 0;     // spawns used
  int boss = 0;      // element of the `Boss` list for a boss wave
  int firstOut = 0;  // element of `OutPut1` that records the first spawn
  bool last = false;  // the level's last wave: the counter jumps past the plan
};

struct Band {
  int firstLevel, lastLevel;  // game levels, both included
  int enemy;                  // element of the `Enemy` list used by the band
  std::array<Wave, 5> waves;
};

/// A whole plan: bands in level order, covering levels 1-40 once each.
using Plan = std::vector<Band>;

/// The plan the game is built with.
const Plan& builtIn();
/// Puts another plan in the built-in one's place for the rest of the process (the balance
/// report's runs play variants read from a file). Called before any level starts; the plan
/// must cover levels 1-40 (the reader of plan files checks that).
void use(Plan plan);

/// The band of a game level, or nullptr for a level outside 1-40 (only empty entries).
const Band* bandOf(int level);
/// The entry for a game level and a wave counter value 0-4 (an empty wave when there is none).
const Wave& entry(int level, int wave);

}  // namespace level_plan
