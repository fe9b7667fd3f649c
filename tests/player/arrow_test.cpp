// The player's arrows at launch: speed from the force, the three-arrow spread, intense shooting,
// the launch sound, turning along the path, and the templates' parts.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "player/destroy_this.h"
#include "player/fixture.h"
#include "scenes/layers.h"

using quiver_test::count;
using quiver_test::GameFixture;
using engine::Vec2;

namespace {

// One sixtieth of a second of gravity, about -0.1635. It fits only while the physics steps 60
// times a second and the arrows fall at normal gravity.
constexpr float kStepGravity = -9.81f / 60.0f;  // what one physics step adds to v.y

// Each test begins in a started level, so manage() can be given the force and Sound that arrows
// pick up when they start.
class ArrowTest : public GameFixture {
 protected:
  void SetUp() override { startLevel(); }
  /// Spawns a copy as the manager does: placed, then turned before its start.
  engine::Object& fire(const char* name, float angle, Vec2 at = {0, 2}) {
    // Nothing is launched here: the shot happens in the next frame, which is why turning the arrow
    // after the spawn still steers it. Run frames(1) before reading a velocity.
    engine::Object& a = w.spawn(name, {at.x, at.y, 0}, 0);
    a.setAngle(angle);
    return a;
  }
  static Vec2 velocity(engine::Object& a) { return a.get<engine::Body>()->velocity(); }
  /// The launch velocity, with the one physics step of the start frame taken out.
  static Vec2 launch(engine::Object& a) {
    // Holds only right after the arrow's own start frame, since each later step adds another
    // -0.1635 and just one is taken out. A level shot reads v.y = -0.1635 and gives back 0.
    Vec2 v = velocity(a);
    return {v.x, v.y - kStepGravity};
  }
};

TEST_F(ArrowTest, LaunchSpeedFollowsTheShotForce) {
  struct Case {
    Vec2 force;
    float speed;
  };
  // Each speed is half of x + y plus a base that goes up in steps: 4 for the sums 0 and 1.9, 8 for
  // 2 and 6, 10 for 6.2 and 10. So {0.9, 1} gives 0.95 + 4 = 4.95, while {1, 1} gives 1 + 8 = 9.
  // {0.5, 1.5} also gives 9, as only the sum counts.
  const Case cases[] = {{{0, 0}, 4},   {{1, 1}, 9},       {{0.9f, 1}, 4.95f}, {{3, 3}, 11},
                        {{3.2f, 3}, 13.1f}, {{0.5f, 1.5f}, 9}, {{5, 5}, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "force " << c.force.x << "," << c.force.y);
    EXPECT_NEAR(Arrow::LaunchSpeed(c.force), c.speed, 1e-5);
    // Must be set before the arrow's first frame, in which the arrow takes its own copy.
    manage()->force = c.force;
    engine::Object& a = fire("Arrow", 30);
    frames(1);
    EXPECT_EQ(a.get<Arrow>()->force, c.force);
    Vec2 v = launch(a);
    EXPECT_NEAR(v.length(), c.speed, 1e-3);
    EXPECT_NEAR(std::atan2(v.y, v.x) * engine::kRadToDeg, 30, 1e-2);
  }
}

TEST_F(ArrowTest, LaunchSoundOnlyWithSoundOn) {
  fire("Arrow", 0);
  auto played = playedDuring(1);
  EXPECT_EQ(count(played, "Arrow-Audio"), 1);
  // The setting is inverted: 1 means sound off.
  manage()->Sound = 1;
  fire("Arrow", 0);
  fire("IntenseArrow", 0);
  played = playedDuring(1);
  EXPECT_EQ(count(played, "Arrow-Audio"), 0);
}

TEST_F(ArrowTest, ThreeArrowShotSpreadsTenDegreesEitherSideAtOneSpeed) {
  Manage& m = *manage();
  m.AngleZ = 20;
  m.force = {1, 1};
  m.Sound = 1;
  engine::Object& centre = fire("TripleArrow", 20);
  // Drops sounds recorded so far, so the next takePlayed() holds the launch frame alone.
  w.audio().takePlayed();
  frames(1);
  EXPECT_EQ(count(w.audio().takePlayed(), "Arrow-Audio"), 0) << "the centre arrow obeys the setting";
  Arrow& a = *centre.get<Arrow>();
  // Stops the test here if a side arrow was not made, before both are dereferenced below.
  ASSERT_TRUE(a.Output[0] && a.Output[1]);
  engine::Object& up = *a.Output[0];
  engine::Object& down = *a.Output[1];
  EXPECT_EQ(up.name(), "SideArrow");
  EXPECT_FLOAT_EQ(up.angle(), 30);
  EXPECT_FLOAT_EQ(down.angle(), 10);
  EXPECT_TRUE(up.get<ThreeArrow>()->Up);
  EXPECT_FALSE(down.get<ThreeArrow>()->Up);
  // The centre arrow hands its speed on: force {1, 1} gives 2 / 2 + 8 = 9.
  EXPECT_FLOAT_EQ(up.get<ThreeArrow>()->Force, 9);
  EXPECT_FLOAT_EQ(down.get<ThreeArrow>()->Force, 9);
  EXPECT_NEAR(std::atan2(launch(centre).y, launch(centre).x) * engine::kRadToDeg, 20, 1e-2);

  // The side arrows start a frame later, at the same speed, and sound whatever the setting.
  frames(1);
  EXPECT_EQ(count(w.audio().takePlayed(), "Arrow-Audio"), 2);
  for (auto [side, angle] : {std::pair{&up, 30.0f}, std::pair{&down, 10.0f}}) {
    // launch() is still right in this second frame, because the side arrows have had only one
    // physics step.
    Vec2 v = launch(*side);
    EXPECT_NEAR(v.length(), 9, 1e-3);
    EXPECT_NEAR(std::atan2(v.y, v.x) * engine::kRadToDeg, angle, 1e-2);
  }
  EXPECT_EQ(named("SideArrow").size(), 2u);
}

TEST_F(ArrowTest, IntenseArrowsFlyAlongTheWorldAxisThenFall) {
  std::vector<engine::Object*> arrows;
  for (int i = 0; i < 40; ++i) arrows.push_back(&w.spawn("IntenseArrow", {0, 2, 0}, 0));
  frames(1);
  // Both start outside the possible 2 to 24, so the first arrow replaces them.
  float lo = 100, hi = 0;
  for (engine::Object* a : arrows) {
    Arrow& c = *a->get<Arrow>();
    EXPECT_GE(c.force.x, 1);
    EXPECT_LE(c.force.x, 12);
    EXPECT_GE(c.force.y, 1);
    EXPECT_LE(c.force.y, 12);
    Vec2 v = launch(*a);
    EXPECT_NEAR(v.y, 0, 1e-4);
    // Intense arrows skip the stepped speed: the two random parts, 1 to 12 each, are simply added,
    // which gives the 2 to 24 checked below.
    EXPECT_NEAR(v.x, c.force.x + c.force.y, 1e-4);
    lo = std::min(lo, v.x);
    hi = std::max(hi, v.x);
  }
  EXPECT_GE(lo, 2);
  EXPECT_LE(hi, 24);
  EXPECT_LT(lo, hi) << "drawn at random";
  // Half a second more of falling brings v.y to about -5.1, so an arrow with v.x = 10 points about
  // 27 degrees down.
  frames(30);
  for (engine::Object* a : arrows) {
    EXPECT_LT(velocity(*a).y, 0);
    EXPECT_LT(a->angle(), 0) << "turned along its path, nose down";
    Vec2 v = velocity(*a);
    EXPECT_NEAR(a->angle(), std::atan2(v.y, v.x) * engine::kRadToDeg, 1e-3);
  }
}

TEST_F(ArrowTest, BothFlagsSetMeansNoLaunchAndNoSound) {
  engine::Object& a = w.spawn("IntenseArrow", {0, 2, 0}, 0);
  // The template already sets IntenseShooting, so this makes both flags true before the arrow
  // starts.
  a.get<Arrow>()->ThreeArrows = true;
  auto played = playedDuring(1);
  EXPECT_EQ(count(played, "Arrow-Audio"), 0);
  // Zero here means that gravity alone has moved the arrow.
  EXPECT_EQ(launch(a), (Vec2{0, 0}));
  EXPECT_TRUE(named("SideArrow").empty());
  EXPECT_EQ(a.get<Arrow>()->force, (Vec2{0, 0}));
}

TEST_F(ArrowTest, TheHitSoundIsOneOfThreeDrawnPerArrow) {
  std::set<std::string> seen;
  // With three equally likely sounds, 30 arrows miss one of them only about once in 60,000 runs.
  for (int i = 0; i < 30; ++i) {
    engine::Object& a = fire("Arrow", 0);
    frames(1);
    ASSERT_TRUE(a.get<Arrow>()->HitAudio);
    seen.insert(a.get<Arrow>()->HitAudio->object().name());
    EXPECT_EQ(a.get<Arrow>()->RockAudio->object().name(), "Rock-Audio");
    EXPECT_EQ(a.get<Arrow>()->ArrowAudio->object().name(), "Arrow-Audio");
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Hit-Audio-2", "Hit-Audio-3", "Hit-Audio-4"}));
}

TEST_F(ArrowTest, TemplatesCarryTheirPartsAndFlags) {
  struct Case {
    const char* name;
    bool three, intense;
  };
  for (const Case& c : {Case{"Arrow", false, false}, Case{"IntenseArrow", false, true},
                        Case{"TripleArrow", true, false}, Case{"SideArrow", false, false}}) {
    SCOPED_TRACE(c.name);
    engine::Object& a = w.spawn(c.name, {0, 0, 0}, 0);
    EXPECT_EQ(a.tag(), "Arrow");
    ASSERT_NE(a.get<engine::Body>(), nullptr);
    EXPECT_EQ(a.get<engine::Body>()->type(), engine::BodyType::Dynamic);
    engine::Collider* col = a.get<engine::Collider>();
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->shape(), engine::Collider::Shape::Capsule);
    EXPECT_FALSE(col->trigger());
    EXPECT_EQ(col->category(), layers::kPlayerArrow);
    EXPECT_EQ(col->mask() & layers::kPlayerArrow, 0) << "arrows never touch each other";
    EXPECT_NE(a.get<engine::Trail>(), nullptr);
    ASSERT_NE(a.findChild("BloodPoint"), nullptr);
    EXPECT_GT(a.findChild("BloodPoint")->localPosition().x, 0.3f) << "at the tip";
    EXPECT_GT(a.get<DestroyThis>()->Timer, 5);
    // SideArrow has a ThreeArrow component in place of Arrow, so it takes the else branch.
    if (Arrow* arrow = a.get<Arrow>()) {
      EXPECT_EQ(arrow->ThreeArrows, c.three);
      EXPECT_EQ(arrow->IntenseShooting, c.intense);
      EXPECT_EQ(arrow->AnotherOne, w.findTemplate("SideArrow"));
      EXPECT_EQ(arrow->BloodParticle, w.findTemplate("BloodParticle"));
      EXPECT_FLOAT_EQ(arrow->power, 10);
      EXPECT_EQ(arrow->Output.size(), 2u);
    } else {
      ASSERT_NE(a.get<ThreeArrow>(), nullptr);
    }
    a.remove();
    frames(1);
  }
}

TEST_F(ArrowTest, EveryArrowGoesTenSecondsAfterItsStart) {
  // References that turn false once the object is gone, so they can be tested after the removal.
  engine::ObjectRef a = fire("Arrow", 80).ref();
  engine::ObjectRef blood = w.spawn("BloodParticle", {0, 0, 0}, 0).ref();
  frames(1);  // starts
  frames(59);
  EXPECT_TRUE(blood);
  frames(1);
  EXPECT_FALSE(blood) << "the blood effect goes after a second";
  // Frame 600 in all: the start frame plus 599, one short of ten seconds. The next frame completes
  // them.
  frames(539);
  EXPECT_TRUE(a);
  frames(1);
  EXPECT_FALSE(a);
}

}  // namespace
