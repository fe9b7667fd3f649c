// Physics: pose sync both ways, contacts dispatched after the step, triggers, filtering, scaled
// and disabled colliders, and no tunnelling by the fastest arrow.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/world.h"

using namespace engine;

namespace {

constexpr double kDt = 1.0 / 60.0;

// Each test declares its Hits before its World, so the log is destroyed after the world and the
// raw pointers held by the recorders stay valid to the end.
struct Hits {
  std::vector<std::string> events;  // "self>other:kind"
};

// Writes one line per hook into the shared log, then optionally removes its own object, the other
// one, or both from inside the hook. Several recorders can write to one log, so the entries also
// keep the order in which the hooks ran.
class Recorder : public Component {
  QV_COMPONENT(Recorder)
 public:
  Recorder(Hits* h, bool removeSelf = false, bool removeOther = false)
      : hits(h), removeSelf(removeSelf), removeOther(removeOther) {}
  Hits* hits;
  bool removeSelf, removeOther;
  void onCollision(Object& o) override { note(o, "collision"); }
  void onTrigger(Object& o) override { note(o, "trigger"); }
  void note(Object& o, const char* kind) {
    // Logged before the removals below, so a hook that removes an object still leaves its entry,
    // with both names copied into the string.
    hits->events.push_back(object().name() + ">" + o.name() + ":" + kind);
    if (removeSelf) object().remove();
    if (removeOther) o.remove();
  }
};

// A collider without a Body component, so gravity does not move it.
Object& wall(World& w, const char* name, Vec2 at, Vec2 size, bool trigger = false) {
  Object& o = w.create(name);
  o.setPosition({at.x, at.y, 0});
  Collider& c = o.add<Collider>();
  c.setSize(size);
  c.setTrigger(trigger);
  c.rebuild();
  return o;
}

// With the defaults, two arrows exclude each other: 0xFFFD is every bit except 0x2, so 0x2 &
// 0xFFFD is 0. Colliders whose category has another bit within the mask are still accepted.
Object& arrow(World& w, const char* name, Vec2 at, Vec2 velocity, std::uint16_t cat = 0x2,
              std::uint16_t mask = 0xFFFD) {
  Object& o = w.create(name);
  o.setPosition({at.x, at.y, 0});
  // atan2 gives radians and setAngle takes degrees: velocity {-5, 0} becomes 180. A zero velocity
  // gives angle 0, which tests with a resting arrow rely on.
  o.setAngle(std::atan2(velocity.y, velocity.x) / kDegToRad);
  Body& b = o.add<Body>();
  Collider& c = o.add<Collider>();
  c.setShape(Collider::Shape::Capsule);
  c.setSize({0.9f, 0.12f});
  c.setCategory(cat);
  c.setMask(mask);
  c.rebuild();
  b.setVelocity(velocity);
  return o;
}

}  // namespace

TEST(Physics, DynamicBodiesFallAndWriteTheirPoseBack) {
  World w;
  Object& o = w.create("ball");
  o.setPosition({0, 5, 2});
  o.add<Body>();
  o.add<Collider>().setShape(Collider::Shape::Circle);
  for (int i = 0; i < 60; ++i) w.frame(kDt);
  // About g t^2 / 2 = 4.9 after one second.
  EXPECT_NEAR(o.position().y, 5 - 4.9, 0.1);
  EXPECT_FLOAT_EQ(o.position().z, 2);
  EXPECT_NEAR(o.get<Body>()->velocity().y, -9.81, 0.1);
}

TEST(Physics, TimeScaleZeroStepsNothing) {
  World w;
  Object& o = w.create("ball");
  o.add<Body>();
  o.add<Collider>();
  w.time().setTimeScale(0);
  for (int i = 0; i < 30; ++i) w.frame(kDt);
  EXPECT_FLOAT_EQ(o.position().y, 0);
}

