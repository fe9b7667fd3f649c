// The pause panel of a level: the HUD's pause button, the back key and the app going to the
// background all open it; while it is up the time scale is 0, so the level stands still, and
// its buttons resume (time scale 1 again), switch the sound on or off (Manage.Sound, as the main
// menu's speaker does) or go home as the power-up bar's home button does.
//
// It opens only in a level that is being played: with the level's pause button live and the
// level neither won nor lost.
#pragma once

#include <vector>

#include "engine/world.h"
#include "game/manage.h"

class PauseMenu : public engine::Component {
  QV_COMPONENT(PauseMenu)
 public:
  engine::ObjectRef Panel;                       // hidden until paused
  engine::ObjectRef Pause;                       // the HUD's "PauseButton", live only in a level
  engine::Ref<engine::Image> Sound;              // the panel's speaker
  std::vector<std::vector<engine::Shape>> SoundSprite;  // [0] sound on, [1] sound off
  engine::Ref<::Manage> Manage;

  QV_FIELDS(Panel, Pause, Sound, Manage)

  void start() override;
  void onPause(bool paused) override;

  /// Bound to the buttons.
  void PauseButton();
  void ResumeButton();
  void SoundButton();
  void HomeButton();

  bool open() const { return Panel && Panel->activeSelf(); }

 private:
  bool inLevel() const;
  void showSound();
};
