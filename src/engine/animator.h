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
  std::map<std::string, int, std::less<>> params_;
  std::map<std::string, bool, std::less<>> triggers_;
  std::string lastState_;
  float stateTime_ = 0;
};

}  // namespace engine
