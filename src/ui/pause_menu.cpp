#include "ui/pause_menu.h"

void PauseMenu::start() {
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  if (Panel) Panel->setActive(false);
}

bool PauseMenu::inLevel() const {
  if (!Pause || !Pause->live()) return false;
  return !Manage || (!Manage->Win && !Manage->Lose);
}

void PauseMenu::onPause(bool paused) {
  // Coming back finds the panel up: the player picks up the level when ready.
  if (paused && !open()) PauseButton();
}

void PauseMenu::PauseButton() {
  if (open() || !inLevel()) return;
  world().time().setTimeScale(0);
  if (Panel) Panel->setActive(true);
  showSound();
}

void PauseMenu::ResumeButton() {
  if (!open()) return;
  Panel->setActive(false);
  world().time().setTimeScale(1);
}

void PauseMenu::SoundButton() {
  if (!Manage) return;
  Manage->Sound = Manage->Sound == 0 ? 1 : 0;
  showSound();
}

void PauseMenu::showSound() {
  if (!Manage || !Sound || SoundSprite.size() < 2) return;
  Sound->shapes = SoundSprite[Manage->Sound == 1 ? 1 : 0];
}

void PauseMenu::HomeButton() {
  ResumeButton();
  // The power-up bar's home: the same button, so the way home stays one.
  if (engine::Button* home = engine::findComponent<engine::Button>(world(), "HomeButton"); home && home->onClick)
    home->onClick();
}
