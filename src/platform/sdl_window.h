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
};

/// True when a window can be opened; otherwise `why` says why in one line.
bool displayAvailable(std::string* why);

/// Runs the game in a window until it is closed. Returns the process exit status.
int runWindow(engine::World& world, const WindowOptions& options);

}  // namespace platform
