// Frame-time figures of a run: how long each frame's work took, split into its parts, kept as
// histograms so that a run of any length costs the same fixed memory and nothing is allocated
// while frames are recorded.
//
// A frame's time is its work (events, update, draw, present), not the wait for the next frame:
// it says how much of the frame's budget (16.7 ms at 60 frames a second) is used.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/render.h"

namespace platform {

/// Durations in milliseconds, to a hundredth of one, up to kMaxMs (longer ones count as kMaxMs
/// in the percentiles; the maximum stays exact).
class DurationHistogram {
 public:
  static constexpr double kStepMs = 0.01;
  static constexpr int kBins = 50000;  // up to 500 ms
  void add(double ms);
  /// The smallest duration that at least `fraction` of the samples do not exceed (nearest rank),
  /// or 0 with no samples.
  double percentile(double fraction) const;
  double max() const { return max_; }
  std::uint64_t count() const { return count_; }

 private:
  std::array<std::uint32_t, kBins> bins_{};
  std::uint64_t count_ = 0;
  double max_ = 0;
};

class FrameStats {
 public:
  /// One frame's parts, in milliseconds; the frame is their sum plus `otherMs` (events, pacing
  /// bookkeeping).
  void add(double updateMs, double drawMs, double presentMs, double otherMs = 0);
  std::uint64_t frames() const { return frame_.count(); }
  /// "frame-stats: frames=N frame p50=A p90=B p99=C max=D update p50=... draw ... present ..."
  std::string line() const;
  /// The figures as the overlay shows them: one line per part.
  std::array<std::string, 5> overlayLines() const;

 private:
  DurationHistogram frame_, update_, draw_, present_;
};

/// Draws the figures in a panel at the top left of the window, above everything.
void drawFrameStatsOverlay(engine::Painter& painter, const std::array<std::string, 5>& lines, int width,
                           int height);

}  // namespace platform
