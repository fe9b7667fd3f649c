// The player component: the force rule, which presses aim, the shot and the bow's cycle, hits by
// zone and tag, the hit reaction, the life bar, death, and a won level.
#include <gtest/gtest.h>

#include <cmath>

#include "player/fixture.h"

using quiver_test::Game;
using quiver_test::GameFixture;
using engine::Vec2;

namespace {

// Every test on this fixture starts from startLevel: life at 100, the hit, win and lose flags
// cleared, "Play" built and its components started. Tests that need a fresh world for each table
// row, or must act before "Play" loads, use a plain Game instead.
class PlayerTest : public GameFixture {
 protected:
  void SetUp() override { startLevel(); }

  /// An object standing in for an enemy arrow that reaches the player at height y.
  engine::Object& incoming(const char* tag, float y) {
    engine::Object& a = w.create("TestEnemyArrow");
    a.setTag(tag);
    a.setPosition({-6.8f, y, 0});
    return a;
  }
  float playerY() const { return w.find("BowController")->position().y; }
  // Two points while an aim line is drawn, 0 once it has been cleared.
  int lineCount() const { return w.find("BowController")->get<engine::LineRenderer>()->positionCount(); }
};

TEST_F(PlayerTest, StartHandsOverTheShotPointAndClearsTheMapChoice) {
  Manage& m = *manage();
  ASSERT_TRUE(m.shotpoint);
  EXPECT_EQ(m.shotpoint->name(), "ShotPoint");
  EXPECT_FALSE(m.SelectLevel);
  DragNShoot& s = *shooter();
  EXPECT_TRUE(s.BowAnim);
  EXPECT_TRUE(s.PlayerAnim);
  EXPECT_TRUE(s.tl);
  EXPECT_EQ(playerPose(), 0);
  EXPECT_FALSE(bowArt()->activeSelf()) << "the bow is put away while idle";
}

// Boots by hand, because the flag has to be set between the splash and the loading of "Play";
// PlayerTest's SetUp would already have gone past that point. startLevel does not touch
// SelectLevel, so the cleared value comes from the level's own start.
TEST(PlayerStart, ClearsSelectLevelSetBeforePlayLoads) {
  Game g;
  g.boot();
  g.manage()->SelectLevel = true;
  g.startLevel();
  EXPECT_FALSE(g.manage()->SelectLevel);
}

struct ForceCase {
  const char* what;
  // Press point, dragged-to point, the bounds for each axis, and the force expected in the
  // manager.
  Vec2 from, to, minPower, maxPower, force;
};

// The expected values follow one order of steps: take from minus to, clamp each axis, add 1 to x
// if y is above 1.5 and x below 0.5, then drop the signs. For the last row, (0,0) to (2,-2) gives
// (-2, 2), the lift makes it (-1, 2), and the result is (1, 2). Dropping the signs first would
// give (2, 2) with no lift.
TEST(PlayerForce, FollowsTheDragWithClampAndLift) {
  const Vec2 wideMin{-10, -10}, wideMax{10, 10}, noNegative{0, 0}, five{5, 5};
  const ForceCase cases[] = {
      {"pull down-left, lift rule", {0, 0}, {-0.2f, -2.5f}, wideMin, wideMax, {1.2f, 2.5f}},
      {"drag up-right keeps magnitudes", {1, 1}, {3, 4}, wideMin, wideMax, {2, 3}},
      {"right and up with no negative bound", {0, 0}, {1, 0.5f}, noNegative, five, {0, 0}},
      {"right and down: lift from zero", {0, 0}, {1, -2}, noNegative, five, {1, 2}},
      {"clamped at the upper bound", {0, 0}, {-8, -1}, wideMin, five, {5, 1}},
      {"clamped at the lower bound", {0, 0}, {7, -1}, Vec2{-5, -5}, five, {5, 1}},
      {"fy exactly 1.5: no lift", {0, 0}, {0, -1.5f}, wideMin, wideMax, {0, 1.5f}},
      {"fx exactly 0.5: no lift", {0, 0}, {-0.5f, -2}, wideMin, wideMax, {0.5f, 2}},
      {"negative fx is lifted before the absolute value", {0, 0}, {2, -2}, wideMin, wideMax, {1, 2}},
  };
  for (const ForceCase& c : cases) {
    SCOPED_TRACE(c.what);
    Game g;
    g.startLevel();
    DragNShoot& s = *g.shooter();
    s.minPower = c.minPower;
    s.maxPower = c.maxPower;
    // A stale force that no row expects, so the zeros checked after the press prove that the press
    // frame wrote it.
    g.manage()->force = {9, 9};
    g.press(c.from);
    g.frames(1);
    // The press frame already aims, with the pointer still at the press point.
    EXPECT_FLOAT_EQ(g.manage()->force.x, 0);
    EXPECT_FLOAT_EQ(g.manage()->force.y, 0);
    g.move(c.to);
    g.frames(1);
    EXPECT_NEAR(g.manage()->force.x, c.force.x, 1e-5);
    EXPECT_NEAR(g.manage()->force.y, c.force.y, 1e-5);
    EXPECT_EQ(s.force, g.manage()->force);
    EXPECT_FLOAT_EQ(s.endPoint.x, c.to.x);
    EXPECT_FLOAT_EQ(s.endPoint.z, 15);
  }
}

// The limit belongs to the bar: a press at y = -3.4 is refused and one at -3.39 aims. The z of
// startPoint tells the two apart, 0 for a refused press and 15 once aiming has begun.
TEST_F(PlayerTest, PressesOnTheBarOrOnAControlDoNotAim) {
  DragNShoot& s = *shooter();
  Manage& m = *manage();
  press({1, -3.4f});
  frames(1);
  EXPECT_FALSE(s.Click);
  EXPECT_FALSE(m.Drag);
  EXPECT_FLOAT_EQ(s.startPoint.y, -3.4f) << "the press point is taken in every case";
  EXPECT_FLOAT_EQ(s.startPoint.z, 0);
  release({1, -3.4f});
  // playedDuring also runs the frame that handles the release, so the arrow check after it is
  // meaningful.
  EXPECT_TRUE(playedDuring(1).empty());
  EXPECT_TRUE(named("Arrow").empty());

  // A control under the finger takes the press.
  engine::Object& button = w.create("TestButton");
  // Well above the bar, so only the control can be what refuses this press.
  button.setPosition({2, 2, 0});
  button.add<engine::Button>().size = {1, 1};
  press({2, 2});
  frames(1);
  EXPECT_TRUE(w.ui().anySelected());
  EXPECT_FALSE(s.Click);
  EXPECT_FALSE(m.Drag);
  release({2, 2});
  frames(1);
  EXPECT_TRUE(named("Arrow").empty());

  // Just above the bar, away from the control: aims.
  press({1, -3.39f});
  frames(1);
  EXPECT_FALSE(w.ui().anySelected());
  EXPECT_TRUE(s.Click);
  EXPECT_TRUE(s.RunBow);
  EXPECT_TRUE(m.Drag);
  EXPECT_FLOAT_EQ(s.startPoint.z, 15);
}

TEST_F(PlayerTest, AimShootAndPutTheBowAway) {
  DragNShoot& s = *shooter();
  Manage& m = *manage();
  press({0, 0});
  frames(1);
  EXPECT_EQ(playerPose(), 0) << "the pose follows one frame after the press";
  move({-1, -2});
  frames(1);
  EXPECT_EQ(playerPose(), 1);
  EXPECT_EQ(bowPose(), 0);
  EXPECT_TRUE(bowArt()->activeSelf());
  engine::LineRenderer& line = *w.find("BowController")->get<engine::LineRenderer>();
  ASSERT_EQ(line.positionCount(), 2);
  EXPECT_EQ(line.points[0], (engine::Vec3{0, 0, 15}));
  EXPECT_EQ(line.points[1], (engine::Vec3{-1, -2, 15}));
  // Kept before the release, to show that the shot uses the last aiming frame's values.
  const Vec2 aimed = m.force;
  const float angle = m.AngleZ;

  release({-1, -2});
  frames(1);
  auto arrows = named("Arrow");
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_FLOAT_EQ(arrows[0]->angle(), angle);
  EXPECT_EQ(m.force, aimed) << "the release does not change the force";
  EXPECT_FALSE(m.Drag);
  EXPECT_FALSE(s.Click);
  EXPECT_TRUE(s.RunBow);
  EXPECT_EQ(bowPose(), 1);
  EXPECT_EQ(lineCount(), 0);

  // Released pose until the bow is put away 0.4 s (24 frames) after the shot.
  frames(23);
  EXPECT_TRUE(s.RunBow);
  EXPECT_EQ(playerPose(), 1);
  EXPECT_EQ(bowPose(), 1);
  frames(1);
  EXPECT_FALSE(s.RunBow);
  EXPECT_TRUE(bowArt()->activeSelf()) << "put away in the next frame";
  frames(1);
  EXPECT_FALSE(bowArt()->activeSelf());
  EXPECT_EQ(playerPose(), 0);
}

// The first shot happens in the first of the 10 frames, so its 24-frame rest ends 15 frames into
// the new aim. The bow must stay out, in its drawn pose 0, when that moment passes.
TEST_F(PlayerTest, ANewAimWithinTheBowsRestKeepsItOut) {
  DragNShoot& s = *shooter();
  press({0, 0});
  frames(1);
  release({0, 0});
  frames(10);
  press({0, 0});
  frames(20);  // the first shot's idel passes while aiming
  EXPECT_TRUE(s.RunBow);
  EXPECT_TRUE(bowArt()->activeSelf());
  EXPECT_EQ(bowPose(), 0);
}

TEST_F(PlayerTest, PressAndReleaseInOneFrameShootWithTheLastAimsForce) {
  Manage& m = *manage();
  press({0, 0});
  frames(1);
  move({-2, -2});
  frames(1);
  release({-2, -2});
  frames(1);
  ASSERT_EQ(m.force, (Vec2{2, 2}));
  // Longer than the bow's 24-frame rest, so the second shot starts from an idle bow.
  frames(30);
  press({3, 3});
  // Both events are queued before the next frame, so no aiming frame comes between them and the
  // force keeps its earlier (2, 2).
  release({3, 3});
  frames(1);
  EXPECT_EQ(named("Arrow").size(), 2u);
  EXPECT_EQ(m.force, (Vec2{2, 2}));
  frames(1);
  // named lists objects in creation order, so index 1 is the second shot.
  EXPECT_EQ(named("Arrow")[1]->get<Arrow>()->force, (Vec2{2, 2}));
}

struct HitCase {
  const char* tag;
  float dy;  // height of the arrow above "BowController"
  float lifeBefore, lifeAfter;
  // The pose is hitNumber + 2 while the player lives, and -1 when the hit kills.
  int hitNumber, pose;
};

// The rows sit on both sides of each zone limit: 0.13 and up costs 70 (90 from a boss), 0.12 down
// to -0.3 costs 50 (70), and -0.31 and below costs 35 (45). The last two rows show that life is
// not clamped, 30 - 70 = -40, and that exactly 0 is already death.
TEST(PlayerHits, DamageByZoneAndTag) {
  const HitCase cases[] = {
      {"EnemyArrow", 0.13f, 100, 30, 2, 4},   {"EnemyArrow", 0.5f, 100, 30, 2, 4},
      {"EnemyArrow", 0.12f, 100, 50, 0, 2},   {"EnemyArrow", -0.3f, 100, 50, 0, 2},
      {"EnemyArrow", -0.31f, 100, 65, 1, 3},  {"EnemyArrow", -0.9f, 100, 65, 1, 3},
      {"BossArrow", 0.13f, 100, 10, 2, 4},    {"BossArrow", 0, 100, 30, 0, 2},
      {"BossArrow", -0.5f, 100, 55, 1, 3},    {"EnemyArrow", 0.2f, 30, -40, 2, -1},
      {"BossArrow", 0, 70, 0, 0, -1},
  };
  for (const HitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " at " << c.dy << " from " << c.lifeBefore);
    Game g;
    g.startLevel();
    Manage& m = *g.manage();
    m.Life = c.lifeBefore;
    const float yp = g.w.find("BowController")->position().y;
    engine::Object& a = g.w.create("TestEnemyArrow");
    a.setTag(c.tag);
    a.setPosition({-6.8f, yp + c.dy, 0});
    // Life, HitNumber and the hit flag change within this call; the pose needs a frame.
    g.shooter()->onTrigger(a);
    EXPECT_FLOAT_EQ(m.Life, c.lifeAfter);
    EXPECT_EQ(g.shooter()->HitNumber, c.hitNumber);
    EXPECT_TRUE(m.hit);
    g.frames(1);
    EXPECT_EQ(g.playerPose(), c.pose) << "-1: the player is gone";
  }
}

