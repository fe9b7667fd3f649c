// The game-over screen. It lies hidden in "Play" until the manager shows it after a loss; it then
// fills its labels once, and its button returns to the main menu through a reload.
#pragma once

#include "engine/world.h"

class Manage;

class Again : public engine::Component {
  QV_COMPONENT(Again)
 public:
  // Fields, in declaration order.
  engine::Ref<engine::Label> Score;  // the level's score
  engine::Ref<engine::Label> Level;  // the level number
  engine::Ref<::Manage> Manage;     // found by the name "Manage" on start
  engine::Ref<engine::Label> Coin;   // the coin total

  QV_FIELDS(Score, Level, Manage, Coin)

  /// Shown: the labels, at once, so the first frame that draws the screen carries them.
  void onShown() override;
  /// First activation: the labels.
  void start() override;
  /// Bound to the screen's button: back to the main menu.
  void AgainButton();

 private:
  bool filled_ = false;  // the labels are written once, when the screen is first shown
};
