// Bodies and their objects: fixed steps, write-back, following the object, shapes and scale,
// liveness, ray casts and teardown.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "physics/physics_fixture.h"

using namespace physics_test;

namespace {

/// Fixed steps counted through gravity: each step adds -9.81/60 to a free body's velocity.
int stepsSeen(const Body& b) {
  return static_cast<int>(std::lround(-b.velocity().y / (9.81 / 60.0)));
}

}  // namespace

TEST(Steps, FixedStepsFollowGameTime) {
  struct Case {
    const char* what;
    double dt;
    float timeScale;
    int frames;
    int steps;
  };
  const Case cases[] = {
      {"one step per frame at 60 Hz", 1.0 / 60.0, 1, 10, 10},
      // The frame loop's dt is a float, not exactly 1/60: still exactly one step per frame.
      {"float 1/60 for ten seconds", static_cast<float>(1.0 / 60.0), 1, 600, 600},
      {"every other frame at 120 Hz", 1.0 / 120.0, 1, 10, 5},
      {"two per frame at 30 Hz", 1.0 / 30.0, 1, 5, 10},
      {"none while time is frozen", 1.0 / 60.0, 0, 10, 0},
      {"half speed", 1.0 / 60.0, 0.5f, 10, 5},
      {"a very slow time scale still gets there", 1.0 / 60.0, 3e-5f, 40000, 1},
      {"a long stall is capped", 2.0, 1, 1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Object& o = ball(w, "ball", {0, 100});
    w.time().setTimeScale(c.timeScale);
    for (int i = 0; i < c.frames; ++i) w.frame(c.dt);
    EXPECT_EQ(stepsSeen(*o.get<Body>()), c.steps);
  }
}

TEST(Body, FallsUnderGravityAndWritesItsPoseBack) {
  World w;
  Object& o = ball(w, "ball", {1, 5});
  o.setLocalPosition({1, 5, 3});  // z is the layer: the physics keeps it
  Body& b = *o.get<Body>();
  b.setAngularVelocity(90);
  frames(w, 60);
  // One second of semi-implicit Euler at 60 Hz: y = 5 - g (1 + 1/60) / 2.
  EXPECT_NEAR(o.position().y, 5 - 9.81f * (1 + 1 / 60.0f) / 2, 1e-3f);
  EXPECT_FLOAT_EQ(o.position().x, 1);
  EXPECT_FLOAT_EQ(o.position().z, 3);
  EXPECT_NEAR(b.velocity().y, -9.81f, 1e-3f);
  EXPECT_NEAR(o.angle(), 90, 0.01f);
  EXPECT_NEAR(b.angularVelocity(), 90, 1e-3f);
  EXPECT_NEAR(b.mass(), kPi * 0.25f * 0.25f, 1e-4f);  // density 1 times the disc's area
}

TEST(Body, SettingsBeforeAndAfterCreationTakeEffect) {
  World w;
  w.addTemplate({"Rock", [](Object& root) {
                   auto& b = root.add<Body>();
                   b.setGravityScale(0);
                   b.setVelocity({2, 0});  // before the body exists
                   root.add<Collider>();
                 }});
  Object& o = w.spawn("Rock", {0, 0, 0});
  EXPECT_EQ(o.get<Body>()->velocity(), Vec2(2, 0));
  frames(w, 30);
  EXPECT_NEAR(o.position().x, 1, 1e-4f);
  EXPECT_NEAR(o.position().y, 0, 1e-6f);
  Body& b = *o.get<Body>();
  b.setType(BodyType::Static);
  frames(w, 10);
  EXPECT_NEAR(o.position().x, 1, 1e-4f);
  EXPECT_EQ(b.velocity(), Vec2(0, 0));
  b.setType(BodyType::Kinematic);
  b.setVelocity({0, -3});  // a kinematic body with a velocity moves and writes back too
  frames(w, 20);
  EXPECT_NEAR(o.position().y, -1, 1e-4f);
  // Settings changed in flight take effect at the next step.
  b.setType(BodyType::Dynamic);
  b.setVelocity({0, 0});
  b.setGravityScale(2);
  frames(w, 30);
  EXPECT_NEAR(b.velocity().y, -9.81f, 1e-3f);  // 2 g for half a second
  b.setLinearDamping(1e6f);  // as good as stopped
  frames(w, 1);
  EXPECT_NEAR(b.velocity().y, 0, 1e-3f);
}

TEST(Body, AScriptTurningOrMovingADynamicBodyTeleportsIt) {
  World w;
  w.addTemplate({"Arrow", [](Object& root) {
                   root.add<Body>().setGravityScale(0);
                   auto& c = root.add<Collider>();
                   c.setShape(Collider::Shape::Capsule);
                   c.setSize({0.9f, 0.12f});
                 }});
  // A spawner turns the fresh copy right after spawning, as the bow does.
  Object& a = w.spawn("Arrow", {0, 0, 0}, 0);
  a.setAngle(30);
  a.get<Body>()->setVelocity({5, 0});
  frames(w, 6);
  EXPECT_NEAR(a.angle(), 30, 1e-4f);  // not reset to the spawn angle by the write-back
  // A capsule, one rounded shape for the physics, weighs density times its true area.
  EXPECT_NEAR(a.get<Body>()->mass(), (0.9f - 0.12f) * 0.12f + kPi * 0.12f * 0.12f / 4, 1e-5f);
  EXPECT_NEAR(a.position().x, 0.5f, 1e-4f);
  // Moved in mid-flight: the body continues from there with its velocity.
  a.setPosition({-3, 2, 0});
  frames(w, 6);
  EXPECT_NEAR(a.position().x, -2.5f, 1e-4f);
  EXPECT_NEAR(a.position().y, 2, 1e-4f);
  // And the moved body collides where it now is: a wall at x = -1.5 stops it.
  Object& wall = box(w, "Wall", {-1.5f, 2}, {0.2f, 3});
  frames(w, 30);
  EXPECT_LT(a.position().x, -1.5f);
  EXPECT_GE(rec(wall).count("Arrow", false), 1);
}

TEST(Body, SmallScriptTurnsAreSteeredAndTheBodyKeepsItsOwnSpin) {
  World w;
  w.physics().setGravity({0, 0});
  Object& o = ball(w, "Spinner", {0, 0});
  Body& b = *o.get<Body>();
  b.setAngularVelocity(90);
  b.setVelocity({1, 0});
  frames(w, 1);
  for (int i = 0; i < 59; ++i) {
    o.setAngle(o.angle() + 1);  // a script turning it a little every frame
    w.frame(kDt);
  }
  EXPECT_NEAR(o.angle(), 90 + 59, 0.05f);
  EXPECT_NEAR(b.angularVelocity(), 90, 1e-3f);
  EXPECT_NEAR(o.position().x, 1, 1e-4f);  // the turns never moved it
  EXPECT_NEAR(b.velocity().x, 1, 1e-5f);

  // Across the half turn the short way round: an arrow pointing along its flight whose
  // direction goes from 179 to -179 degrees turns by 2 degrees, not by 358.
  b.setAngularVelocity(0);
  o.setAngle(179);
  frames(w, 1);
  o.setAngle(-179);
  frames(w, 1);
  EXPECT_NEAR(wrapDegrees(o.angle()), 181, 0.01f);
  EXPECT_NEAR(b.angularVelocity(), 0, 1e-3f);
  // A large turn (a spawner aiming a fresh copy) is a teleport, exactly there.
  o.setAngle(300);
  frames(w, 1);
  EXPECT_NEAR(o.angle(), 300, 1e-3f);
  EXPECT_NEAR(b.angularVelocity(), 0, 1e-3f);
}

TEST(Body, ABodyFacingItsVelocityTurnsItsObjectAfterEachFramesSteps) {
  auto along = [](const Body& b) { return std::atan2(b.velocity().y, b.velocity().x) * kRadToDeg; };
  // Two steps a frame, one, and none every other frame: the angle is the flight's at the end of
  // every frame, and the body (steered there in the next step) keeps close behind it.
  for (double dt : {1.0 / 30.0, 1.0 / 60.0, 1.0 / 120.0}) {
    SCOPED_TRACE(dt);
    World w;
    Object& o = arrow(w, "arrow", {0, 0}, 45, {6, 6});
    Body& b = *o.get<Body>();
    b.setFacesVelocity(true);
    for (long i = 0; i < std::lround(1.2 / dt); ++i) {
      w.frame(dt);
      EXPECT_EQ(o.angle(), along(b));
    }
    EXPECT_LT(o.angle(), -20);  // coming down by now
    EXPECT_NEAR(b.angularVelocity(), 0, 1e-3f);  // the steering leaves no spin behind
  }
  World w;
  Object& o = arrow(w, "arrow", {0, 0}, 0, {6, 6});
  Body& b = *o.get<Body>();
  b.setFacesVelocity(true);
  // With the time frozen (no step at all) a new velocity still turns it.
  w.time().setTimeScale(0);
  b.setVelocity({0, -3});
  frames(w, 1);
  EXPECT_EQ(o.angle(), -90);
  w.time().setTimeScale(1);
  // Hidden, or no longer facing: the object keeps the body's own angle.
  o.setActive(false);
  b.setVelocity({-2, 0});
  frames(w, 1);
  EXPECT_EQ(o.angle(), -90);
  o.setActive(true);
  b.setFacesVelocity(false);
  frames(w, 3);
  EXPECT_NEAR(o.angle(), -90, 1e-3f);
}

TEST(Body, AKinematicChildFollowsItsMovingParent) {
  // An arrow stuck in a moving platform: kinematic, its collider still on, under the platform.
  World w;
  Object& platform = box(w, "Platform", {0, 0}, {2, 0.5f});
  Object& stuck = w.create("Stuck", &platform);
  stuck.setLocalPosition({0.5f, 1, 0});
  stuck.add<Body>().setType(BodyType::Kinematic);
  auto& c = stuck.add<Collider>();
  c.setSize({0.2f, 0.2f});
  frames(w, 1);
  EXPECT_EQ(w.physics().rayCast({0.5f, 3}, {0.5f, 0.3f}).object, &stuck);
  for (int i = 1; i <= 30; ++i) {
    platform.setPosition({i * 0.1f, 0, 0});
    platform.setAngle(i * 1.0f);
    w.frame(kDt);
  }
  Vec2 at = stuck.toWorld({0, 0});
  EXPECT_EQ(w.physics().rayCast({at.x, at.y + 2}, at).object, &stuck);
  EXPECT_EQ(w.physics().rayCast({0.5f, 3}, {0.5f, 0.8f}).object, nullptr);  // not left behind
  // The kinematic body never wrote anything back: its local pose is as set.
  EXPECT_EQ(stuck.localPosition(), Vec3(0.5f, 1, 0));

  // With its collider off it has no shape at all, and still moves with the platform (by the
  // hierarchy alone).
  c.setEnabled(false);
  platform.setPosition({0, 0, 0});
  platform.setAngle(0);
  frames(w, 1);
  EXPECT_EQ(w.physics().rayCast({0.5f, 3}, {0.5f, 0.3f}).object, nullptr);
  EXPECT_EQ(stuck.position(), Vec3(0.5f, 1, 0));
}

TEST(Body, AColliderListedBeforeItsBodyOrAddedEarlierJoinsIt) {
  World w;
  w.addTemplate({"Backwards", [](Object& root) {
                   root.add<Collider>();  // listed first: waits for the Body in this build
                   root.add<Body>();
                 }});
  Object& a = w.spawn("Backwards", {0, 10, 0});
  EXPECT_EQ(w.physics().bodyCount(), 1);
  // A collider-only object that later gets a Body: the implicit body becomes that Body.
  Object& b = w.create("Late");
  b.setPosition({5, 10, 0});
  b.add<Collider>();
  EXPECT_EQ(w.physics().bodyCount(), 2);
  b.add<Body>();
  EXPECT_EQ(w.physics().bodyCount(), 2);
  frames(w, 30);
  EXPECT_LT(a.position().y, 9);
  EXPECT_LT(b.position().y, 9);
}

TEST(Body, ABodyWithoutShapesIsOutOfTheSimulation) {
  World w;
  Object& o = w.create("Ghost");
  o.setPosition({0, 10, 0});
  o.add<Body>();
  frames(w, 30);
  EXPECT_EQ(o.position(), Vec3(0, 10, 0));
}

TEST(Body, ManyBodiesComingAndGoingEachStepWhileTheyHaveAShape) {
  // Hundreds of bodies (several words of the step's list of bodies with shapes), colliders
  // turned off and on, bodies removed from the middle and the end, new ones taking their places:
  // every body with a shape falls, every one without stays put.
  World w;
  std::vector<Object*> balls;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "b" + std::to_string(i);
    balls.push_back(&ball(w, name.c_str(), {float(i % 20) * 2, 100 + float(i / 20) * 2}));
  }
  frames(w, 1);
  auto shapeless = [](int i) { return i % 3 == 0; };
  for (int i = 0; i < 200; ++i)
    if (shapeless(i)) balls[std::size_t(i)]->get<Collider>()->setEnabled(false);
  for (int i : {199, 120, 64, 63, 0, 1})
    balls[std::size_t(i)]->remove();
  frames(w, 1);
  for (int i = 0; i < 30; ++i) {
    const std::string name = "late" + std::to_string(i);
    balls.push_back(&ball(w, name.c_str(), {float(i) * 2, 200}));
  }
  std::vector<Vec3> before;
  for (Object* b : balls) before.push_back(b->position());
  frames(w, 10);
  for (std::size_t i = 0; i < balls.size(); ++i) {
    if (i < 200 && (i == 199 || i == 120 || i == 64 || i == 63 || i == 0 || i == 1)) continue;
    const bool falls = i >= 200 || !shapeless(int(i));
    if (falls)
      EXPECT_LT(balls[i]->position().y, before[i].y) << balls[i]->name();
    else
      EXPECT_EQ(balls[i]->position(), before[i]) << balls[i]->name();
  }
  // Their shapes back: they fall again.
  balls[3]->get<Collider>()->setEnabled(true);
  balls[198]->get<Collider>()->setEnabled(true);
  const float y3 = balls[3]->position().y, y198 = balls[198]->position().y;
  frames(w, 5);
  EXPECT_LT(balls[3]->position().y, y3);
  EXPECT_LT(balls[198]->position().y, y198);
}

