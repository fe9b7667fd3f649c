// The bow: its angle from the drag, the preview dots' positions and spacing, and when the
// preview shows, hides or freezes.
#include <gtest/gtest.h>

#include <cmath>

#include "player/fixture.h"

using quiver_test::Game;
using quiver_test::GameFixture;
using engine::Vec2;

namespace {

class BowTest : public GameFixture {
 protected:
  void SetUp() override {
    startLevel();
    ASSERT_NE(bow(), nullptr);
  }
  engine::Object& dots() const { return *bow()->Parent; }
  Vec2 dot(int i) const { return bow()->points[static_cast<std::size_t>(i)]->position().xy(); }
  Vec2 shotPoint() const { return bow()->shotPoint->position().xy(); }
  engine::Object& hitBy(float dy) {
    engine::Object& a = w.create("TestEnemyArrow");
    a.setTag("EnemyArrow");
    a.setPosition({-6.8f, w.find("BowController")->position().y + dy, 0});
    shooter()->onTrigger(a);
    return a;
  }
};

TEST_F(BowTest, TheDotsAreSpawnedUnderPointTargetAndHiddenUntilAnAim) {
  Bow& b = *bow();
  EXPECT_GE(b.numberOfPoints, 8);
  ASSERT_EQ(b.points.size(), static_cast<std::size_t>(b.numberOfPoints));
  EXPECT_EQ(dots().name(), "Point-Target");
  for (auto& p : b.points) {
    ASSERT_TRUE(p);
    EXPECT_EQ(p->parent(), &dots());
  }
  EXPECT_FALSE(dots().activeSelf());
  press({0, 0});
  frames(1);
  EXPECT_TRUE(dots().activeSelf()) << "shown in the press frame";
  release({0, 0});
  frames(1);
  EXPECT_FALSE(dots().activeSelf());
}

struct AngleCase {
  Vec2 finger;
  Vec2 direction;
  float angle;
};

TEST(BowAngle, FollowsTheDragFacingForward) {
  const AngleCase cases[] = {
      {{1, 3}, {3, 3}, 45},     {{-4, -3}, {3, -3}, 315}, {{6, 0}, {6, 0}, 0},
      {{3.5f, -3.5f}, {3.5f, -3.5f}, 315}, {{0, 0}, {3, 0}, 0},  {{4, 4}, {4, 4}, 45},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "finger " << c.finger.x << "," << c.finger.y);
    Game g;
    g.startLevel();
    g.press({0, 0});
    g.frames(1);
    g.move(c.finger);
    g.frames(1);
    Bow& b = *g.bow();
    EXPECT_NEAR(b.Direction.x, c.direction.x, 1e-5);
    EXPECT_NEAR(b.Direction.y, c.direction.y, 1e-5);
    EXPECT_NEAR(g.manage()->AngleZ, c.angle, 1e-3);
    EXPECT_GE(g.manage()->AngleZ, 0);
    EXPECT_LT(g.manage()->AngleZ, 360);
    // The bow's own x axis points along the aim.
    Vec2 facing = b.object().right();
    Vec2 d = c.direction.normalized();
    EXPECT_NEAR(facing.x, d.x, 1e-5);
    EXPECT_NEAR(facing.y, d.y, 1e-5);
  }
}

TEST_F(BowTest, EveryPressMovesTheAimOriginEvenARefusedOne) {
  press({2, -4});  // on the bar: the player does not aim
  frames(1);
  EXPECT_EQ(bow()->bowPosition, (Vec2{2, -4}));
  EXPECT_FALSE(manage()->Drag);
}

TEST_F(BowTest, WithNoHorizontalForceEveryDotSitsOnTheShotPoint) {
  press({0, 0});
  frames(1);
  move({0, 2});  // straight up: force (0, 2)
  // The dots are placed before the bow turns this frame, from where the shot point is now.
  const Vec2 p0 = shotPoint();
  frames(1);
  ASSERT_FLOAT_EQ(manage()->force.x, 0);
  for (int i = 0; i < bow()->numberOfPoints; ++i) {
    EXPECT_NEAR(dot(i).x, p0.x, 1e-5);
    EXPECT_NEAR(dot(i).y, p0.y, 1e-5);
  }
}

