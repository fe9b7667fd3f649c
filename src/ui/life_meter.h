// The player's life in the HUD, shown for the whole level (the bar over the player's head still
// shows only for a moment after each hit). Its fill follows Manage.Life every frame: its x scale
// is the share of a full life left, and it turns from green to amber to red as life runs low.
#pragma once

#include "engine/world.h"

class Manage;

class LifeMeter : public engine::Component {
  QV_COMPONENT(LifeMeter)
 public:
  engine::Ref<::Manage> Manage;         // found by the name "Manage" on start
  engine::ObjectRef Fill;               // the fill, drawn from its left end
  engine::Ref<engine::Image> FillImage; // the fill's image, coloured by the life left
  float Full = 100;                     // a full life

  QV_FIELDS(Manage, Fill, FillImage, Full)

  void start() override;
  void update() override;

  /// Share of a full life in [0, 1] (0 for a life that is not a number).
  static float share(float life, float full);
};
