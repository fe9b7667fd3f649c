// The settings panel of the main menu: sound, stored volumes, language, vibration.
#include <string>

#include "ui/settings_menu.h"
#include "ui_fixture.h"

using uitest::Game;

TEST(Settings, SoundVolumesAndLanguageAreKept) {
  Game g({{"MusicVolume", 42}, {"EffectsVolume", -3}});
  g.launch();
  // Out-of-range stored volumes read clamped.
  EXPECT_FLOAT_EQ(g.world.audio().volume(true), 1.0f);
  EXPECT_FLOAT_EQ(g.world.audio().volume(false), 0.0f);
  EXPECT_FALSE(g.live("SettingsMenu"));
  g.tap("SettingsButton");
  ASSERT_TRUE(g.live("SettingsMenu"));
  EXPECT_FALSE(g.live("VibrationRow"));  // this device cannot vibrate

  g.tap("SettingsSoundButton");
  EXPECT_EQ(g.manage().Sound, 1);
  EXPECT_EQ(g.text("SettingsSoundButtonCaption"), "Off");
  g.tap("MusicUpButton");  // already at the top
  g.tap("MusicDownButton");
  g.tap("EffectsDownButton");  // already at the bottom
  g.tap("EffectsUpButton");
  EXPECT_EQ(g.stored("MusicVolume"), 9);
  EXPECT_EQ(g.stored("EffectsVolume"), 1);
  EXPECT_FLOAT_EQ(g.world.audio().volume(true), 0.9f);
  EXPECT_FLOAT_EQ(g.world.audio().volume(false), 0.1f);
  EXPECT_EQ(g.text("MusicRowValue"), "9");

  // The language: stored, and the menus are built again in it.
  g.tap("LanguageButton");
  g.frames(2);
  EXPECT_EQ(g.world.localization().language(), engine::Language::Turkish);
  EXPECT_EQ(g.world.settings().getText("Language", ""), "tr");
  ASSERT_TRUE(g.live("StartMenu"));
  EXPECT_EQ(g.text("PlayButtonCaption"), "OYNA");
  EXPECT_EQ(g.manage().Sound, 1);  // the sound setting lives on with the manager

  g.tap("SettingsButton");
  ASSERT_TRUE(g.live("SettingsMenu"));
  g.world.input().pushKey(engine::Key::Back);  // back closes the panel
  g.frames(2);
  EXPECT_FALSE(g.live("SettingsMenu"));
  EXPECT_FALSE(g.live("QuitConfirm"));
}

TEST(Settings, VibrationWhereTheDeviceCanVibrate) {
  Game g;
  g.world.deployment().set(SettingsMenu::kVibrationKey, "1");
  g.launch();
  g.tap("SettingsButton");
  ASSERT_TRUE(g.live("VibrationButton"));
  EXPECT_EQ(g.text("VibrationButtonCaption"), "On");
  g.tap("VibrationButton");
  EXPECT_EQ(g.stored("Vibration"), 0);
  EXPECT_EQ(g.text("VibrationButtonCaption"), "Off");
  g.tap("VibrationButton");
  EXPECT_EQ(g.stored("Vibration"), 1);
}