TEST(Body, HiddenObjectsBodiesLeaveTheWorldAndComeBack) {
  World w;
  Object& ground = box(w, "Ground", {0, 0}, {10, 1});
  Object& b = ball(w, "ball", {0, 2});
  b.setActive(false);
  frames(w, 60);
  EXPECT_EQ(b.position(), Vec3(0, 2, 0));  // hidden: does not fall
  EXPECT_EQ(w.physics().rayCast({0, 5}, {0, 1.5f}).object, nullptr);
  b.setActive(true);
  ground.setActive(false);  // the ground is hidden now: the ball falls through
  frames(w, 60);
  EXPECT_LT(b.position().y, -1);
  EXPECT_TRUE(rec(b).heard.empty());
  EXPECT_TRUE(rec(ground).heard.empty());

  // A hidden ancestor hides the ground as well.
  World w2;
  Object& parent = w2.create("Parent");
  Object& g2 = box(w2, "Ground", {0, 0}, {10, 1}, false, &parent);
  Object& b2 = ball(w2, "ball", {0, 2});
  parent.setActive(false);
  frames(w2, 60);
  EXPECT_LT(b2.position().y, -1);
  EXPECT_TRUE(rec(g2).heard.empty());
}

TEST(Collider, AShapeScaledFromZeroAppearsWhenItGrows) {
  World w;
  Object& parent = w.create("Parent");
  Object& o = box(w, "Target", {0, 0}, {1, 1}, false, &parent);
  const Vec2 from{-3, 0.8f}, to{3, 0.8f};  // passes above a unit box, through one of size 2
  for (Vec3 s : {Vec3{0, 0, 1}, Vec3{0, 1, 1}, Vec3{1e-4f, 1e-4f, 1}}) {
    o.setLocalScale(s);
    frames(w, 1);  // Box2D would assert on a zero-area polygon: there must be none
    EXPECT_EQ(w.physics().rayCast({-3, 0}, {3, 0}).object, nullptr);
  }
  o.setLocalScale({1, 1, 1});
  frames(w, 1);
  EXPECT_EQ(w.physics().rayCast({-3, 0}, {3, 0}).object, &o);
  EXPECT_EQ(w.physics().rayCast(from, to).object, nullptr);
  parent.setLocalScale({2, 2, 1});  // the world scale changes through the parent
  frames(w, 1);
  EXPECT_EQ(w.physics().rayCast(from, to).object, &o);

  // A dynamic body of zero scale does not fall until its shape exists.
  Object& b = ball(w, "ball", {10, 5});
  b.setLocalScale({0, 0, 1});
  frames(w, 10);
  EXPECT_EQ(b.position().y, 5);
  b.setLocalScale({1, 1, 1});
  frames(w, 10);
  EXPECT_LT(b.position().y, 5);
}

