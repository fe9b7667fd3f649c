/*
 * Sets a map button's padlock, arrow and stars from stored progress once, and on a tap hands its
 * level to the manager and reloads the scene.
 */
#include "ui/level_button.h"

#include "game/manage.h"
#include "ui/stars.h"

void LevelButton::start() {
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  if (!Manage) {
    world().log().error("LevelButton: no object \"Manage\" with the game manager");
    return;
  }
  // With Manage->Lock at 5, buttons 1 to 5 lose the padlock; button 6 keeps it, which makes
  // SelectLevel refuse the tap.
  if (Manage->Lock >= ButtonNumber && Lock) Lock->remove();
  if (Manage->Level == ButtonNumber && RedArrow) RedArrow->setActive(true);
  const int won = stars::stored(world(), ButtonNumber);
  if (StarRow) StarRow->setActive(won > 0);
  stars::show(Stars, won);
}

void LevelButton::SelectLevel() {
  if (Lock) return;  // still locked
  if (!Manage) return;
  if (Manage->ResumeGame) return;  // the map preview ignores taps
  Manage->Level = ButtonNumber;
  Manage->ResumeGame = true;
  Manage->SelectLevel = true;
  world().reloadScene();
}