TEST_F(PlayerTest, OtherTagsDoNoHarm) {
  Manage& m = *manage();
  for (const char* tag : {"Arrow", "Enemy", "Untagged", "Ground"}) shooter()->onTrigger(incoming(tag, playerY()));
  EXPECT_FLOAT_EQ(m.Life, 100);
  EXPECT_FALSE(m.hit);
  frames(1);
  EXPECT_FALSE(w.find("Player")->findChild("LifeBar")->activeSelf()) << "the bar is not shown";
}

TEST_F(PlayerTest, AHitCutsTheAimShortAndTheReleaseDoesNotShoot) {
  DragNShoot& s = *shooter();
  Manage& m = *manage();
  press({0, 0});
  frames(1);
  move({-1, -1});
  frames(1);
  ASSERT_EQ(lineCount(), 2);
  s.onTrigger(incoming("EnemyArrow", playerY()));
  frames(1);
  EXPECT_FALSE(s.Click);
  EXPECT_FALSE(s.RunBow);
  EXPECT_EQ(lineCount(), 0);
  EXPECT_EQ(playerPose(), 2);
  EXPECT_TRUE(m.Drag) << "still marked as aiming until the next shot";
  // Drag is still true here, so this shows that it alone does not let a release shoot.
  release({-1, -1});
  frames(1);
  EXPECT_TRUE(named("Arrow").empty());

  // The reaction lasts 0.5 s: 30 frames counted from the hit.
  frames(27);
  // Frame 29 after the hit: one for the hit's frame, one for the release, then 27.
  EXPECT_TRUE(m.hit);
  frames(1);
  EXPECT_FALSE(m.hit);
  frames(1);
  EXPECT_EQ(playerPose(), 0) << "bow out no more";
}

