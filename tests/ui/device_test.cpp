// What the game asks of the device: the screen kept awake while a level runs, vibration on a
// hit and a head shot (unless switched off on the menu), the stored progress kept after a won
// level, and the menu's install button while the system offers it.
#include <algorithm>

#include "ui_fixture.h"

using uitest::Game;

namespace {
int count(const std::vector<std::string>& log, const std::string& what) {
  return static_cast<int>(std::count(log.begin(), log.end(), what));
}

/// Enemy arrows at the player until it has been hit `hits` times (or a few seconds pass).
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
  g.world.postPause(true);
  g.frames(2);
  EXPECT_FALSE(g.device().awake) << "a paused level keeps the screen awake";
  g.world.postPause(false);
  g.frames(2);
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

TEST(Device, AHitVibratesUnlessSwitchedOffAndTheSwitchShowsOnlyWhereTheDeviceVibrates) {
  {
    Game g;
    g.launch();
    EXPECT_FALSE(g.live("VibrationButton")) << "a device that cannot vibrate offers the switch";
    g.tap("PlayButton");
    g.frames(2);
    hitPlayer(g);
    EXPECT_EQ(count(g.device().log, "vibrate 60"), 0);
  }
  Game g;
  g.device().vibrates = true;
  g.launch();
  ASSERT_TRUE(g.live("VibrationButton"));
  g.tap("PlayButton");
  g.frames(2);
  hitPlayer(g);
  EXPECT_EQ(count(g.device().log, "vibrate 60"), 1);

  // Switched off on the menu: stored, its picture changes, and a hit no longer vibrates.
  g.tap("HomeButton");
  g.frames(30);
  auto before = g.component<engine::Image>("VibrationButton").shapes.size();
  g.tap("VibrationButton");
  EXPECT_EQ(g.stored(engine::kVibrationKey), 0);
  EXPECT_NE(g.component<engine::Image>("VibrationButton").shapes.size(), before);
  g.device().log.clear();
  g.tap("PlayButton");
  g.frames(2);
  hitPlayer(g);
  EXPECT_EQ(count(g.device().log, "vibrate 60"), 0);
  // On again: a taste of it at once.
  g.tap("HomeButton");
  g.frames(30);
  g.tap("VibrationButton");
  EXPECT_EQ(g.stored(engine::kVibrationKey), 1);
  EXPECT_EQ(count(g.device().log, "vibrate 30"), 1);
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
