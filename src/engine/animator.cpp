/*
 * Keeps named integers and triggers, and derives the current state from the integers. A set that
 * alters a value only raises changed_; the next update() picks the state again and restarts its
 * clock if the name differs from the last one. Triggers play no part in that choice.
 */
#include "engine/animator.h"

#include "engine/world.h"

namespace engine {

void Animator::setInteger(std::string_view name, int value) { setIntegerAt(name, value); }

int* Animator::setIntegerAt(std::string_view name, int value) {
  auto it = params_.find(name);
  if (it == params_.end()) {
    changed_ = true;
    // Map nodes stay put as others are added, so this address can be kept.
    return &params_.emplace(std::string(name), value).first->second;
  }
  setAt(&it->second, value);
  return &it->second;
}

int Animator::getInteger(std::string_view name) const {
  auto it = params_.find(name);
  return it == params_.end() ? 0 : it->second;
}

void Animator::setTrigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it == triggers_.end())
    triggers_.emplace(std::string(name), true);
  else
    it->second = true;
}

void Animator::resetTrigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it != triggers_.end()) it->second = false;
}

bool Animator::trigger(std::string_view name) const {
  auto it = triggers_.find(name);
  return it != triggers_.end() && it->second;
}

const Animator::State& Animator::current() const {
  static const State none{};
  // The first match wins, so list order is priority. An unset parameter reads as 0 and matches a
  // state with value 0.
  for (const State& s : states)
    if (s.parameter.empty() || getInteger(s.parameter) == s.value) return s;
  return none;
}

void Animator::update() {
  if (changed_ || states.data() != seenStates_ || states.size() != seenCount_) {
    changed_ = false;
    seenStates_ = states.data();
    seenCount_ = states.size();
    const State& s = current();
    if (s.name != lastState_) {
      lastState_ = s.name;
      stateTime_ = 0;
    }
  }
  stateTime_ += world().time().dt();
}

}  // namespace engine
