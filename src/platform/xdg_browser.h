// The system browser on the desktop: `xdg-open ADDRESS`, started with an argument vector (never
// through a shell) and not waited for. Finished launchers are reaped at each poll, so none is
// left as a zombie.
#pragma once

#include <memory>

#include "engine/browser.h"

namespace platform {

/// `program` is looked up on PATH; tests pass a stand-in.
std::unique_ptr<engine::Browser> makeXdgBrowser(const char* program = "xdg-open");

}  // namespace platform
