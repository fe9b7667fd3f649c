// Timed removal: the object goes Timer seconds of game time after its start. Templates whose
// copies must not pile up (arrows, effects) carry it.
#pragma once

#include "engine/world.h"

class DestroyThis : public engine::Component {
  QV_COMPONENT(DestroyThis)
 public:
  float Timer = 0;  // seconds the object lives after its start

  QV_FIELDS(Timer)

  void start() override;
  engine::Routine Dest();
};
