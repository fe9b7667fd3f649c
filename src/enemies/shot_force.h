// The launch force of an enemy shot, drawn from the band its aim angle falls in. Shared by the
// archer and the boss, which aim the same way: 300 degrees is the steepest shot up and to the
// left, 360 the flattest, so steeper shots get more lift.
#pragma once

#include "engine/random.h"

namespace shot_force {

/// Draws x then y for an aim angle in (300, 360] and returns true. Outside those bands (exactly
/// 300 included) nothing is drawn, x and y keep their values and the result is false.
inline bool draw(float rotate, engine::Random& random, float& x, float& y) {
  if (rotate > 340 && rotate <= 360) {
    x = random.realRange(-7, -3);
    y = random.realRange(0.5f, 1.5f);
  } else if (rotate > 320 && rotate <= 340) {
    x = random.realRange(-7, -3);
    y = random.realRange(1.5f, 2.5f);
  } else if (rotate > 300 && rotate <= 320) {
    x = random.realRange(-7, -4);
    y = random.realRange(2, 4);
  } else {
    return false;
  }
  return true;
}

}  // namespace shot_force
