// The "Paused" veil: while the app is in the background (World::paused()) a dim layer with the
// word "Paused" lies over everything, so a game frozen by a focus loss says so; it goes when the
// app comes back, and play goes on as it was. The veil survives scene loads, so its word is put
// in the language of the moment each time it goes up.
//
// The veil is shown and hidden from the pause hook itself, in the frame that carries the pause,
// so the one frame a window draws on going to the background already shows it.
#pragma once

#include "engine/world.h"

class PausedVeil : public engine::Component {
  QV_COMPONENT(PausedVeil)
 public:
  engine::ObjectRef Veil;  // shown while paused

  QV_FIELDS(Veil)

  void onCreate() override;
  void onPause(bool paused) override;
};
