// Draws a World with the real renderer into an offscreen surface and writes a PNG. Needs no
// window or display (SDL's software renderer on a surface).
#pragma once

#include <string>

#include "engine/world.h"

namespace platform {

bool saveScreenshot(engine::World& world, const std::string& path, int width, int height,
                    const std::string& fontPath, std::string* error);

}  // namespace platform
