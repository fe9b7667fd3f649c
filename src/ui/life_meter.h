// The player's life in the HUD, shown for the whole level (the bar over the player's head still
// shows only for a moment after each hit). Its fill follows Manage.Life every frame: its x scale
// is the share of a full life left, and it turns from green to amber to red as life runs low.
// The state shows in shape as well as colour: the icon beside the bar is whole, cracked once or
// broken (IconStates [0] above half, [1] above a quarter, [2] at a quarter or less), and the
// track carries notches at a half and a quarter.
#pragma once

#include <vector>

#include "engine/world.h"

class Manage;

class LifeMeter : public engine::Component {
  QV_COMPONENT(LifeMeter)
 public:
  engine::Ref<::Manage> Manage;         // found by the name "Manage" on start
  engine::ObjectRef Fill;               // the fill, drawn from its left end
  engine::Ref<engine::Image> FillImage; // the fill's image, coloured by the life left
  float Full = 100;                     // a full life
  engine::Ref<engine::Image> Icon;      // the icon beside the bar
  std::vector<std::vector<engine::Shape>> IconStates;

  QV_FIELDS(Manage, Fill, FillImage, Full, Icon)

  /// The state of a share of life: 0 above half, 1 above a quarter, 2 otherwise.
  static int state(float share) { return share > 0.5f ? 0 : share > 0.25f ? 1 : 2; }

  void start() override;
  void update() override;

  /// Share of a full life in [0, 1] (0 for a life that is not a number).
  static float share(float life, float full);

 private:
  int shown_ = -1;  // the icon state shown
};
