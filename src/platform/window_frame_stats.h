// The window's frame-time readout: times each frame's update, draw and present, shows the
// figures in an overlay that F3 turns on and off, and prints the line of the whole run to
// standard error when the window closes (SDL turns SIGTERM into the same close).
#pragma once

#include <cstdint>

#include "engine/render.h"
#include "platform/frame_stats.h"

namespace platform {

class WindowFrameStats {
 public:
  /// With `enabled` false nothing is timed, F3 does nothing and nothing is printed.
  explicit WindowFrameStats(bool enabled);
  ~WindowFrameStats();  // prints the line
  WindowFrameStats(const WindowFrameStats&) = delete;
  WindowFrameStats& operator=(const WindowFrameStats&) = delete;

  /// Marks in a frame, in order: its start, the end of its update, the end of its draw (the
  /// overlay is drawn here, not timed), the end of its present.
  void frameStart();
  void updated();
  void drawn(engine::Painter& painter, int width, int height);
  void presented();

 private:
  bool enabled_;
  std::uint64_t start_ = 0, updated_ = 0, drawn_ = 0, presentFrom_ = 0;
  double frequency_ = 1;
  FrameStats stats_;
  std::array<std::string, 5> shown_;
  std::uint64_t shownAt_ = 0;
};

}  // namespace platform
