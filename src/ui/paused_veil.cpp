#include "ui/paused_veil.h"

void PausedVeil::onCreate() {
  // A veil made while the app is away (a scene load in the background) starts shown.
  if (Veil) Veil->setActive(world().paused());
}

void PausedVeil::onPause(bool paused) {
  if (Veil) Veil->setActive(paused);
}
