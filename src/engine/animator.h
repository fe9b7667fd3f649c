// Animation controllers: integer parameters and triggers that game code sets and drawing reads
// (a Sprite with poses picks poses[parameter]). A controller has an enabled flag and a current
// state, chosen as the first state whose parameter has its value, with a length in seconds.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace engine {

class Animator : public Component {
  QV_COMPONENT(Animator)
 public:
  struct State {
    std::string name;
    std::string parameter;  // empty: the default state
    int value = 0;
    float length = 1;  // seconds
  };
  /// Set when the object is built: the state is chosen again when a parameter changes value.
  std::vector<State> states;

  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool trigger(std::string_view name) const;
  /// Every parameter with its value, for dumps.
  const std::map<std::string, int, std::less<>>& parameters() const { return params_; }
  /// The current state (an empty name when no state matches) and its length.
  const State& current() const;
  /// Seconds spent in the current state.
  float stateTime() const { return stateTime_; }
  void update() override;

 private:
  friend class AnimatorParameter;
  /// setInteger, handing back where the value is kept (it stays there while the animator lives).
  int* setIntegerAt(std::string_view name, int value);
  void setAt(int* slot, int value) {
    if (*slot == value) return;
    *slot = value;
    changed_ = true;
  }

  std::map<std::string, int, std::less<>> params_;
  std::map<std::string, bool, std::less<>> triggers_;
  std::string lastState_;
  float stateTime_ = 0;
  // The state is looked up again only after a parameter changed (or the states were replaced).
  bool changed_ = true;
  const State* seenStates_ = nullptr;
  std::size_t seenCount_ = 0;
};

/// One parameter that the same code sets again and again (every frame), on whatever animator a
/// handle names: the parameter's place is looked up on the first set and kept while that
/// animator exists, so a set that changes nothing costs a comparison. A parameter is created by
/// its first set, as with setInteger.
class AnimatorParameter {
 public:
  /// `name` must outlive this (a literal).
  explicit AnimatorParameter(std::string_view name) : name_(name) {}
  void set(const Ref<Animator>& animator, int value) {
    Animator* a = animator.get();
    if (!a) return;
    if (a == animator_ && animator.objectRef() == owner_) {
      a->setAt(value_, value);
      return;
    }
    value_ = a->setIntegerAt(name_, value);
    animator_ = a;
    owner_ = animator.objectRef();
  }

 private:
  std::string_view name_;
  Animator* animator_ = nullptr;
  ObjectRef owner_;  // the animator's object: a later animator at the same address is another
  int* value_ = nullptr;
};

}  // namespace engine
