/*
 * Collects frame timings in fixed histograms and turns them into percentiles for a log line and an
 * on-screen panel. Each frame adds one sample to each of four histograms, so their counts stay
 * equal and the frame histogram's count serves as the number of frames. Percentiles are worked out
 * only when the text is made.
 */
#include "platform/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

void DurationHistogram::add(double ms) {
  if (!(ms >= 0)) ms = 0;  // a clock that stepped back, or NaN, counts as nothing
  // 16.734 ms falls in bin 1673. The limit is applied before the cast, because a huge or infinite
  // value does not fit an int.
  const double bin = std::floor(ms / kStepMs);
  const int i = bin >= kBins ? kBins - 1 : static_cast<int>(bin);
  ++bins_[static_cast<std::size_t>(i)];
  ++count_;
  max_ = std::max(max_, ms);
}

double DurationHistogram::percentile(double fraction) const {
  if (count_ == 0) return 0;
  fraction = std::clamp(fraction, 0.0, 1.0);
  // The rank counts from 1: half of 5 samples is 2.5, rounded up to the third smallest. The
  // minimum of 1 makes a fraction of 0 give the first occupied bin.
  const auto rank = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(fraction * double(count_))));
  std::uint64_t seen = 0;
  for (int i = 0; i < kBins; ++i) {
    seen += bins_[static_cast<std::size_t>(i)];
    // The bin's upper edge, but never more than the largest sample itself.
    if (seen >= rank) return std::min((i + 1) * kStepMs, max_);
  }
  return max_;
}

void FrameStats::add(double updateMs, double drawMs, double presentMs, double otherMs) {
  update_.add(updateMs);
  draw_.add(drawMs);
  present_.add(presentMs);
  frame_.add(updateMs + drawMs + presentMs + std::max(otherMs, 0.0));
}

namespace {
std::string figures(const char* name, const DurationHistogram& h) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s p50=%.2f p90=%.2f p99=%.2f max=%.2f", name, h.percentile(0.5),
                h.percentile(0.9), h.percentile(0.99), h.max());
  return buf;
}
}  // namespace

std::string FrameStats::line() const {
  return "frame-stats: frames=" + std::to_string(frames()) + " " + figures("frame", frame_) + " " +
         figures("update", update_) + " " + figures("draw", draw_) + " " + figures("present", present_);
}

std::array<std::string, 5> FrameStats::overlayLines() const {
  return {"frames " + std::to_string(frames()) + " (ms)", figures("frame", frame_),
          figures("update", update_), figures("draw", draw_), figures("present", present_)};
}

void drawFrameStatsOverlay(engine::Painter& painter, const std::array<std::string, 5>& lines, int width,
                           int height) {
  if (width <= 0 || height <= 0) return;
  // Sized to the window so it reads the same at every size; kept to the top left corner.
  const float px = std::clamp(static_cast<float>(height) / 40.0f, 10.0f, 28.0f);
  const float lineH = px * 1.25f, pad = px * 0.5f;
  const float w = px * 27.0f, h = pad * 2 + lineH * static_cast<float>(lines.size());
  const engine::Color veil{0, 0, 0, 170};
  const engine::Vertex v[6] = {{{0, 0}, veil}, {{w, 0}, veil}, {{w, h}, veil},
                               {{0, 0}, veil}, {{w, h}, veil}, {{0, h}, veil}};
  // The veil goes first so that the text lands on top of it.
  painter.triangles(v, 6);
  for (std::size_t i = 0; i < lines.size(); ++i)
    painter.text(lines[i], {pad, pad + lineH * (static_cast<float>(i) + 0.5f)}, px,
                 engine::Color{255, 255, 255, 255}, engine::Align::Left);
}

}  // namespace platform
