// The desktop window: SDL2 window, drawing, pointer input (mouse and touch as one finger) and
// app events, driving a World frame by frame.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/world.h"

namespace platform {

struct WindowOptions {
  int width = 1280, height = 720;
  bool fullscreen = false;
  std::string title = "Quiver";
  std::string fontPath;  // empty: found through fontconfig
  /// A key went down, named as SDL names it ("F10"); run between frames, on the main thread.
  std::function<void(std::string_view key)> onKey;
};

/// True when a window can be opened; otherwise `why` says why in one line.
bool displayAvailable(std::string* why);

/// Runs the game in a window until it is closed. Returns the process exit status.
int runWindow(engine::World& world, const WindowOptions& options);

}  // namespace platform
