// The desktop window: SDL2 window, drawing, pointer input (mouse and touch as one finger) and
// app events, driving a World frame by frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/world.h"

struct SDL_Window;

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

  /// Playing a replay: runs the world's next recorded frame; false when the recording is over.
  /// The window's own finger and pause changes are then not used, and after the end the last
  /// picture stays until the window is closed. Empty: the live game.
  std::function<bool()> playFrame;
  /// F9: save the session's replay now.
  std::function<void()> saveReplay;
  /// After every frame of the live game (the session recorder's periodic save).
  std::function<void()> afterFrame;

  // For tests that drive the real loop headless: called before each batch of events (to push
  // scripted SDL events), and a clock in seconds in place of the performance counter; with a
  // clock of its own the loop does not pace itself. drawEvery > 1 draws only every so many
  // frames (what a test checks is not the picture, and drawing in software is most of a frame).
  std::function<void()> beforeEvents;
  std::function<double()> clock;
  int drawEvery = 1;
  /// Times every frame; prints the figures when the window closes, F3 shows them on screen.
  bool frameStats = false;
  /// Runs before each frame's update (a driver for measuring, like the busy level).
  std::function<void(engine::World&)> beforeFrame;
  /// The host runs the loop and calls WindowSession::step() once per display frame (the
  /// browser): the loop then never waits for events or sleeps, and starts no threads; the
  /// window's place is the host's, neither restored nor stored.
  bool hostPaced = false;
  /// True while a prompt the game itself asked for is over the window (the browser's question
  /// whether to show notifications, or to install the game): the focus it takes is no departure
  /// to the background, so coming back from it is no return from another app. Unset: none.
  std::function<bool()> ownPrompt;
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
/// True for the stored keys of the window's place. They describe the desktop, not the game: a
/// replay, which has a window of its own, does not reproduce them.
bool isWindowPlaceKey(std::string_view key);

/// True when a window can be opened; otherwise `why` says why in one line.
bool displayAvailable(std::string* why);

/// The game in a window, one pass of its loop at a time, for a host that owns the loop.
/// Destroying it ends the run as closing the window does (the last pause change delivered, the
/// window's place stored) unless step() has already ended it.
class WindowSession {
 public:
  /// Opens the window. nullptr when it cannot be opened; the log says why.
  static std::unique_ptr<WindowSession> open(engine::World& world, const WindowOptions& options);
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  /// Handles the events waiting and runs one frame. False once the window is closed or the
  /// player has quit; the run is then over and further calls do nothing.
  bool step();
  /// The SDL window, for a host that sizes it (the browser page).
  SDL_Window* window() const;

 private:
  struct Run;
  WindowSession();
  std::unique_ptr<Run> run_;
  bool finished_ = false;
};

/// Runs the game in a window until it is closed. Returns the process exit status.
int runWindow(engine::World& world, const WindowOptions& options);

}  // namespace platform
