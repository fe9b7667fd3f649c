// Enemy arrows: the launch, the three kinds of contact, stopping once, and the sound setting.
#include "fixture.h"

using namespace enemies_test;

namespace {

// Both pointers are borrowed from the world and dangle once the arrow is removed, so tests that
// wait for its removal hold an engine::ObjectRef instead.
struct Flying {
  engine::Object* object;
  EnemyArrow* arrow;
};

// Sets the force on manage before spawning, because the arrow takes its launch force from there.
// The single frame lets it start, so on return it has already been launched and has felt one step
// of gravity.
Flying launch(EnemyWorld& ew, const char* name, engine::Vec2 force = {-5, 2}) {
  ew.manage->EnemyForceX = force.x;
  ew.manage->EnemyForceY = force.y;
  engine::Object& o = ew.w.spawn(name, {2, 1, 0.25f}, 330);
  ew.frames(1);
  return {&o, o.get<EnemyArrow>()};
}

// Gives a bare object to pass straight to onTrigger, so a contact is tested by name and tag alone,
// without waiting for the physics step to report it.
engine::Object& thing(EnemyWorld& ew, const char* name, const char* tag) {
  engine::Object& o = ew.w.create(name);
  o.setTag(tag);
  return o;
}

std::vector<engine::Object*> named(EnemyWorld& ew, const std::string& name) {
  std::vector<engine::Object*> out;
  for (engine::Object* o : ew.w.objects())
    if (o->name() == name) out.push_back(o);
  return out;
}

}  // namespace

TEST(EnemyArrow, LaunchesWithTwiceTheForceAndPointsAlongItsFlight) {
  EnemyWorld ew;
  ew.manage->Sound = 0;
  // Reading the sounds also empties the list, so what is read after the launch belongs to the
  // launch.
  ew.played();
  Flying f = launch(ew, "EnemyArrow", {-6, 3});
  EXPECT_EQ(f.arrow->force, engine::Vec2(-6, 3));
  const engine::Vec2 v = f.arrow->rb->velocity();
  // The force (-6, 3) is doubled to (-12, 6) and divided by 1.1, giving about (-10.91, 5.45). Only
  // y also loses the step of gravity from launch's frame.
  EXPECT_NEAR(v.x, -12 / 1.1f, 1e-3f);
  EXPECT_NEAR(v.y, 6 / 1.1f - kOneStepOfGravity, 1e-3f);
  EXPECT_NEAR(f.object->angle(), std::atan2(v.y, v.x) * engine::kRadToDeg, 1e-3f);
  EXPECT_TRUE(EnemyWorld::has(ew.played(), "Arrow-Audio"));
  EXPECT_EQ(f.object->tag(), "EnemyArrow");
  auto* c = f.object->get<engine::Collider>();
  EXPECT_TRUE(c->trigger());
  EXPECT_EQ(c->shape(), engine::Collider::Shape::Capsule);
}

TEST(EnemyArrow, StrikingThePlayerStopsItOnceWithBlood) {
  EnemyWorld ew;
  ew.manage->Sound = 0;
  Flying f = launch(ew, "EnemyArrow");
  ew.played();
  f.arrow->onTrigger(*ew.player);
  EXPECT_TRUE(f.arrow->hasHit);
  EXPECT_FALSE(f.object->get<engine::Collider>()->enabled());
  EXPECT_EQ(f.arrow->rb->type(), engine::BodyType::Kinematic);
  EXPECT_EQ(f.arrow->rb->velocity(), engine::Vec2(0, 0));
  EXPECT_EQ(ew.played(), std::vector<std::string>{"Hit-Audio-1"});
  auto blood = named(ew, "EnemyArrowBlood");
  ASSERT_EQ(blood.size(), 1u);
  const engine::Vec3 tip = f.arrow->BloodPoint->position();
  // The burst takes x and y from the arrow's tip but keeps the depth 0.25 at which launch spawned
  // the arrow.
  EXPECT_EQ(blood[0]->position(), engine::Vec3(tip.x, tip.y, 0.25f));
  // Contacts that were already collected in the same step find it stuck and do nothing.
  f.arrow->onTrigger(*ew.player);
  f.arrow->onTrigger(thing(ew, "Ground", "Ground"));
  EXPECT_TRUE(ew.played().empty());
  EXPECT_EQ(named(ew, "EnemyArrowBlood").size(), 1u);
  // Stuck, it keeps its angle (its spin is 0) and does not remove itself before its time.
  const float angle = f.object->angle();
  ew.seconds(1);
  EXPECT_FLOAT_EQ(f.object->angle(), angle);
  // The reference is taken while the arrow still exists, since the raw pointer can't be used after
  // the next wait. The arrow outlasts the first second and is gone by the sixth.
  engine::ObjectRef ref = f.object;
  ew.seconds(5);
  EXPECT_FALSE(ref);
}

