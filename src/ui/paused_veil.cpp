#include "ui/paused_veil.h"

void PausedVeil::onCreate() {
  // A veil made while the app is away (a scene load in the background) starts shown.
  if (Veil) Veil->setActive(world().paused());
}

void PausedVeil::onPause(bool paused) {
  if (paused && Veil)
    for (engine::Object* c : Veil->children())
      if (auto* l = c->get<engine::Label>()) l->text = world().localization().getText(engine::WordIDs::Paused);
  if (Veil) Veil->setActive(paused);
}
