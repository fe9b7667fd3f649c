// Game time. The frame time dt is the real frame time times the time scale; the unscaled values
// are there for UI and pop-ups that must run while the game is frozen. The time scale is one
// global of the runtime: 0 freezes game time (and every seconds() wait) but frames still run.
#pragma once

#include <cstdint>

namespace engine {

class Time {
 public:
  /// Game seconds of the current frame (real frame time × time scale).
  float dt() const { return dt_; }
  /// Real seconds of the current frame.
  float unscaledDt() const { return unscaledDt_; }
  /// Game time since launch, in seconds.
  double now() const { return now_; }
  /// Real time since launch, in seconds.
  double unscaledNow() const { return unscaledNow_; }
  float timeScale() const { return scale_; }
  void setTimeScale(float s) { scale_ = s < 0 ? 0 : s; }
  /// Frames begun since launch; the first frame is 1.
  std::uint64_t frame() const { return frame_; }
  /// Length of one physics step in game seconds.
  static constexpr double kFixedStep = 1.0 / 60.0;

  /// Called by the frame loop at the start of each frame.
  void beginFrame(double realDt) {
    ++frame_;
    unscaledDt_ = static_cast<float>(realDt);
    dt_ = static_cast<float>(realDt * scale_);
    now_ += realDt * scale_;
    unscaledNow_ += realDt;
  }

 private:
  float dt_ = 0, unscaledDt_ = 0, scale_ = 1;
  double now_ = 0, unscaledNow_ = 0;
  std::uint64_t frame_ = 0;
};

}  // namespace engine