TEST(EnemyArrow, GroundAndShieldAreKnownByNameThePlayerByTag) {
  EnemyWorld ew;
  ew.manage->Sound = 0;
  struct Case {
    const char* name;
    const char* tag;
    bool stops;
    std::vector<std::string> sounds;
  };
  // The two refused cases swap the keys: a "Floor" tagged "Ground" and a "Player" without its tag
  // must both let the arrow fly on.
  const Case cases[] = {
      {"Ground", "Untagged", true, {"Rock-Audio"}},
      {"Floor", "Ground", false, {}},
      {"Someone", "Player", true, {"Hit-Audio-1"}},
      {"Player", "Untagged", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Flying f = launch(ew, "EnemyArrow");
    // Drops the launch sound, so the exact comparison below sees the contact's sounds alone.
    ew.played();
    f.arrow->onTrigger(thing(ew, c.name, c.tag));
    EXPECT_EQ(f.arrow->hasHit, c.stops);
    EXPECT_EQ(ew.played(), c.sounds);
    f.object->remove();
    // Removal is deferred, so a frame is run to clear this arrow before the next case launches its
    // own.
    ew.frames(1);
  }
}

TEST(EnemyArrow, AtTheShieldASecondaryArrowGlancesOff) {
  EnemyWorld ew;
  ew.manage->Sound = 0;
  Flying f = launch(ew, "EnemyArrow");
  // Read before the contact, which marks the arrow for removal; the glancing arrow must appear at
  // this point.
  const engine::Vec3 tip = f.arrow->BloodPoint->position();
  ew.played();
  f.arrow->onTrigger(thing(ew, "Shield", "Untagged"));
  EXPECT_TRUE(f.object->removing());
  auto secondary = named(ew, "SecondaryArrow");
  ASSERT_EQ(secondary.size(), 1u);
  EXPECT_EQ(secondary[0]->position(), engine::Vec3(tip.x, tip.y, 0.25f));
  EXPECT_EQ(secondary[0]->angle(), 0);
  EXPECT_TRUE(ew.played().empty());
  // The glancing arrow makes its sound and takes its velocity when it starts, one frame after it
  // was spawned.
  ew.frames(1);
  EnemyArrow& s = *secondary[0]->get<EnemyArrow>();
  EXPECT_TRUE(s.SecondaryArrow);
  EXPECT_EQ(ew.played(), std::vector<std::string>{"Shield-Audio"});
  EXPECT_NEAR(s.rb->velocity().x, 0.5f, 1e-4f);
  EXPECT_NEAR(s.rb->velocity().y, 2 - kOneStepOfGravity, 1e-3f);
  EXPECT_EQ(s.force, engine::Vec2(0, 0));  // no impulse
  // It spins at its own speed and never meets the shield again (the player and ground it does).
  const float a0 = secondary[0]->angle();
  ew.frames(6);
  // Six frames are 0.1 s, so the angle grows by a tenth of RotateSpeed, which is in degrees per
  // second.
  EXPECT_NEAR(secondary[0]->angle() - a0, s.RotateSpeed * 0.1f, 1e-2f);
  EXPECT_GT(s.RotateSpeed, 0);
  EXPECT_EQ(secondary[0]->get<engine::Collider>()->mask() & layers::kShield, 0);
  // Calling the handler directly bypasses the collision mask, so this checks the reaction to the
  // ground itself.
  s.onTrigger(thing(ew, "Ground", "Ground"));
  EXPECT_TRUE(s.hasHit);
  engine::ObjectRef ref = secondary[0];
  ew.seconds(1.5);
  EXPECT_FALSE(ref);
}

TEST(EnemyArrow, FireArrowsBurstAtThePlayerAndAtTheShield) {
  EnemyWorld ew;
  Flying f = launch(ew, "FireArrow");
  ASSERT_TRUE(f.arrow->Fire);
  EXPECT_EQ(f.object->tag(), "EnemyArrow");
  f.arrow->onTrigger(*ew.player);
  EXPECT_EQ(named(ew, "FireBurst").size(), 1u);
  EXPECT_EQ(named(ew, "EnemyArrowBlood").size(), 1u);

  Flying g = launch(ew, "FireArrow");
  g.arrow->onTrigger(thing(ew, "Shield", "Untagged"));
  EXPECT_TRUE(g.object->removing());
  // The count includes the burst from the player's hit, which is still there after the one frame
  // of the second launch.
  EXPECT_EQ(named(ew, "FireBurst").size(), 2u);
  EXPECT_EQ(named(ew, "SecondaryArrow").size(), 1u);
}

TEST(EnemyArrow, WithSoundOffNothingIsHeard) {
  EnemyWorld ew;
  // The setting is inverted: 1 silences the sounds and 0, as in the tests above, lets them play.
  ew.manage->Sound = 1;
  ew.played();
  Flying a = launch(ew, "EnemyArrow");
  a.arrow->onTrigger(*ew.player);
  Flying b = launch(ew, "BossArrow");
  b.arrow->onTrigger(thing(ew, "Ground", "Ground"));
  Flying c = launch(ew, "EnemyArrow");
  c.arrow->onTrigger(thing(ew, "Shield", "Untagged"));
  ew.frames(2);  // the secondary arrow starts
  EXPECT_EQ(named(ew, "SecondaryArrow").size(), 1u);
  EXPECT_TRUE(ew.played().empty());
}
