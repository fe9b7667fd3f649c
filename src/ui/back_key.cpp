/*
 * Each press has one effect at most: it closes the confirm, runs one button's onClick, or opens
 * the confirm when StartMenu is found.
 */
#include "ui/back_key.h"

void BackKey::start() {
  if (QuitConfirm) QuitConfirm->setActive(false);
}

void BackKey::QuitYes() { world().requestQuit(); }

void BackKey::QuitNo() {
  if (QuitConfirm) QuitConfirm->setActive(false);
}

void BackKey::update() {
  engine::World& w = world();
  if (!w.input().keyPressed(engine::Key::Back)) return;
  if (QuitConfirm && QuitConfirm->live()) {
    QuitNo();
    return;
  }
  for (const char* name : kWaysBack) {
    engine::Button* b = engine::findComponent<engine::Button>(w, name);
    // A button that cannot be pressed is passed over, so a later name still gets its turn.
    if (!b || !b->enabled() || !b->interactable || !b->onClick) continue;
    b->onClick();
    return;
  }
  // The main menu itself (not the map preview, where the start menu is hidden).
  engine::Object* menu = w.find("StartMenu");
  if (menu && QuitConfirm) QuitConfirm->setActive(true);
}