TEST_F(PlayerTest, HitsDuringTheReactionStillCountAndRestartIt) {
  Manage& m = *manage();
  shooter()->onTrigger(incoming("EnemyArrow", playerY() - 0.5f));  // legs: 65
  frames(20);
  shooter()->onTrigger(incoming("EnemyArrow", playerY()));  // body: 15
  EXPECT_FLOAT_EQ(m.Life, 15);
  // This is frame 49 after the first hit, whose own reaction would have ended at frame 30. The
  // flag still being set shows that the second hit restarted the count.
  frames(29);
  EXPECT_TRUE(m.hit);
  EXPECT_EQ(playerPose(), 2);
  frames(1);
  EXPECT_FALSE(m.hit);
}

// The bar has a 45-frame timer and a reaction lasts 30 frames. The second hit comes at frame 36,
// so its reaction runs to frame 66 and holds the bar up when the first timer ends at frame 45. The
// second timer then hides it at frame 81. The fill's x scale is life / 100.
TEST_F(PlayerTest, TheLifeBarShowsAfterAHitAndStaysWhileAReactionRuns) {
  Manage& m = *manage();
  engine::Object* bar = w.find("Player")->findChild("LifeBar");
  engine::Object* fill = w.find("Player")->findChild("Mylife");
  ASSERT_TRUE(bar && fill);
  EXPECT_FALSE(bar->activeSelf());
  shooter()->onTrigger(incoming("EnemyArrow", playerY() - 0.5f));
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_FLOAT_EQ(fill->localScale().x, 0.65f);
  frames(36);  // 0.6 s: a second hit, whose reaction runs past the first bar's 0.75 s
  shooter()->onTrigger(incoming("EnemyArrow", playerY() - 0.5f));
  EXPECT_FLOAT_EQ(fill->localScale().x, 0.30f);
  frames(9);  // 0.75 s after the first hit
  EXPECT_TRUE(m.hit);
  EXPECT_TRUE(bar->activeSelf());
  frames(35);  // 0.75 s after the second
  // Frame 80: the reaction is over, so only the second hit's timer still holds the bar up, for one
  // more frame.
  EXPECT_FALSE(m.hit);
  EXPECT_TRUE(bar->activeSelf());
  frames(1);
  EXPECT_FALSE(bar->activeSelf());

  // A life refill from the power-up bar shows the full bar.
  m.Life = 100;
  shooter()->ShowBarlife();
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_FLOAT_EQ(fill->localScale().x, 1);
}

