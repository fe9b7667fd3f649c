/*
 * Fills the labels once, from whichever of onShown() and start() runs first, and keeps the manager
 * for the button.
 */
#include "ui/again.h"

#include <string>

#include "game/manage.h"

void Again::onShown() { start(); }

void Again::start() {
  if (filled_) return;
  // Set before the lookup, so a missing manager is not searched for again.
  filled_ = true;
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  if (!Manage) {
    world().log().error("Again: no object \"Manage\" with the game manager");
    return;
  }
  if (Score) Score->text = "Score : " + std::to_string(Manage->Score);
  if (Level) Level->text = "Level : " + std::to_string(Manage->Level);
  if (Coin) Coin->text = "Coin : " + std::to_string(Manage->Coin);
}

void Again::AgainButton() {
  if (!Manage) return;
  Manage->ResumeGame = false;
  world().reloadScene();
}
