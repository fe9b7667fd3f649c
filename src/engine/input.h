// Pointer input: one finger. Mouse and touch both drive it; the platform drops the mouse events
// that a touch screen synthesises, so a tap counts once. Positions are world coordinates, already
// mapped through the camera's letterbox by whoever feeds the events.
//
// Events queued during a frame are applied at step (a) of the next one. A press and a release in
// the same frame set both pressed() and released() for that frame. A frame carries at most one
// press, and never a press after a release: such a press (a quick second tap, a re-aim right after
// a shot) waits in order for the next frame, with the moves that came after the last event taken,
// so that every press and release is seen and the pointer of a frame is where its last transition
// happened. When at most one transition arrives per frame, nothing ever waits.
//
// Keys: the few that the game itself answers, by what they mean rather than which key it is
// (a keyboard's Esc and a phone's back button are both Key::Back). Window-only keys (full screen)
// stay in the platform.
#pragma once

#include <vector>

#include "engine/math.h"

namespace engine {

/// Back: Esc, a phone's back button. AdInspector: the desktop's F10, which opens the ad
/// inspector (a key like the others, so a replay brings it back at its frame).
enum class Key { Back, AdInspector };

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
  /// The key went down this frame (once per press; held keys do not repeat).
  bool keyPressed(Key k) const { return (keys_ & bit(k)) != 0; }

  // Feeding, by the platform or the script runner.
  void pushPress(Vec2 world) { queue_.push_back({Event::Press, world}); }
  void pushMove(Vec2 world) { queue_.push_back({Event::Move, world}); }
  void pushRelease(Vec2 world) { queue_.push_back({Event::Release, world}); }
  void pushKey(Key k) { queuedKeys_ |= bit(k); }
  /// The keys waiting for the next frame as a set of bits, and feeding such a set back (what a
  /// replay records and plays).
  unsigned queuedKeys() const { return queuedKeys_; }
  void pushKeys(unsigned set) { queuedKeys_ |= set; }
  /// Events pushed since the last frame began, in order (what a replay records at step (a)).
  /// Events held back by an earlier frame are not among them: playing the pushes back holds them
  /// back the same way.
  const std::vector<Event>& queued() const { return queue_; }
  /// Applies queued events; called by the frame loop at step (a).
  void beginFrame();

 private:
  static unsigned bit(Key k) { return 1u << static_cast<unsigned>(k); }
  std::vector<Event> queue_;
  /// Handed over to the frames but not applied yet: pushes wait here for their frame.
  std::vector<Event> backlog_;
  unsigned keys_ = 0, queuedKeys_ = 0;
  bool pressed_ = false, held_ = false, released_ = false;
  Vec2 pointer_{};
};

}  // namespace engine
