// The page's device service: the screen wake lock, vibration, the storage request and the
// browser's install offer, through web/js/app.js.
#pragma once

#include <memory>

#include "engine/device.h"

namespace platform::web {

std::unique_ptr<engine::Device> makePageDevice();

}  // namespace platform::web
