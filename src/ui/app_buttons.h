// The main menu's buttons for what the device offers beyond the game: the vibration switch
// beside the sound button (only where the device can vibrate) and the install button (only
// while the system offers to install the game as an app). Both are checked every frame: an
// offer may come, or go once taken, at any time.
#pragma once

#include <vector>

#include "engine/world.h"

class AppButtons : public engine::Component {
  QV_COMPONENT(AppButtons)
 public:
  engine::ObjectRef Vibration;                 // the switch; shown where the device vibrates
  engine::Ref<engine::Image> VibrationImage;   // its picture
  std::vector<std::vector<engine::Shape>> VibrationSprite;  // [0] on, [1] off
  engine::ObjectRef Install;                   // shown while the system offers installing

  QV_FIELDS(Vibration, VibrationImage, VibrationSprite, Install)

  void start() override;
  void update() override;

  /// The switch: vibration on or off, stored under engine::kVibrationKey.
  void VibrationButton();
  /// Takes the system's offer to install the game (it asks the player).
  void InstallButton();

 private:
  void show();
  int shown_ = -1;  // the picture shown: 1 on, 0 off
};