// The pose is changed after the body was added but before the first frame. If the body's earlier
// pose won, the write-back would return the object to the origin at angle 0. Gravity is off and
// the velocity zero, so only the sync can move it.
TEST(Physics, AScriptTurningAFreshBodyIsFollowed) {
  World w;
  Object& o = arrow(w, "a", {0, 0}, {0, 0});
  o.get<Body>()->setGravityScale(0);
  o.setAngle(45);  // as a spawner sets a fresh arrow's angle
  o.setPosition({1, 1, 0});
  w.frame(kDt);
  EXPECT_NEAR(o.position().x, 1, 1e-4);
  EXPECT_NEAR(o.angle(), 45, 1e-3);
}

TEST(Physics, ContactsReachBothSidesAfterTheStepAndHandlersMayRemove) {
  Hits hits;
  World w;
  Object& target = wall(w, "target", {3, 0}, {0.5f, 2});
  target.add<Recorder>(&hits, false, true);  // removes the arrow that hits it
  Object& a = arrow(w, "arrow", {0, 0}, {20, 0});
  a.get<Body>()->setGravityScale(0);
  a.add<Recorder>(&hits);
  // The hook removes the arrow, after which `a` must not be used. The reference turns false
  // instead, and that also ends the loop below.
  ObjectRef ar = a.ref();
  for (int i = 0; i < 20 && ar; ++i) w.frame(kDt);
  ASSERT_FALSE(hits.events.empty());
  EXPECT_EQ(hits.events[0], "target>arrow:collision");
  EXPECT_FALSE(ar);  // went at the end of its frame, without a crash
  EXPECT_EQ(hits.events.size(), 1u);  // the removed arrow hears nothing more
}

// Only the balloon has a recorder, so one overlap gives one entry. At 10 units/s for half a second
// the arrow reaches about x 5, well past the balloon's far edge at 2.3.
TEST(Physics, TriggersReportOverlapsAndDoNotStopBodies) {
  Hits hits;
  World w;
  wall(w, "balloon", {2, 0}, {0.6f, 0.6f}, true).add<Recorder>(&hits);
  Object& a = arrow(w, "arrow", {0, 0}, {10, 0});
  a.get<Body>()->setGravityScale(0);
  for (int i = 0; i < 30; ++i) w.frame(kDt);
  ASSERT_EQ(hits.events.size(), 1u);  // one report for the pair, however the capsule lands
  EXPECT_EQ(hits.events[0], "balloon>arrow:trigger");
  EXPECT_GT(a.position().x, 4);
}

// One frame moves the arrow 0.4, 0.57 and 1 unit at these speeds, against a wall 0.15 thick. The
// position is checked as well as the contact, because a hit could be reported and the arrow still
// end up behind the wall.
TEST(Physics, TheFastestArrowDoesNotTunnelThroughAThinTarget) {
  for (float speed : {24.0f, 34.0f, 60.0f}) {
    Hits hits;
    World w;
    wall(w, "thin", {4, 0}, {0.15f, 1.0f}).add<Recorder>(&hits);
    Object& a = arrow(w, "arrow", {0, 0}, {speed, 0});
    a.get<Body>()->setGravityScale(0);
    for (int i = 0; i < 30; ++i) w.frame(kDt);
    EXPECT_EQ(hits.events.size(), 1u) << "speed " << speed;
    EXPECT_LT(a.position().x, 4) << "speed " << speed;
  }
}

// The tips start 1.1 apart and close at 10 units/s, so they would meet after about 7 frames.
// Passing x 2 shows that the first arrow went on through the other's path and was not merely
// unreported.
TEST(Physics, FilteredArrowsNeverTouchEachOther) {
  Hits hits;
  World w;
  Object& a = arrow(w, "a", {0, 0}, {5, 0});
  Object& b = arrow(w, "b", {2, 0}, {-5, 0});
  a.get<Body>()->setGravityScale(0);
  b.get<Body>()->setGravityScale(0);
  a.add<Recorder>(&hits);
  b.add<Recorder>(&hits);
  for (int i = 0; i < 40; ++i) w.frame(kDt);
  EXPECT_TRUE(hits.events.empty());
  EXPECT_GT(a.position().x, 2);
}

