// The page's launch is the start of its navigation, which the browser's performance clock counts
// from (in node, the start of the process).
#include "platform/launch_clock.h"

#include <emscripten.h>

namespace platform {

double msSinceLaunch() { return emscripten_get_now(); }

}  // namespace platform
