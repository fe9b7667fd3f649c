/*
 * Fills the game-over labels from the manager on whichever of onShown and start runs first; the
 * button then clears ResumeGame and reloads the scene.
 */
#include "ui/again.h"

#include <string>

#include "game/manage.h"

void Again::onShown() { start(); }

void Again::start() {
  if (filled_) return;
  // Set before the lookup, so a missing manager is logged once and not searched for again.
  filled_ = true;
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  if (!Manage) {
    world().log().error("Again: no object \"Manage\" with the game manager");
    return;
  }
  const engine::Localization& words = world().localization();
  if (Score) Score->text = words.format(engine::WordIDs::ScoreIs, {Manage->Score});
  if (Level) Level->text = words.format(engine::WordIDs::LevelIs, {Manage->Level});
  if (Coin) Coin->text = words.format(engine::WordIDs::CoinIs, {Manage->Coin});
}

void Again::AgainButton() {
  if (!Manage) return;
  Manage->ResumeGame = false;
  world().reloadScene();
}
