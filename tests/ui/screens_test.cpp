// The win and lose screens: their labels, the final post, and the routing table of their buttons.
#include "ui/map.h"
#include "ui/win_menu.h"
#include "ui_fixture.h"

using uitest::Game;

namespace {
/// Plays `level` (unlocked up to `lock`) and wins it as the level director would.
void winLevel(Game& g, int level, int lock, int coins = 0) {
  g.world.settings().setInt("Lock", lock);
  g.world.settings().setInt("Coin", coins);
  g.launch();
  g.manage().Lock = lock;
  g.tap("PlayButton");
  g.manage().Level = level;
  g.frames(1);
  g.manage().Score = 125;
  g.manage().Coin += 6;  // earned during the level
  g.manage().SaveLevel();
  g.manage().SaveScore();
  g.manage().Win = true;
  g.seconds(3.1);
}
}  // namespace

TEST(WinScreen, ShowsTheLevelsResultThreeSecondsAfterTheWin) {
  Game g;
  winLevel(g, 7, 10, 20);
  ASSERT_TRUE(g.live("WinMenu"));
  EXPECT_EQ(g.text("WinLevelLabel"), "Level 7 Complete");
  EXPECT_EQ(g.text("WinScoreLabel"), "Score : 125");
  EXPECT_EQ(g.text("WinCoinLabel"), "Coin : 26");
  EXPECT_TRUE(g.live("NextLevelButton"));
  EXPECT_FALSE(g.live("FinalPost"));
  EXPECT_FALSE(g.live("AgainMenu"));
}

TEST(WinScreen, AfterTheLastLevelTheFinalPostReplacesNextLevel) {
  Game g;
  winLevel(g, 40, 40);
  ASSERT_TRUE(g.live("WinMenu"));
  EXPECT_EQ(g.text("WinLevelLabel"), "Level 40 Complete");
  EXPECT_FALSE(g.exists("NextLevelButton"));
  EXPECT_TRUE(g.live("FinalPost"));
  EXPECT_EQ(g.manage().Lock, 41);
  g.tap("WinAgainButton");  // again still works: the map preview of level 40
  g.frames(1);
  EXPECT_TRUE(g.live("LevelMap"));
  EXPECT_EQ(g.manage().Level, 40);
}

TEST(WinScreen, ButtonsRouteThroughTheReload) {
  struct Case {
    const char* button;
    int level;
    bool resume;
    int levelAfter;
    bool preview;  // map for 3 s, then play; otherwise the main menu
  } cases[] = {
      {"NextLevelButton", 7, true, 8, true},
      {"NextLevelButton", 39, true, 40, true},
      {"WinHomeButton", 7, false, 7, false},
      {"WinAgainButton", 7, true, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " after level " + std::to_string(c.level));
    Game g;
    winLevel(g, c.level, 40);
    g.tap(c.button);
    Manage& m = g.manage();
    EXPECT_EQ(m.ResumeGame, c.resume);
    EXPECT_EQ(m.Level, c.levelAfter);
    EXPECT_FALSE(m.SelectLevel);
    g.frames(1);
    EXPECT_FALSE(m.Win) << "the fresh menu clears Win in every case";
    EXPECT_EQ(g.live("LevelMap"), c.preview);
    EXPECT_EQ(g.live("StartMenu"), !c.preview);
    EXPECT_FALSE(g.live("WinMenu")) << "a fresh, hidden screen";
    g.seconds(3.1);
    EXPECT_EQ(g.live("Player"), c.preview);
    EXPECT_EQ(g.exists("MainMenu"), !c.preview);
  }
}

TEST(WinScreen, NextLevelAfterTheTenthOpensTheSecondBandAndPage) {
  Game g;
  winLevel(g, 10, 10);
  g.tap("NextLevelButton");
  g.frames(2);
  EXPECT_EQ(g.manage().Level, 11);
  EXPECT_EQ(g.component<Map>("LevelMap").Number, 1);
  EXPECT_TRUE(g.live("Background-2"));
  EXPECT_FALSE(g.live("Background-1"));
}

TEST(WinScreen, NextLevelWithLevelAlreadyFortyStaysAtForty) {
  Game g;
  winLevel(g, 39, 40);
  g.manage().Level = 40;  // the next-level button of the last level is normally gone
  g.component<WinMenu>("WinMenu").NextLevelButton();
  EXPECT_EQ(g.manage().Level, 40);
}

