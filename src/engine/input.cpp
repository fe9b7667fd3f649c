/*
 * Turns the events queued since the previous frame into this frame's pointer and key state.
 */
#include "engine/input.h"

namespace engine {

void Input::beginFrame() {
  pressed_ = released_ = false;
  keys_ = queuedKeys_;
  queuedKeys_ = 0;
  for (const Event& e : queue_) {
    pointer_ = e.at;
    switch (e.kind) {
      case Event::Press:
        pressed_ = true;
        held_ = true;
        break;
      case Event::Move: break;
      case Event::Release:
        // A release with no press before it is not reported.
        if (held_) released_ = true;
        held_ = false;
        break;
    }
  }
  queue_.clear();
}

}  // namespace engine