TEST(Collider, ShapesFollowSizeOffsetAndMirroring) {
  World w;
  Object& o = w.create("Archer");
  o.setPosition({0, 0, 0});
  o.setLocalScale({-1, 1, 1});  // facing left
  auto& c = o.add<Collider>();
  c.setSize({0.5f, 0.5f});
  c.setOffset({1, 0});  // in front of it: mirrored to x = -1
  frames(w, 1);
  RayHit h = w.physics().rayCast({-3, 0}, {3, 0});
  EXPECT_EQ(h.object, &o);
  EXPECT_NEAR(h.point.x, -1.25f, 0.02f);
  // Changed settings take effect at once with rebuild(), else before the next step.
  c.setShape(Collider::Shape::Capsule);
  c.setSize({0.2f, 2});  // upright capsule, along y
  c.rebuild();
  EXPECT_NEAR(w.physics().rayCast({-1, 3}, {-1, 0}).point.y, 1, 0.02f);
  EXPECT_NEAR(w.physics().rayCast({-3, 0}, {3, 0}).point.x, -1.1f, 0.02f);
  c.setTrigger(true);  // ray casts skip triggers
  frames(w, 1);
  EXPECT_EQ(w.physics().rayCast({-3, 0}, {3, 0}).object, nullptr);
}

