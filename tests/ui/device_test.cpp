// What the game asks of the device: the screen kept awake while a level runs, vibration on a
// hit and a head shot (unless switched off in the settings), the stored progress kept after a
// won level, and the menu's install button while the system offers it.
#include <algorithm>

#include "ui_fixture.h"

using uitest::Game;

namespace {
int count(const std::vector<std::string>& log, const std::string& what) {
  return static_cast<int>(std::count(log.begin(), log.end(), what));
}

/// Enemy arrows at the player until one hits (or two seconds pass).
void hitPlayer(Game& g) {
  for (int i = 0; i < 120 && !g.manage().hit; ++i) {
    if (i % 20 == 0 && g.live("Player"))
      g.world.spawn("EnemyArrow", g.any("Player")->position() + engine::Vec3{0, -0.1f, 0});
    g.frames(1);
  }
  ASSERT_TRUE(g.manage().hit) << "no enemy arrow hit the player";
}
}  // namespace

TEST(Device, TheScreenStaysAwakeOnlyWhileALevelRuns) {
  Game g({{"Lock", 3}});
  g.launch();
  g.frames(5);
  EXPECT_FALSE(g.device().awake) << "the menu keeps the screen awake";
  g.tap("PlayButton");
  g.frames(2);
  EXPECT_TRUE(g.device().awake);
  // The pause panel (the HUD's button, or the app going to the background) stops the level.
  g.tap("PauseButton");
  EXPECT_FALSE(g.device().awake) << "a paused level keeps the screen awake";
  g.tap("ResumeButton");
  g.frames(1);
  EXPECT_TRUE(g.device().awake);
  g.world.postPause(true);
  g.frames(2);
  EXPECT_FALSE(g.device().awake) << "a level in the background keeps the screen awake";
  g.world.postPause(false);
  g.frames(2);
  g.tap("ResumeButton");
  g.frames(1);
  EXPECT_TRUE(g.device().awake);
  g.tap("HomeButton");
  g.frames(30);
  EXPECT_FALSE(g.device().awake) << "back on the menu, the screen still kept awake";
  // A lost level lets it sleep too.
  g.tap("PlayButton");
  g.frames(2);
  ASSERT_TRUE(g.device().awake);
  g.manage().Lose = true;
  g.frames(1);
  EXPECT_FALSE(g.device().awake);
}

TEST(Device, AHitVibratesWhereTheDeviceCanUnlessTheSettingTurnsItOff) {
  {
    Game g;  // a device that cannot vibrate
    g.launchAndPlay();
    hitPlayer(g);
    EXPECT_EQ(count(g.device().log, "vibrate 60"), 0);
  }
  {
    Game g;
    g.device().vibrates = true;
    g.launchAndPlay();
    hitPlayer(g);
    EXPECT_EQ(count(g.device().log, "vibrate 60"), 1);
  }
  Game g({{engine::kVibrationKey, 0}});  // switched off in the settings panel
  g.device().vibrates = true;
  g.launchAndPlay();
  hitPlayer(g);
  EXPECT_EQ(count(g.device().log, "vibrate 60"), 0);
}

TEST(Device, AWonLevelAsksToKeepTheStoredProgressOnce) {
  Game g({{"Lock", 3}});
  g.launchAndPlay();
  g.frames(10);
  EXPECT_EQ(count(g.device().log, "keep storage"), 0);
  g.manage().Win = true;
  g.frames(3);
  EXPECT_EQ(count(g.device().log, "keep storage"), 1);
  EXPECT_FALSE(g.device().awake) << "a won level keeps the screen awake";
}

TEST(Device, TheInstallButtonShowsWhileTheSystemOffersInstallingAndTakesTheOffer) {
  Game g;
  g.launch();
  EXPECT_FALSE(g.live("InstallButton"));
  g.device().offersInstall = true;
  g.frames(1);
  ASSERT_TRUE(g.live("InstallButton"));
  g.tap("InstallButton");
  EXPECT_EQ(count(g.device().log, "install"), 1);
  g.frames(1);
  EXPECT_FALSE(g.live("InstallButton")) << "the offer is taken: the button stays";
}
