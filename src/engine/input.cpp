#include "engine/input.h"

#include <cstddef>

namespace engine {

void Input::beginFrame() {
  pressed_ = released_ = false;
  keys_ = queuedKeys_;
  queuedKeys_ = 0;
  backlog_.insert(backlog_.end(), queue_.begin(), queue_.end());
  queue_.clear();

  // Applies events in order until a press that this frame cannot carry any more; it and
  // everything after the last transition applied wait for the next frame. A replay keeps only the
  // last move of a frame's pushes, so the frame must end on a transition (never on a move that the
  // replay drops) for a played-back frame to see the same pointer.
  std::size_t taken = backlog_.size();
  std::size_t afterTransition = 0;
  for (std::size_t i = 0; i < backlog_.size(); ++i) {
    const Event& e = backlog_[i];
    if (e.kind == Event::Press && (pressed_ || released_)) {
      taken = afterTransition;
      pointer_ = backlog_[taken - 1].at;
      break;
    }
    pointer_ = e.at;
    switch (e.kind) {
      case Event::Press:
        pressed_ = true;
        held_ = true;
        afterTransition = i + 1;
        break;
      case Event::Move: break;
      case Event::Release:
        if (held_) released_ = true;
        held_ = false;
        afterTransition = i + 1;
        break;
    }
  }
  backlog_.erase(backlog_.begin(), backlog_.begin() + static_cast<std::ptrdiff_t>(taken));
}

}  // namespace engine
