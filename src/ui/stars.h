// Stars of a won level, kept per level: three for a win with at least 70 life left, two with at
// least 35, one otherwise. The best is stored as "Stars-N" for level N (0 to 3; 0: not won yet).
#pragma once

#include <vector>

#include "engine/world.h"

namespace stars {

constexpr int kMax = 3;
/// The stars a win with this much life left earns (full life is 100; NaN earns one).
int forLife(float life);
/// The stored best of a level, clamped to 0..kMax.
int stored(engine::World& w, int level);
/// Stores the stars of a win unless the level already has more; returns the best.
int keep(engine::World& w, int level, int earned);
/// Shows `count` of the star images lit and the rest dimmed.
void show(const std::vector<engine::ObjectRef>& images, int count);

}  // namespace stars