TEST(RayCast, CapsulesAreHitOnTheirRoundOutline) {
  // A capsule 2 long and 0.4 thick along x at (1, 0), turned by 0 or 90 degrees: rays from
  // outside meet its straight sides and round ends where the true outline is.
  struct Case {
    const char* name;
    float angle;
    Vec2 from, to;
    bool hits;
    Vec2 point, normal;
  };
  const float k = 0.2f / std::sqrt(2.0f);  // on the round end, 45 degrees out
  const Case cases[] = {
      {"side, from above", 0, {1.3f, 3}, {1.3f, -3}, true, {1.3f, 0.2f}, {0, 1}},
      {"side, from below", 0, {0.5f, -3}, {0.5f, 3}, true, {0.5f, -0.2f}, {0, -1}},
      {"end, along the axis", 0, {5, 0}, {-5, 0}, true, {2, 0}, {1, 0}},
      {"the far end, along the axis", 0, {-5, 0}, {5, 0}, true, {0, 0}, {-1, 0}},
      {"round end, diagonally", 0, {1.8f + k + 2, k + 2}, {1.8f + k - 2, k - 2}, true, {1.8f + k, k}, {0.7071f, 0.7071f}},
      {"just past the round corner", 0, {1.98f, 3}, {1.98f, -3}, true, {1.98f, 0.0872f}, {0.9f, 0.436f}},
      {"beside the corner, missing", 0, {2.01f, 3}, {2.01f, -3}, false, {}, {}},
      {"from inside", 0, {1, 0}, {1, 3}, false, {}, {}},
      {"stopping short", 0, {1, 3}, {1, 0.3f}, false, {}, {}},
      {"turned upright, from the side", 90, {-3, 0.5f}, {3, 0.5f}, true, {0.8f, 0.5f}, {-1, 0}},
      {"turned upright, on its top end", 90, {1, 5}, {1, -5}, true, {1, 1}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    Object& o = w.create("Capsule");
    o.setPosition({1, 0, 0});
    o.setAngle(c.angle);
    auto& col = o.add<Collider>();
    col.setShape(Collider::Shape::Capsule);
    col.setSize({2, 0.4f});
    frames(w, 1);
    RayHit h = w.physics().rayCast(c.from, c.to);
    ASSERT_EQ(h.object != nullptr, c.hits);
    if (!c.hits) continue;
    EXPECT_NEAR(h.point.x, c.point.x, 2e-3f);
    EXPECT_NEAR(h.point.y, c.point.y, 2e-3f);
    EXPECT_NEAR(h.normal.x, c.normal.x, 2e-2f);
    EXPECT_NEAR(h.normal.y, c.normal.y, 2e-2f);
  }
}

TEST(RayCast, FindsTheNearestSolidColliderInTheMask) {
  World w;
  box(w, "Trigger", {1, 0}, {0.5f, 2}, true);
  Object& near = box(w, "Near", {2, 0}, {0.5f, 2});
  near.get<Collider>()->setCategory(0x0008);
  Object& far = box(w, "Far", {4, 0}, {0.5f, 2});
  frames(w, 1);
  RayHit h = w.physics().rayCast({0, 0}, {10, 0});
  EXPECT_EQ(h.object, &near);
  EXPECT_NEAR(h.point.x, 1.75f, 0.02f);
  EXPECT_EQ(h.normal, Vec2(-1, 0));
  EXPECT_NEAR(h.fraction, 0.175f, 0.002f);
  EXPECT_EQ(w.physics().rayCast({0, 0}, {10, 0}, 0x0001).object, &far);
  EXPECT_EQ(w.physics().rayCast({0, 0}, {10, 0}, 0x0040).object, nullptr);
  EXPECT_EQ(w.physics().rayCast({0, 0}, {0, 0}).object, nullptr);  // zero length: no hit
  near.setActive(false);  // hidden: no longer hit, even before the next step
  EXPECT_EQ(w.physics().rayCast({0, 0}, {10, 0}).object, &far);
}

TEST(Teardown, RemovedObjectsTakeTheirBodiesAndWorldsCloseCleanly) {
  World w;
  w.addScene({"Level", [](World& world) {
                box(world, "Ground", {0, -4}, {20, 1});
                for (int i = 0; i < 5; ++i) ball(world, "ball", {i * 1.0f, 0});
              }});
  w.loadScene("Level");
  frames(w, 1);
  EXPECT_EQ(w.physics().bodyCount(), 6);
  w.find("Ground")->remove();
  EXPECT_EQ(w.physics().bodyCount(), 6);  // removal waits for the frame's end
  frames(w, 1);
  EXPECT_EQ(w.physics().bodyCount(), 5);
  w.loadScene("Level");  // everything goes, the scene is built again
  frames(w, 1);
  EXPECT_EQ(w.physics().bodyCount(), 6);
  frames(w, 120);
  // A stuck arrow's parts: kinematic, collider off, under the ground; the ground goes with them.
  Object* ground = w.find("Ground");
  Object& a = arrow(w, "Arrow", {0, -3}, 0, {});
  a.setParent(ground);
  a.get<Body>()->setType(BodyType::Kinematic);
  a.get<Collider>()->setEnabled(false);
  ground->remove();
  frames(w, 1);
  EXPECT_EQ(w.physics().bodyCount(), 5);
  // The World goes with bodies in flight and contacts in progress: nothing may crash or leak
  // (the sanitizer builds check the latter).
}
