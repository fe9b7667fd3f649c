// The main menu's button for what the device offers beyond the game: the install button, shown
// only while the system offers to install the game as an app. Checked every frame: an offer may
// come, or go once taken, at any time. (Vibration is switched in the settings panel.)
#pragma once

#include "engine/world.h"

class AppButtons : public engine::Component {
  QV_COMPONENT(AppButtons)
 public:
  engine::ObjectRef Install;  // shown while the system offers installing

  QV_FIELDS(Install)

  void start() override;
  void update() override;

  /// Takes the system's offer to install the game (it asks the player).
  void InstallButton();

 private:
  void show();
};
