#include "platform/window_frame_stats.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

std::atomic<bool> gOverlay{false};

/// Watches every event as it is queued, so F3 works without the window's own key handling.
int watchF3(void*, SDL_Event* e) {
  if (e->type == SDL_KEYDOWN && e->key.keysym.sym == SDLK_F3 && !e->key.repeat)
    gOverlay.store(!gOverlay.load());
  return 1;
}

/// The overlay's figures are refreshed this often, so they can be read (and each refresh makes
/// new text textures).
constexpr double kRefreshSeconds = 0.5;

}  // namespace

WindowFrameStats::WindowFrameStats(bool enabled) : enabled_(enabled) {
  if (!enabled_) return;
  frequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
  gOverlay.store(false);
  SDL_AddEventWatch(watchF3, nullptr);
}

WindowFrameStats::~WindowFrameStats() {
  if (!enabled_) return;
  SDL_DelEventWatch(watchF3, nullptr);
  std::fprintf(stderr, "%s\n", stats_.line().c_str());
  std::fflush(stderr);
}

void WindowFrameStats::frameStart() {
  if (enabled_) start_ = SDL_GetPerformanceCounter();
}

void WindowFrameStats::updated() {
  if (enabled_) updated_ = SDL_GetPerformanceCounter();
}

void WindowFrameStats::drawn(engine::Painter& painter, int width, int height) {
  if (!enabled_) return;
  drawn_ = presentFrom_ = SDL_GetPerformanceCounter();
  if (!gOverlay.load()) return;
  if (shownAt_ == 0 || double(drawn_ - shownAt_) / frequency_ >= kRefreshSeconds) {
    shown_ = stats_.overlayLines();
    shownAt_ = drawn_;
  }
  drawFrameStatsOverlay(painter, shown_, width, height);
  presentFrom_ = SDL_GetPerformanceCounter();  // the overlay itself is not the game's time
}

void WindowFrameStats::presented() {
  if (!enabled_ || start_ == 0 || updated_ < start_ || drawn_ < updated_) return;
  const std::uint64_t end = SDL_GetPerformanceCounter();
  const double k = 1000.0 / frequency_;
  stats_.add(double(updated_ - start_) * k, double(drawn_ - updated_) * k, double(end - presentFrom_) * k);
  start_ = updated_ = drawn_ = 0;
}

}  // namespace platform
