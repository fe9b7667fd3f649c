// The desktop window: SDL2 window, drawing, pointer input (mouse and touch as one finger) and
// app events, driving a World frame by frame.
#pragma once

#include <functional>
#include <string>

#include "engine/world.h"

namespace platform {

struct WindowOptions {
  int width = 1280, height = 720;
  bool fullscreen = false;
  std::string title = "Quiver";
  std::string fontPath;  // empty: found through fontconfig
  /// Times every frame; prints the figures when the window closes, F3 shows them on screen.
  bool frameStats = false;
  /// Runs before each frame's update (a driver for measuring, like the busy level).
  std::function<void(engine::World&)> beforeFrame;
};

/// True when a window can be opened; otherwise `why` says why in one line.
bool displayAvailable(std::string* why);

/// Runs the game in a window until it is closed. Returns the process exit status.
int runWindow(engine::World& world, const WindowOptions& options);

}  // namespace platform