// Everything up to the second arrow is checked before any frame runs, when the player is marked
// for removal but can still be found. The frames after that cover its disappearance and the
// delayed screen.
TEST_F(PlayerTest, DeathDropsTheBodyStoresAndShowsTheGameOverScreen) {
  Manage& m = *manage();
  engine::Object& again = w.create("AgainMenu");
  again.setActive(false);
  m.AgainMenu = again.ref();
  m.Coin = 17;
  m.Life = 30;
  // Read now, since the body must appear where the player stood.
  const engine::Vec3 at = w.find("BowController")->position();
  engine::Object& arrow = incoming("EnemyArrow", playerY() + 0.3f);
  shooter()->onTrigger(arrow);
  EXPECT_FLOAT_EQ(m.Life, -40) << "life is not clamped";
  EXPECT_TRUE(m.Lose);
  EXPECT_TRUE(arrow.removing());
  EXPECT_TRUE(w.find("Player")->removing());
  // The default of -1 tells a coin count that was never stored from a stored one.
  EXPECT_EQ(w.settings().getInt("Coin", -1), 17);
  auto bodies = named("DeadPlayer");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]->position(), at);
  EXPECT_FLOAT_EQ(bodies[0]->angle(), 0);
  EXPECT_EQ(bodies[0]->get<engine::Body>()->velocity(), (Vec2{-1, 3}));
  // A second arrow in the same step finds a player already gone.
  shooter()->onTrigger(incoming("EnemyArrow", playerY()));
  EXPECT_EQ(named("DeadPlayer").size(), 1u);

  frames(1);
  EXPECT_EQ(w.find("Player"), nullptr);
  EXPECT_EQ(w.find("BowController"), nullptr);
  press({0, 0});
  frames(1);
  release({0, 0});
  frames(1);
  EXPECT_TRUE(named("Arrow").empty()) << "no input after death";
  // With the three single frames before it this makes 179 since the death; the screen appears on
  // frame 180, 3 s after it.
  frames(176);
  EXPECT_FALSE(again.activeSelf());
  frames(1);
  EXPECT_TRUE(again.activeSelf());
}

