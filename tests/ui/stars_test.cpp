// Stars per level: earned by the life left at the win, the best kept, shown on the win screen
// and under the level's button on the map; and the life meter's shape per state.
#include <string>

#include "ui/life_meter.h"
#include "ui/stars.h"
#include "ui_fixture.h"

using uitest::Game;

namespace {
int lit(Game& g, const std::string& prefix) {
  int n = 0;
  for (int i = 1; i <= 3; ++i) n += g.component<engine::Image>(prefix + std::to_string(i)).color == engine::kWhite;
  return n;
}
}  // namespace

TEST(Stars, EarnedByTheLifeLeftAndTheBestIsKept) {
  struct Case {
    float life;
    int stars;
  } cases[] = {{100, 3}, {70, 3}, {69.9f, 2}, {35, 2}, {34, 1}, {0.5f, 1}, {NAN, 1}};
  for (const Case& c : cases) EXPECT_EQ(stars::forLife(c.life), c.stars) << c.life;

  Game g({{"Lock", 3}, {"Stars-2", 3}, {"Stars-3", 9}});
  g.launch();
  EXPECT_EQ(stars::stored(g.world, 3), 3);  // a damaged value reads clamped
  g.tap("PlayButton");
  g.manage().Level = 2;
  g.manage().Life = 40;
  g.any("WinMenu")->setActive(true);
  g.frames(1);
  EXPECT_EQ(lit(g, "WinStar-"), 2);       // this win's stars
  EXPECT_EQ(g.stored("Stars-2"), 3);      // the best stays
  g.world.loadScene("Play");
  g.frames(2);
  g.manage().Level = 1;
  g.manage().Life = 90;
  g.any("WinMenu")->setActive(true);
  g.frames(1);
  EXPECT_EQ(lit(g, "WinStar-"), 3);
  EXPECT_EQ(g.stored("Stars-1"), 3);
}

TEST(Stars, TheMapShowsEachLevelsBest) {
  Game g({{"Lock", 4}, {"Stars-1", 3}, {"Stars-2", 1}});
  g.launch();
  g.tap("LevelsButton");
  g.frames(1);
  EXPECT_TRUE(g.live("LevelStars-1"));
  EXPECT_EQ(lit(g, "LevelStar-1-"), 3);
  EXPECT_EQ(lit(g, "LevelStar-2-"), 1);
  EXPECT_FALSE(g.live("LevelStars-3"));  // not won yet
  EXPECT_FALSE(g.live("LevelStars-40"));
}

TEST(LifeMeter, EachStateHasItsOwnShape) {
  Game g;
  g.launchAndPlay();
  std::vector<std::vector<engine::Shape>> seen;
  for (float life : {90.0f, 40.0f, 10.0f}) {
    g.manage().Life = life;
    g.frames(1);
    seen.push_back(g.component<engine::Image>("LifeMeterIcon").shapes);
  }
  EXPECT_EQ(LifeMeter::state(0.9f), 0);
  EXPECT_EQ(LifeMeter::state(0.4f), 1);
  EXPECT_EQ(LifeMeter::state(0.1f), 2);
  EXPECT_NE(seen[0].size(), seen[1].size());
  EXPECT_NE(seen[1][0].center.x, seen[2][0].center.x);
  EXPECT_TRUE(g.live("LifeMeterNotchHalf"));
  EXPECT_TRUE(g.live("LifeMeterNotchQuarter"));
}