// Kinematic keeps gravity from pulling the arrow off, and the disabled collider keeps it from
// pushing against the platform it overlaps. Its pose must then come from the parent alone: the
// last i is 29, so y ends at 1.45.
TEST(Physics, AStuckArrowFollowsItsMovingParent) {
  World w;
  Object& platform = wall(w, "platform", {0, 0}, {1, 1});
  Object& a = arrow(w, "a", {0.8f, 0}, {0, 0});
  a.get<Body>()->setType(BodyType::Kinematic);
  a.get<Collider>()->setEnabled(false);
  a.setParent(&platform);
  for (int i = 0; i < 30; ++i) {
    platform.setPosition({0, i * 0.05f, 0});
    w.frame(kDt);
  }
  EXPECT_NEAR(a.position().y, 29 * 0.05f, 1e-4);
  EXPECT_NEAR(a.position().x, 0.8f, 1e-4);
}

TEST(Physics, ScaledFromZeroAColliderGetsItsShapeWhenItGrows) {
  Hits hits;
  World w;
  Object& plat = wall(w, "platform", {2, 0}, {1, 1});
  // A box without area is not a valid Box2D polygon, so at scale zero the collider has to go
  // without a shape and build one once the scale grows.
  plat.setLocalScale({0, 0, 0});
  plat.add<Recorder>(&hits);
  w.frame(kDt);
  Object& first = arrow(w, "early", {0, 0}, {10, 0});
  first.get<Body>()->setGravityScale(0);
  for (int i = 0; i < 30; ++i) w.frame(kDt);
  EXPECT_TRUE(hits.events.empty());  // passed through a platform of size zero
  // The platform now spans x 1.7 to 2.3. The early arrow is already near x 5, so the single hit
  // can only come from the late one.
  plat.setLocalScale({0.6f, 0.6f, 1});
  Object& second = arrow(w, "late", {0, 0}, {10, 0});
  second.get<Body>()->setGravityScale(0);
  for (int i = 0; i < 30; ++i) w.frame(kDt);
  ASSERT_EQ(hits.events.size(), 1u);
  EXPECT_EQ(hits.events[0], "platform>late:collision");
}

TEST(Physics, DisabledCollidersAndHiddenObjectsReportNothing) {
  Hits hits;
  World w;
  Object& off = wall(w, "off", {2, 0}, {0.5f, 2});
  off.get<Collider>()->setEnabled(false);
  off.add<Recorder>(&hits);
  Object& hidden = wall(w, "hidden", {4, 0}, {0.5f, 2});
  hidden.setActive(false);
  hidden.add<Recorder>(&hits);
  Object& a = arrow(w, "a", {0, 0}, {10, 0});
  a.get<Body>()->setGravityScale(0);
  for (int i = 0; i < 60; ++i) w.frame(kDt);
  EXPECT_TRUE(hits.events.empty());
  EXPECT_GT(a.position().x, 5);
}

// The ray crosses the trigger first, at x 0.9, and must skip it. Box2D does not report fixtures
// along a ray in order of distance, so the far wall checks that the nearest solid is chosen. The
// near wall's face is at 2 - 0.1 = 1.9.
TEST(Physics, RayCastsFindTheFirstSolidCollider) {
  World w;
  wall(w, "trigger", {1, 0}, {0.2f, 2}, true);
  wall(w, "near", {2, 0}, {0.2f, 2});
  wall(w, "far", {3, 0}, {0.2f, 2});
  w.frame(kDt);
  RayHit hit = w.physics().rayCast({0, 0}, {5, 0});
  ASSERT_NE(hit.object, nullptr);
  EXPECT_EQ(hit.object->name(), "near");
  EXPECT_NEAR(hit.point.x, 1.9f, 1e-3);
}