TEST_F(PlayerTest, AWonLevelStopsTheAimAndIgnoresInput) {
  DragNShoot& s = *shooter();
  Manage& m = *manage();
  press({0, 0});
  // Two frames, because the pose follows the press by one.
  frames(2);
  ASSERT_EQ(playerPose(), 1);
  m.Win = true;
  frames(1);
  EXPECT_FALSE(s.Click);
  EXPECT_FALSE(s.RunBow);
  EXPECT_EQ(lineCount(), 0);
  EXPECT_EQ(playerPose(), 0);
  EXPECT_TRUE(m.Drag) << "left as it was";
  move({-2, -2});
  release({-2, -2});
  frames(1);
  // A new press, not just the release of the old aim, must be ignored too.
  press({1, 1});
  frames(2);
  EXPECT_TRUE(named("Arrow").empty());
  EXPECT_FALSE(s.Click);
  EXPECT_EQ(playerPose(), 0);
}

// The marker is switched by the player's frame update, not by setting the flag, so each change of
// Three needs a frame before it shows.
TEST_F(PlayerTest, TheThreeShotMarkerFollowsTheArmedShot) {
  engine::Object* marker = w.find("Player")->findChild("ThreeShotSprite");
  ASSERT_NE(marker, nullptr);
  frames(1);
  EXPECT_FALSE(marker->activeSelf());
  manage()->Three = true;
  frames(1);
  EXPECT_TRUE(marker->activeSelf());
  manage()->Three = false;
  frames(1);
  EXPECT_FALSE(marker->activeSelf());
}

}  // namespace
