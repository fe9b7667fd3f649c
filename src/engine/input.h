// Pointer input: one finger. Mouse and touch both drive it; the platform drops the mouse events
// that a touch screen synthesises, so a tap counts once. Positions are world coordinates, already
// mapped through the camera's letterbox by whoever feeds the events.
//
// Events queued during a frame are applied at step (a) of the next one. A press and a release in
// the same frame set both pressed() and released() for that frame.
#pragma once

#include <vector>

#include "engine/math.h"

namespace engine {

class Input {
 public:
  /// A queued pointer event, at world coordinates.
  struct Event {
    enum Kind { Press, Move, Release } kind;
    Vec2 at;
  };

  /// The pointer went down this frame.
  bool pressed() const { return pressed_; }
  /// The pointer is down now.
  bool held() const { return held_; }
  /// The pointer went up this frame.
  bool released() const { return released_; }
  /// Last known pointer position, in world units.
  Vec2 pointer() const { return pointer_; }

  // Feeding, by the platform or the script runner.
  void pushPress(Vec2 world) { queue_.push_back({Event::Press, world}); }
  void pushMove(Vec2 world) { queue_.push_back({Event::Move, world}); }
  void pushRelease(Vec2 world) { queue_.push_back({Event::Release, world}); }
  /// Events waiting for the next frame, in order (what a replay records at step (a)).
  const std::vector<Event>& queued() const { return queue_; }
  /// Applies queued events; called by the frame loop at step (a).
  void beginFrame();

 private:
  std::vector<Event> queue_;
  bool pressed_ = false, held_ = false, released_ = false;
  Vec2 pointer_{};
};

}  // namespace engine
