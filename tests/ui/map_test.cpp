// The level map: pages, arrows and exit, padlocks and the red arrow, and the preview use.
#include "ui/level_button.h"
#include "ui/map.h"
#include "ui_fixture.h"

using uitest::Game;

namespace {
/// Opens the map from the main menu with `lock` levels unlocked; its buttons have started.
void openMap(Game& g, int lock) {
  // Lock is written before the launch so that the start-up finds it; the tests that pass settings
  // to Game do the same.
  g.world.settings().setInt("Lock", lock);
  g.launch();
  g.tap("LevelsButton");
  g.frames(1);
}

Map& map(Game& g) { return g.component<Map>("LevelMap"); }

// Straight-line distance from the background to the target of the current page. Number indexes
// Target directly, so it must be a valid page (0 to 3) when this is called.
float distanceToPage(Game& g) {
  Map& m = map(g);
  engine::Vec3 d = m.MoveBackground->position() - m.Target[static_cast<std::size_t>(m.Number)]->position();
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
}  // namespace

// A page holds ten levels, so the page is (level - 1) / 10: level 10 gives 0, level 11 gives 1 and
// level 40 gives 3. The left arrow is missing on page 0 and the right one on page 3.
TEST(LevelMap, OpensOnThePageOfTheCurrentLevel) {
  struct Case {
    int level;
    int page;
    bool left, right;
  } cases[] = {{1, 0, false, true}, {10, 0, false, true}, {11, 1, true, true}, {25, 2, true, true},
               {31, 3, true, false}, {40, 3, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    Game g;
    openMap(g, c.level);
    EXPECT_EQ(g.manage().Level, c.level);
    EXPECT_EQ(map(g).Number, c.page);
    EXPECT_EQ(g.live("MapLeftButton"), c.left);
    EXPECT_EQ(g.live("MapRightButton"), c.right);
    EXPECT_TRUE(g.live("MapExitButton"));
    // The background eases onto the page and never overshoots.
    float before = distanceToPage(g);
    g.frames(1);
    // Less-or-equal, because a background that already lies on its target does not move.
    EXPECT_LE(distanceToPage(g), before);
    g.seconds(3);
    EXPECT_LT(distanceToPage(g), 1e-2f);
    // The current level's button is in view, near the middle of the screen.
    engine::Vec2 at = g.any("LevelButton-" + std::to_string(c.level))->position().xy();
    EXPECT_LT(std::fabs(at.x), 8.0f);
  }
}

// Starting at page 2, one tap right gives 3, two left give 1, and one more gives 0.
TEST(LevelMap, ArrowsTurnPagesWithinZeroToThree) {
  Game g;
  openMap(g, 25);  // page 2
  // Taking the sounds heard so far empties the record, so the later playedOne sees just what the
  // arrow tap adds.
  g.played();
  g.tap("MapRightButton");
  EXPECT_EQ(map(g).Number, 3);
  EXPECT_FALSE(g.live("MapRightButton"));
  EXPECT_TRUE(g.live("MapLeftButton"));
  EXPECT_TRUE(g.playedOne("Arrow-Audio"));
  g.tap("MapLeftButton");
  g.tap("MapLeftButton");
  EXPECT_EQ(map(g).Number, 1);
  EXPECT_TRUE(g.live("MapLeftButton"));
  g.tap("MapLeftButton");
  EXPECT_EQ(map(g).Number, 0);
  EXPECT_FALSE(g.live("MapLeftButton"));
  EXPECT_TRUE(g.live("MapRightButton"));
  // Called past the ends (as a scene binding might), the page still stays in range.
  map(g).LeftButton();
  EXPECT_EQ(map(g).Number, 0);
  map(g).Number = 3;
  // Number was set by hand here, so the limit has to come from RightButton itself and not from the
  // hidden arrow.
  map(g).RightButton();
  EXPECT_EQ(map(g).Number, 3);
}

TEST(LevelMap, WithSoundOffThePagesTurnSilently) {
  Game g;
  g.world.settings().setInt("Lock", 3);
  g.launch();
  // Sound is switched off first, since its button belongs to the start menu that the map replaces.
  g.tap("SoundButton");
  g.tap("LevelsButton");
  g.frames(1);
  g.played();
  g.tap("MapRightButton");
  EXPECT_EQ(map(g).Number, 1);
  EXPECT_FALSE(g.playedOne("Arrow-Audio"));
}

// Level 5 opens page 0 and one tap right makes it 1. A second start-up would put it back to 0.
TEST(LevelMap, ExitGoesBackToTheMenuAndKeepsThePage) {
  Game g;
  openMap(g, 5);
  g.tap("MapRightButton");
  g.tap("MapExitButton");
  EXPECT_TRUE(g.live("StartMenu"));
  EXPECT_FALSE(g.live("LevelMap"));
  g.tap("LevelsButton");
  EXPECT_EQ(map(g).Number, 1) << "the map's start-up does not run again";
}

TEST(LevelMap, PadlocksFollowTheUnlockedLevelsAndLockedLevelsIgnoreTaps) {
  Game g;
  openMap(g, 5);
  for (int n = 1; n <= 40; ++n)
    EXPECT_EQ(g.exists("Padlock-" + std::to_string(n)), n > 5) << "level " << n;
  EXPECT_TRUE(g.live("RedArrow-5"));
  for (int n = 1; n <= 40; ++n)
    if (n != 5) {
      EXPECT_FALSE(g.live("RedArrow-" + std::to_string(n))) << n;
    }
  g.tap("LevelButton-6");
  g.frames(1);
  EXPECT_TRUE(g.live("LevelMap")) << "a locked level does nothing";
  EXPECT_FALSE(g.manage().ResumeGame);
  // The flags are read without another frame, because the player clears SelectLevel once it
  // starts.
  g.tap("LevelButton-2");
  EXPECT_EQ(g.manage().Level, 2);
  EXPECT_TRUE(g.manage().ResumeGame);
  EXPECT_TRUE(g.manage().SelectLevel);
}

TEST(LevelMap, AfterWinningTheLastLevelEveryLevelIsOpen) {
  Game g;
  // Lock 41 is one past the last level, so the arrow stays on 40.
  openMap(g, 41);
  for (int n = 1; n <= 40; ++n) EXPECT_FALSE(g.exists("Padlock-" + std::to_string(n))) << n;
  EXPECT_TRUE(g.live("RedArrow-40"));
}

TEST(LevelMap, AWinUnlocksTheNextPadlockOnTheFreshMap) {
  Game g;
  g.world.settings().setInt("Lock", 3);
  g.launch();
  g.tap("PlayButton");
  g.frames(1);
  // Saving the win moves the unlocked level from 3 to 4. The reload behind NextLevelButton then
  // builds new padlocks from that value, which leaves 5 as the first locked level.
  g.manage().SaveLevel();  // level 3 won
  g.manage().Win = true;
  g.seconds(3.1);
  g.tap("NextLevelButton");
  g.frames(2);
  EXPECT_FALSE(g.exists("Padlock-4"));
  EXPECT_TRUE(g.exists("Padlock-5"));
  EXPECT_TRUE(g.live("RedArrow-4"));
}

TEST(LevelMap, AButtonWithoutAPadlockIsAlwaysSelectable) {
  Game g;
  openMap(g, 1);
  auto& button = g.component<LevelButton>("LevelButton-7");
  g.any("Padlock-7")->remove();
  // With Lock at 1, level 7 would be refused; a button whose padlock reference is empty counts as
  // open.
  button.Lock.reset();
  g.frames(1);
  g.tap("LevelButton-7");
  EXPECT_EQ(g.manage().Level, 7);
  EXPECT_TRUE(g.manage().SelectLevel);
}

TEST(LevelMap, ThePreviewHidesTheControlsAndIgnoresTaps) {
  Game g;
  g.world.settings().setInt("Lock", 20);
  g.launch();
  Manage& m = g.manage();
  m.ResumeGame = true;
  // Level 15 differs from Lock 20 on purpose: page 1 and the arrow on 15 show that the preview
  // follows Manage::Level, not the highest unlocked level.
  m.Level = 15;
  g.world.reloadScene();
  g.frames(2);
  ASSERT_TRUE(g.live("LevelMap"));
  EXPECT_EQ(map(g).Number, 1);
  for (const char* name : {"MapLeftButton", "MapRightButton", "MapExitButton"}) EXPECT_FALSE(g.live(name)) << name;
  EXPECT_TRUE(g.live("RedArrow-15"));
  g.seconds(1.5);
  // Level 12 is unlocked, so the preview alone explains why the tap is ignored. The two waits of
  // 1.5 s add up to the preview's three seconds.
  g.tap("LevelButton-12");
  EXPECT_EQ(m.Level, 15);
  EXPECT_FALSE(m.SelectLevel);
  g.seconds(1.5);
  EXPECT_FALSE(g.exists("LevelMap"));
  EXPECT_TRUE(g.live("Player"));
  EXPECT_EQ(m.Level, 15);
}
