// The settings panel of the main menu: sound on or off (Manage.Sound, as the menu's speaker
// switches it), the music and effects volumes (stored as "MusicVolume" and "EffectsVolume",
// 0 to 10, default 10), the language (stored as "Language", "en" or "tr"; the menu is built
// again in it at once) and, where the device can vibrate, vibration (stored as "Vibration",
// 1 on or 0 off, default 1).
//
// The stored volumes reach the sound service when the panel starts, so every load of "Play"
// plays at the player's volumes. A --lang given at launch outranks the stored language for
// that launch only; a choice made here is stored for the launches after it.
#pragma once

#include "engine/world.h"
#include "game/manage.h"

class StartGame;

class SettingsMenu : public engine::Component {
  QV_COMPONENT(SettingsMenu)
 public:
  engine::ObjectRef Panel;  // hidden until opened
  engine::Ref<engine::Label> SoundText, MusicText, EffectsText, LanguageText, VibrationText;
  engine::ObjectRef VibrationRow;  // shown only where the device can vibrate
  engine::Ref<::Manage> Manage;
  engine::Ref<::StartGame> Start;  // its speaker follows the sound setting

  QV_FIELDS(Panel, SoundText, MusicText, EffectsText, LanguageText, VibrationText, VibrationRow, Manage, Start)

  static constexpr int kSteps = 10;
  /// The deployment key that says the device can vibrate.
  static constexpr const char* kVibrationKey = "device.vibration";

  void start() override;

  /// Bound to the buttons.
  void OpenButton();
  void CloseButton();
  void SoundButton();
  void MusicDown() { stepVolume("MusicVolume", true, -1); }
  void MusicUp() { stepVolume("MusicVolume", true, 1); }
  void EffectsDown() { stepVolume("EffectsVolume", false, -1); }
  void EffectsUp() { stepVolume("EffectsVolume", false, 1); }
  void LanguageButton();
  void VibrationButton();

  /// A stored volume, 0 to kSteps (out-of-range values are clamped).
  static int storedVolume(engine::World& w, const char* key);
  /// Hands the stored volumes to the sound service.
  static void applyVolumes(engine::World& w);

 private:
  void stepVolume(const char* key, bool music, int step);
  void showValues();
};
