/*
 * Fills the level-complete screen, records the stars won and leaves through a scene reload. The
 * buttons put their choice on Manage before reloading, because StartGame::start reads it there to
 * pick the main menu or a level.
 */
#include "ui/win_menu.h"

#include <string>

#include "game/manage.h"
#include "ui/stars.h"

void WinMenu::onShown() { start(); }

void WinMenu::start() {
  // Both onShown and start lead here; the guard keeps a second call from repeating the work.
  if (filled_) return;
  filled_ = true;
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  if (!Manage) {
    world().log().error("WinMenu: no object \"Manage\" with the game manager");
    return;
  }
  const engine::Localization& words = world().localization();
  if (Score) Score->text = words.format(engine::WordIDs::ScoreIs, {Manage->Score});
  if (Level) Level->text = words.format(engine::WordIDs::LevelComplete, {Manage->Level});
  if (Coin) Coin->text = words.format(engine::WordIDs::CoinIs, {Manage->Coin});
  // The stars of this win; the map shows the level's best.
  const int earned = stars::forLife(Manage->Life);
  stars::keep(world(), Manage->Level, earned);
  stars::show(Stars, earned);
  if (Manage->Level >= kLastLevel) {
    if (NextLevel) NextLevel->remove();
    if (Finalpost) Finalpost->setActive(true);
  }
}

void WinMenu::NextLevelButton() {
  if (!Manage) return;
  Manage->Win = false;
  Manage->ResumeGame = true;
  Manage->Level = Manage->Level + 1;
  // Level 12 leads to 13, but 40 leads to 40 again.
  if (Manage->Level >= kLastLevel) Manage->Level = kLastLevel;
  world().reloadScene();
}

void WinMenu::HomeButton() {
  if (!Manage) return;
  // With this false, StartGame::start stops at the main menu.
  Manage->ResumeGame = false;
  world().reloadScene();
}

void WinMenu::AgainButton() {
  if (!Manage) return;
  Manage->ResumeGame = true;
  world().reloadScene();
}