// No rebuild() is called here: the setters alone must be enough. The ground's top is at y 0 and it
// spans x -10 to 10, so the crate, half a unit high, comes to rest with its centre at 0.25.
TEST(Physics, SettingsWrittenAfterAddingTakeEffectBeforeTheNextStep) {
  World w;
  Object& ground = w.create("ground");  // built outside a template: its hooks ran at once
  Collider& g = ground.add<Collider>();
  g.setSize({20, 1});  // written after the shape was first built
  ground.setPosition({0, -0.5f, 0});
  Object& crate = w.create("crate");
  crate.setPosition({5, 10, 0});
  Body& b = crate.add<Body>();
  crate.add<Collider>().setSize({0.5f, 0.5f});
  b.setGravityScale(2);
  for (int i = 0; i < 30; ++i) w.frame(kDt);
  EXPECT_NEAR(b.velocity().y, -9.81 * 2 * 0.5, 0.3);  // doubled gravity, still falling at 0.5 s
  for (int i = 0; i < 150; ++i) w.frame(kDt);
  EXPECT_NEAR(crate.position().y, 0.25f, 0.05f);  // rests on the full-width ground at x 5
}

TEST(Physics, SettingsChangedLongAfterTheBuildAreNoticedBeforeTheNextStep) {
  World w;
  Object& ground = w.create("ground");
  Collider& g = ground.add<Collider>();
  g.setSize({20, 1});
  ground.setPosition({0, -0.5f, 0});
  Object& crate = w.create("crate");
  crate.setPosition({5, 1, 0});
  Body& b = crate.add<Body>();
  crate.add<Collider>().setSize({0.5f, 0.5f});
  for (int i = 0; i < 120; ++i) w.frame(kDt);
  ASSERT_NEAR(crate.position().y, 0.25f, 0.05f);  // resting: nothing has changed for many steps
  // The ground now spans x -1 to 1. The crate has been resting long enough for Box2D to put it to
  // sleep, so the change must also set it moving again.
  g.setSize({2, 1});  // the ground no longer reaches x 5
  for (int i = 0; i < 30; ++i) w.frame(kDt);
  EXPECT_LT(crate.position().y, -0.5f);
  b.setGravityScale(0);  // falls on at the speed it has, no faster
  // This frame lets the new gravity scale take effect before the reference speed is read.
  w.frame(kDt);
  const float v = b.velocity().y;
  for (int i = 0; i < 10; ++i) w.frame(kDt);
  EXPECT_FLOAT_EQ(b.velocity().y, v);
}

// Removal waits for the end of the frame, so the archer still exists when the arrow's hook
// receives it. Removing oneself therefore does not silence the partner, whereas removing the other
// does. Swapping the creation order varies which side may be listed first.
TEST(Physics, BothSidesHearAContactEvenWhenTheFirstRemovesItself) {
  // An archer killed by an arrow removes itself in its hook; the arrow must still hear the hit
  // (to stick, bleed and sound), whichever side Box2D lists first.
  for (bool targetFirst : {true, false}) {
    Hits hits;
    World w;
    auto makeTarget = [&] {
      Object& t = wall(w, "archer", {3, 0}, {0.5f, 2});
      t.add<Recorder>(&hits, /*removeSelf=*/true);
    };
    auto makeArrow = [&] {
      Object& a = arrow(w, "arrow", {0, 0}, {20, 0});
      a.get<Body>()->setGravityScale(0);
      a.add<Recorder>(&hits);
    };
    if (targetFirst) {
      makeTarget();
      makeArrow();
    } else {
      makeArrow();
      makeTarget();
    }
    for (int i = 0; i < 20; ++i) w.frame(kDt);
    // Either side may hear first, so the entries are sorted before comparing: "archer" comes
    // before "arrow".
    std::sort(hits.events.begin(), hits.events.end());
    EXPECT_EQ(hits.events, (std::vector<std::string>{"archer>arrow:collision", "arrow>archer:collision"}))
        << "target first: " << targetFirst;
  }
}
