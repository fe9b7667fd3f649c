// The level-complete screen. It lies hidden in "Play" until the manager shows it after a win;
// it then fills its labels once, and its buttons set the routing flags and reload the scene.
#pragma once

#include <vector>

#include "engine/world.h"

class Manage;

class WinMenu : public engine::Component {
  QV_COMPONENT(WinMenu)
 public:
  // Fields, in declaration order.
  engine::Ref<::Manage> Manage;     // found by the name "Manage" on start
  engine::Ref<engine::Label> Score;  // the level's score
  engine::Ref<engine::Label> Level;  // which level was completed
  engine::Ref<engine::Label> Coin;   // the coin total
  engine::ObjectRef NextLevel;       // the next-level button; removed after the last level
  engine::ObjectRef Finalpost;       // hidden; shown instead of the next-level button after it

  std::vector<engine::ObjectRef> Stars;  // three; lit as many as the win earned (stars.h)

  QV_FIELDS(Manage, Score, Level, Coin, NextLevel, Finalpost)

  /// Shown: the labels, at once, so the first frame that draws the screen carries them.
  void onShown() override;
  /// First activation: the labels, and the final post after the last level.
  void start() override;

  // Bound to the screen's buttons; each reloads the scene.
  void NextLevelButton();
  void HomeButton();
  void AgainButton();

  static constexpr int kLastLevel = 40;

 private:
  bool filled_ = false;  // the labels are written once, when the screen is first shown
};
