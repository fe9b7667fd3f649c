// The back key (Esc) on every screen, the quit confirm, and the "Paused" veil.
#include <string>

#include "ui_fixture.h"

using uitest::Game;

namespace {
void back(Game& g) {
  g.world.input().pushKey(engine::Key::Back);
  g.frames(2);  // the key is seen, then a reload (if any) is built and started
}
}  // namespace

TEST(BackKey, LeavesEachScreenAsItsOwnWayBackDoes) {
  struct Case {
    const char* where;
    void (*go)(Game&);
  } cases[] = {
      {"shop", [](Game& g) { g.tap("ShopButton"); }},
      {"level map", [](Game& g) { g.tap("LevelsButton"); }},
      {"win screen", [](Game& g) {
         g.tap("PlayButton");
         g.any("WinMenu")->setActive(true);
         g.frames(1);
       }},
      {"lose screen", [](Game& g) {
         g.tap("PlayButton");
         g.any("AgainMenu")->setActive(true);
         g.frames(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Game g({{"Lock", 3}});
    g.launch();
    c.go(g);
    g.frames(1);
    EXPECT_FALSE(g.live("StartMenu"));
    back(g);
    // Back on the main menu, with no quit question and no level running.
    EXPECT_TRUE(g.live("StartMenu"));
    EXPECT_FALSE(g.live("ShopPanel"));
    EXPECT_FALSE(g.live("LevelMap"));
    EXPECT_FALSE(g.live("PowerUpBar"));
    EXPECT_FALSE(g.live("QuitConfirm"));
    EXPECT_FALSE(g.manage().ResumeGame);
    EXPECT_EQ(g.manage().Level, 3);
    EXPECT_FALSE(g.world.quitRequested());
  }
}

TEST(BackKey, OnTheMainMenuAsksBeforeQuitting) {
  Game g;
  g.launch();
  back(g);
  ASSERT_TRUE(g.live("QuitConfirm"));
  // While it is up, nothing behind it takes a tap.
  g.tap("PlayButton");
  EXPECT_TRUE(g.live("StartMenu"));
  EXPECT_FALSE(g.live("PowerUpBar"));
  // Back again, or "Stay", takes it away; "Quit" ends the game.
  back(g);
  EXPECT_FALSE(g.live("QuitConfirm"));
  back(g);
  g.tap("QuitNoButton");
  EXPECT_FALSE(g.live("QuitConfirm"));
  EXPECT_FALSE(g.world.quitRequested());
  back(g);
  g.tap("QuitYesButton");
  EXPECT_TRUE(g.world.quitRequested());
}

TEST(BackKey, DoesNothingDuringTheMapPreview) {
  Game g;
  g.launch();
  g.manage().ResumeGame = true;
  g.world.reloadScene();
  g.frames(2);
  ASSERT_TRUE(g.live("LevelMap"));
  back(g);
  EXPECT_TRUE(g.live("LevelMap"));
  EXPECT_FALSE(g.live("QuitConfirm"));
  g.seconds(3.1);
  EXPECT_TRUE(g.live("PowerUpBar"));  // the preview still leads into the level
}

TEST(PausedVeil, IsUpWhileTheAppIsAwayAndPlayGoesOn) {
  Game g;
  // Going away during the splash: the veil is up, and stays up across the load of "Play".
  g.frames(10);
  g.world.postPause(true);
  g.frames(1);
  EXPECT_TRUE(g.live("PausedVeil"));
  g.seconds(3.5);
  ASSERT_EQ(g.world.sceneName(), "Play");
  EXPECT_TRUE(g.live("PausedVeil"));
  g.world.postPause(false);
  g.frames(1);
  EXPECT_FALSE(g.live("PausedVeil"));

  // In a level: the veil comes and goes, the level is as it was.
  g.tap("PlayButton");
  g.frames(30);
  g.manage().Life = 60;
  g.world.postPause(true);
  g.frames(1);
  EXPECT_TRUE(g.live("PausedVeil"));
  g.world.postPause(false);
  g.frames(1);
  EXPECT_FALSE(g.live("PausedVeil"));
  EXPECT_TRUE(g.live("Player"));
  EXPECT_TRUE(g.live("PowerUpBar"));
  EXPECT_FLOAT_EQ(g.manage().Life, 60);

  // The splash loaded again builds no second veil.
  g.world.loadScene("Splash");
  g.frames(2);
  int veils = 0;
  for (engine::Object* o : g.world.objects()) veils += o->name() == "PausedCanvas" && !o->removing();
  EXPECT_EQ(veils, 1);
}
