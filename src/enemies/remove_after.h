// RemoveAfter: removes its object a set time after the object starts. Carried by the templates
// whose copies must not pile up: effects, coins, fallen bodies and enemy arrows.
#pragma once

#include "engine/world.h"

class RemoveAfter : public engine::Component {
  QV_COMPONENT(RemoveAfter)
 public:
  /// Seconds of game time the object lives after its start.
  float Timer = 1;

  QV_FIELDS(Timer)

  void start() override { startRoutine(Dest()); }
  engine::Routine Dest();
};
