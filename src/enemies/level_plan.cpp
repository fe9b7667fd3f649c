#include "enemies/level_plan.h"

#include <iterator>
#include <utility>

namespace level_plan {
namespace {

constexpr Spawn S(int from, int to, int enemy = -1) { return {from, to, enemy}; }

template <class... Spawns>
constexpr Wave W(Spawns... spawns) {
  Wave w;
  w.kind = Kind::Enemies;
  for (Spawn s : {spawns...}) w.spawns[static_cast<std::size_t>(w.count++)] = s;
  return w;
}

/// The level's last wave: reaching it ends the plan, whatever entries follow.
constexpr Wave Last(Wave w) {
  w.last = true;
  return w;
}

/// A single-spawn wave whose copy is recorded in another element of OutPut1.
constexpr Wave Out1(Wave w, int element) {
  w.firstOut = element;
  return w;
}

constexpr Wave BossWave(int boss) {
  Wave w;
  w.kind = Kind::Boss;
  w.spawns[0] = S(1, 12);
  w.count = 1;
  w.boss = boss;
  return w;
}

constexpr Wave kBalloons{Kind::Balloons};
constexpr Wave kEmpty{};
/// Never reached: the level's marked last wave has already pushed the counter past the plan.
constexpr Wave kNone{};

// The shared shapes of the waves, named by their ranges.
constexpr Wave k1to3_5to8 = W(S(1, 3), S(5, 8));
constexpr Wave k1to4_5to8 = W(S(1, 4), S(5, 8));
constexpr Wave k1to4_5to8_9to12 = W(S(1, 4), S(5, 8), S(9, 12));
constexpr Wave kAllFour = W(S(1, 4), S(5, 8), S(9, 12), S(13, 16));
// Levels 11-15: the band's archer first, then one of the easiest.
constexpr Wave kPair = W(S(1, 4), S(5, 8, 0));

constexpr Band kPlan[] = {
    {1, 1, 0, {W(S(1, 16)), W(S(1, 16)), Last(W(S(1, 3))), kNone, kNone}},
    {2, 2, 0, {W(S(1, 16)), k1to3_5to8, Last(k1to3_5to8), kNone, kNone}},
    {3, 3, 0, {W(S(1, 16)), W(S(1, 16)), k1to3_5to8, k1to3_5to8, k1to3_5to8}},
    {4, 4, 0,
     {W(S(1, 16), S(5, 8)), W(S(1, 16), S(5, 8)), W(S(1, 3), S(5, 8), S(9, 12)),
      Last(W(S(1, 3), S(5, 8), S(9, 12))), kNone}},
    {5, 5, 0, {k1to3_5to8, k1to3_5to8, k1to4_5to8_9to12, k1to4_5to8_9to12, kBalloons}},
    {6, 9, 0, {k1to3_5to8, k1to3_5to8, kAllFour, kAllFour, kEmpty}},
    {10, 10, 0, {k1to3_5to8, k1to3_5to8, kAllFour, kAllFour, BossWave(0)}},
    {11, 14, 1, {Out1(W(S(1, 3)), 1), Out1(W(S(1, 3)), 1), kPair, kPair, kEmpty}},
    {15, 15, 1, {Out1(W(S(1, 3)), 1), Out1(W(S(1, 3)), 1), kPair, kPair, kBalloons}},
    {16, 19, 1, {k1to3_5to8, k1to3_5to8, k1to4_5to8_9to12, k1to4_5to8_9to12, kEmpty}},
    {20, 20, 1, {k1to3_5to8, k1to3_5to8, k1to4_5to8_9to12, k1to4_5to8_9to12, BossWave(1)}},
    {21, 24, 2, {k1to4_5to8, k1to4_5to8, k1to4_5to8_9to12, k1to4_5to8_9to12, kEmpty}},
    {25, 25, 2, {k1to4_5to8, k1to4_5to8, k1to4_5to8_9to12, k1to4_5to8_9to12, kBalloons}},
    {26, 29, 2, {k1to4_5to8_9to12, k1to4_5to8_9to12, kAllFour, kAllFour, kEmpty}},
    {30, 30, 2, {k1to4_5to8_9to12, k1to4_5to8_9to12, kAllFour, kAllFour, BossWave(2)}},
    {31, 34, 3, {k1to4_5to8, k1to4_5to8, kAllFour, kAllFour, kEmpty}},
    {35, 35, 3, {k1to4_5to8, k1to4_5to8, kAllFour, kAllFour, kBalloons}},
    {36, 39, 3, {k1to4_5to8_9to12, k1to4_5to8_9to12, kAllFour, kAllFour, kEmpty}},
    {40, 40, 3, {k1to4_5to8_9to12, k1to4_5to8_9to12, kAllFour, kAllFour, BossWave(3)}},
};

/// The plan in play: the built-in one unless use() replaced it.
Plan& active() {
  static Plan plan(std::begin(kPlan), std::end(kPlan));
  return plan;
}

}  // namespace

const Plan& builtIn() {
  static const Plan plan(std::begin(kPlan), std::end(kPlan));
  return plan;
}

void use(Plan plan) { active() = std::move(plan); }

const Band* bandOf(int level) {
  for (const Band& b : active())
    if (level >= b.firstLevel && level <= b.lastLevel) return &b;
  return nullptr;
}

const Wave& entry(int level, int wave) {
  const Band* b = bandOf(level);
  if (!b || wave < 0 || wave >= static_cast<int>(b->waves.size())) return kEmpty;
  return b->waves[static_cast<std::size_t>(wave)];
}

}  // namespace level_plan
