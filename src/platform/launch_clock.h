// How long the process has been running, from the kernel's record of its start, so that a
// figure covers loading the program and its libraries too.
#pragma once

namespace platform {

/// Milliseconds since this process was started (10 ms resolution); -1 when it cannot be told.
double msSinceLaunch();

}  // namespace platform
