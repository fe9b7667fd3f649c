// The desktop window: SDL2 window, drawing, pointer input (mouse and touch as one finger) and
// app events, driving a World frame by frame.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/world.h"

namespace platform {

struct WindowOptions {
  int width = 1280, height = 720;
  /// The size was asked for (--size): it wins over the size the window had last time.
  bool sizeGiven = false;
  bool fullscreen = false;
  std::string title = "Quiver";
  std::string fontPath;  // empty: found through fontconfig
  /// A key went down, named as SDL names it ("F10"); run between frames, on the main thread.
  std::function<void(std::string_view key)> onKey;
};

/// Where the window stands and how big it is, kept in stored settings between launches under
/// keys of the window's own ("WindowX", "WindowY", "WindowWidth", "WindowHeight",
/// "WindowFullScreen"). Position and size are those of the window when not in full screen.
struct WindowPlace {
  int x = 0, y = 0, width = 1280, height = 720;
  bool placed = false;  // x and y hold a place; otherwise the window is centred
  bool fullscreen = false;
};
struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
};
/// The place stored last time, made safe for the screens there are now: a size outside
/// 160x90 to 8192x8192 is not used, and a place is dropped unless a good part of the window
/// (its top strip, where it is dragged) lies on one of `screens`. Nothing stored: `fallback`.
WindowPlace restorePlace(engine::Settings& settings, const std::vector<ScreenRect>& screens,
                         const WindowPlace& fallback);
/// Stores a place (only the keys whose values changed are written).
void storePlace(engine::Settings& settings, const WindowPlace& place);

/// True when a window can be opened; otherwise `why` says why in one line.
bool displayAvailable(std::string* why);

/// Runs the game in a window until it is closed. Returns the process exit status.
int runWindow(engine::World& world, const WindowOptions& options);

}  // namespace platform