TEST(LoseScreen, ShowsThreeSecondsAfterTheLossAndLeadsToTheMainMenu) {
  Game g({{"Lock", 9}, {"Coin", 11}});
  g.launch();
  g.manage().ResumeGame = true;  // the level was entered through the map
  g.tap("PlayButton");
  g.manage().Level = 23;
  g.manage().Score = 50;
  g.frames(1);
  g.manage().Losegame();
  g.seconds(2.9);
  EXPECT_FALSE(g.live("AgainMenu"));
  g.seconds(0.2);
  ASSERT_TRUE(g.live("AgainMenu"));
  EXPECT_EQ(g.text("AgainLevelLabel"), "Level : 23");
  EXPECT_EQ(g.text("AgainScoreLabel"), "Score : 50");
  EXPECT_EQ(g.text("AgainCoinLabel"), "Coin : 11");
  EXPECT_FALSE(g.live("WinMenu"));
  EXPECT_EQ(g.stored("Coin"), 11) << "stored before the screen shows";

  g.tap("AgainButton");
  EXPECT_FALSE(g.manage().ResumeGame);
  g.frames(1);
  EXPECT_TRUE(g.live("StartMenu"));
  EXPECT_FALSE(g.live("LevelMap"));
  EXPECT_EQ(g.manage().Level, 23) << "the lost level stays until play";
  EXPECT_TRUE(g.live("Background-3"));
  g.tap("PlayButton");
  EXPECT_EQ(g.manage().Level, 9) << "play starts the highest unlocked level";
}

TEST(Screens, APressOnAScreenNeverReachesTheBarBehindIt) {
  Game g({{"Lock", 3}, {"NumberOfShield", 2}});
  g.launchAndPlay();
  g.manage().Losegame();
  g.seconds(3.1);
  ASSERT_TRUE(g.live("AgainMenu"));
  engine::Object* bar = g.world.find("ShieldButton");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(g.world.ui().buttonAt(g.world, bar->position().xy())->object().name(), "AgainMenu");
}

// The frame that first shows a screen is drawn right after it: its labels must be filled by then,
// never the placeholders of the scene.
TEST(Screens, TheFirstFrameThatShowsAScreenAlreadyCarriesItsValues) {
  struct Case {
    const char* screen;
    bool win;
    std::vector<std::pair<const char*, const char*>> labels;
  } cases[] = {
      {"WinMenu", true, {{"WinLevelLabel", "Level 7 Complete"}, {"WinScoreLabel", "Score : 125"}, {"WinCoinLabel", "Coin : 6"}}},
      {"AgainMenu", false, {{"AgainLevelLabel", "Level : 7"}, {"AgainScoreLabel", "Score : 125"}, {"AgainCoinLabel", "Coin : 6"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    Game g({{"Lock", 7}});
    g.launch();
    g.tap("PlayButton");
    g.frames(1);
    g.manage().Score = 125;
    g.manage().Coin = 6;
    if (c.win) {
      g.manage().SaveLevel();
      g.manage().Win = true;
    } else {
      g.manage().Losegame();
    }
    int n = 0;
    while (!g.live(c.screen) && n++ < 400) g.frames(1);
    ASSERT_TRUE(g.live(c.screen));
    for (const auto& [label, text] : c.labels) EXPECT_EQ(g.text(label), text) << label;
    g.frames(2);  // and they stay as they are
    for (const auto& [label, text] : c.labels) EXPECT_EQ(g.text(label), text) << label;
  }
}

// Dying with a finger down leaves the aim flag set: the next level must not show a preview
// before the first touch, and the preview still follows a finger that is down.
TEST(Screens, AfterADeathMidDragTheNextLevelShowsNoStrayPreview) {
  Game g({{"Lock", 3}});
  g.launchAndPlay();
  g.world.input().pushPress({0, 0});
  g.frames(1);
  g.world.input().pushMove({-2, -1});
  g.frames(1);
  ASSERT_TRUE(g.live("Point-Target"));
  for (int i = 0; i < 600 && g.exists("Player"); ++i) {
    if (i % 20 == 0 && g.live("Player"))
      g.world.spawn("EnemyArrow", g.any("Player")->position() + engine::Vec3{0, -0.1f, 0});
    g.frames(1);
  }
  ASSERT_FALSE(g.exists("Player"));
  g.world.input().pushRelease({-2, -1});
  g.seconds(3.2);
  ASSERT_TRUE(g.live("AgainMenu"));
  g.tap("AgainButton");
  g.frames(2);
  g.tap("PlayButton");
  g.frames(30);
  EXPECT_FALSE(g.live("Point-Target")) << "dots before any touch";
  g.world.input().pushPress({0, 0});
  g.frames(1);
  g.world.input().pushMove({-2, 1});
  g.frames(1);
  EXPECT_TRUE(g.live("Point-Target")) << "a finger that is down is followed";
}