TEST_F(BowTest, DotsFollowTheFlightAtTheirSpacingUsingLastFramesAim) {
  DragNShoot& s = *shooter();
  s.minPower = {-20, -20};
  s.maxPower = {20, 20};
  press({0, 0});
  frames(1);
  move({-10, 0});  // force (10, 0): dots 0.01 s apart at 80 units per second
  const Vec2 p0 = shotPoint();
  frames(1);
  Bow& b = *bow();
  ASSERT_FLOAT_EQ(manage()->force.x, 10);
  EXPECT_NEAR(b.spaceBetweenPoints, 0.01f, 1e-7);
  EXPECT_NEAR(b.launchForce, 80, 1e-4);
  const float g = -9.81f;
  for (int i = 0; i < b.numberOfPoints; ++i) {
    float t = 0.01f * float(i);
    EXPECT_NEAR(dot(i).x, p0.x + 80 * t, 1e-4) << i;
    EXPECT_NEAR(dot(i).y, p0.y + g * t * t / 2, 1e-4) << i;
    EXPECT_FLOAT_EQ(b.points[static_cast<std::size_t>(i)]->position().z, 0);
  }

  // A turn of the finger shows in the dots one frame later.
  move({-10, 10});  // aim (3, 10), force (10, 10)
  Vec2 p1 = shotPoint();
  frames(1);
  EXPECT_NEAR(dot(5).y, p1.y + g * 0.05f * 0.05f / 2, 1e-4) << "still last frame's aim";
  p1 = shotPoint();
  frames(1);
  Vec2 d = Vec2{3, 10}.normalized();
  EXPECT_NEAR(dot(5).x, p1.x + d.x * 80 * 0.05f, 1e-4);
  EXPECT_NEAR(dot(5).y, p1.y + d.y * 80 * 0.05f + g * 0.05f * 0.05f / 2, 1e-4);
}

TEST_F(BowTest, AHitHidesThePreviewWhichComesBackAfterwardsAndAControlHidesIt) {
  press({0, 0});
  frames(1);
  move({2, 2});
  frames(1);
  ASSERT_TRUE(dots().activeSelf());
  hitBy(0);
  frames(1);
  EXPECT_FALSE(dots().activeSelf());
  move({4, 1});
  frames(29);
  EXPECT_FALSE(manage()->hit);
  EXPECT_TRUE(dots().activeSelf()) << "the aim cut short is still marked: the preview follows again";
  EXPECT_NEAR(manage()->AngleZ, std::atan2(1.0f, 4.0f) * engine::kRadToDeg, 1e-3);

  // A press on a control selects it: no preview even though the flag is still set.
  engine::Object& button = w.create("TestButton");
  button.setPosition({5, 4, 0});
  button.add<engine::Button>().size = {1, 1};
  press({5, 4});
  frames(1);
  ASSERT_TRUE(manage()->Drag);
  EXPECT_FALSE(dots().activeSelf());
  release({5, 4});
  frames(1);
  press({1, 1});  // elsewhere: the selection clears and the player aims afresh
  frames(1);
  EXPECT_TRUE(dots().activeSelf());
}

TEST_F(BowTest, AWonLevelFreezesThePreviewAndTheBow) {
  press({0, 0});
  frames(1);
  move({1, 3});
  frames(2);
  const float angle = manage()->AngleZ;
  const Vec2 d3 = dot(3);
  manage()->Win = true;
  move({5, -2});
  frames(3);
  EXPECT_TRUE(dots().activeSelf());
  EXPECT_FLOAT_EQ(manage()->AngleZ, angle);
  EXPECT_EQ(dot(3), d3);
  press({4, 4});
  frames(1);
  EXPECT_EQ(bow()->bowPosition, (Vec2{0, 0})) << "presses are not taken either";
}

}  // namespace
