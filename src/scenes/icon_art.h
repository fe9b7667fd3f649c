// The app's icon: a drawn bow with its arrow on a sky-blue tile, over a target. Drawn in world
// units inside the square x, y in [-5, 5] (the view's full height), so a picture as tall as the
// view shows it whole; outside the rounded tile nothing is drawn.
#pragma once

#include "scenes/art.h"

namespace art {

Shapes appIcon();

}  // namespace art
