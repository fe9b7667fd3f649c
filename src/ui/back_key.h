// The back key (Esc on a keyboard), as a phone's back button works: in a level it opens the
// pause panel, and with the panel up it resumes (from the win or lose screen it goes home as
// that screen's home does); on the level
// map, in the shop or in the settings it goes back to the main menu; on the main menu it asks whether to quit,
// with a small confirm; with the confirm up, it takes the confirm away.
//
// It presses the scene's own buttons (by their names), so each way out behaves exactly as the
// tap it stands for.
#pragma once

#include "engine/world.h"

class BackKey : public engine::Component {
  QV_COMPONENT(BackKey)
 public:
  engine::ObjectRef QuitConfirm;  // the hidden "Quit the game?" confirm

  QV_FIELDS(QuitConfirm)

  void start() override;
  void update() override;

  /// Bound to the confirm's buttons.
  void QuitYes();
  void QuitNo();

  /// What the back key does now, in this order: the first live one of these buttons is pressed.
  static constexpr const char* kWaysBack[] = {"ResumeButton",   "WinHomeButton",      "AgainButton", "MapExitButton",
                                              "ShopBackButton", "SettingsBackButton", "PauseButton", "HomeButton"};
};
