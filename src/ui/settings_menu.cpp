/*
 * Changes the player's preferences and shows them on the panel. The sound, volume and vibration
 * handlers change their value first and then call showValues, which reads everything back from the
 * settings and Manage, so the labels follow the state actually held. LanguageButton reloads the
 * scene instead of refreshing the labels.
 */
#include "ui/settings_menu.h"

#include <algorithm>
#include <string>

#include "ui/start_game.h"

namespace {
using W = engine::WordIDs;
}

// A volume that was never stored reads as 10, full; a stored 14 reads as 10 and a stored -3 as 0.
int SettingsMenu::storedVolume(engine::World& w, const char* key) {
  return std::clamp(w.settings().getInt(key, kSteps), 0, kSteps);
}

void SettingsMenu::applyVolumes(engine::World& w) {
  // The cast comes before the division, so step 7 gives 0.7; integer division would give 0.
  w.audio().setVolume(true, static_cast<float>(storedVolume(w, "MusicVolume")) / kSteps);
  w.audio().setVolume(false, static_cast<float>(storedVolume(w, "EffectsVolume")) / kSteps);
}

void SettingsMenu::start() {
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  applyVolumes(world());
  if (VibrationRow) VibrationRow->setActive(world().deployment().get(kVibrationKey).has_value());
  if (Panel) Panel->setActive(false);
  showValues();
}

void SettingsMenu::OpenButton() {
  if (Panel) Panel->setActive(true);
  showValues();
}

void SettingsMenu::CloseButton() {
  if (Panel) Panel->setActive(false);
}

void SettingsMenu::SoundButton() {
  // StartGame's handler also updates the speaker picture and the menu music; without it only the
  // flag flips, 0 for on and 1 for off.
  if (StartGame* s = Start.get()) {
    s->SoundButton();
  } else if (Manage) {
    Manage->Sound = Manage->Sound == 0 ? 1 : 0;
  }
  showValues();
}

void SettingsMenu::stepVolume(const char* key, bool music, int step) {
  engine::World& w = world();
  // Steps past an end stay there: 10 up is still 10, 0 down still 0. The result must be stored
  // before applyVolumes, which reads it from the settings.
  const int v = std::clamp(storedVolume(w, key) + step, 0, kSteps);
  w.settings().setInt(key, v);
  applyVolumes(w);
  // A playing tune keeps the volume it started with: start it again at the new one.
  if (music)
    if (auto* tune = engine::findComponent<engine::AudioSource>(w, "Menu-Audio"); tune && tune->isPlaying()) tune->play();
  showValues();
}

void SettingsMenu::LanguageButton() {
  engine::World& w = world();
  const engine::Language next =
      w.localization().language() == engine::Language::English ? engine::Language::Turkish : engine::Language::English;
  w.localization().setLanguage(next);
  w.settings().setText("Language", std::string(engine::languageCode(next)));
  // Every text of the menus is built in the language: build them again, back on the main menu.
  if (Manage) Manage->ResumeGame = false;
  w.reloadScene();
}

void SettingsMenu::VibrationButton() {
  engine::Settings& s = world().settings();
  s.setInt("Vibration", s.getInt("Vibration", 1) == 0 ? 1 : 0);
  showValues();
}

void SettingsMenu::showValues() {
  engine::World& w = world();
  const engine::Localization& words = w.localization();
  if (SoundText) SoundText->text = words.getText(Manage && Manage->Sound == 1 ? W::Off : W::On);
  if (MusicText) MusicText->text = std::to_string(storedVolume(w, "MusicVolume"));
  if (EffectsText) EffectsText->text = std::to_string(storedVolume(w, "EffectsVolume"));
  if (LanguageText) LanguageText->text = words.getText(W::LanguageName);
  if (VibrationText) VibrationText->text = words.getText(w.settings().getInt("Vibration", 1) == 0 ? W::Off : W::On);
}
