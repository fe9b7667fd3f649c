// Contacts through the real physics: player arrows sticking into ground and moving targets with
// their effects, triggers that do not stop them, and enemy arrows reaching the player's zones and
// the shield.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "enemies/enemy.h"
#include "enemies/move.h"
#include "player/fixture.h"
#include "scenes/layers.h"

using quiver_test::count;
using quiver_test::GameFixture;
using engine::Vec2;

namespace {

/// Records the objects its object overlaps (on a trigger) or strikes.
class ContactProbe : public engine::Component {
  QV_COMPONENT(ContactProbe)
 public:
  std::vector<std::string> touched;
  void onTrigger(engine::Object& o) override { touched.push_back(o.name()); }
  void onCollision(engine::Object& o) override { touched.push_back(o.name()); }
};

class ContactTest : public GameFixture {
 protected:
  void SetUp() override { startLevel(); }

  /// Builds an object as a template copy, so that its bodies and colliders are made with the
  /// settings given here (components added outside a build are made at once, with defaults).
  engine::Object& make(const char* name, engine::Vec3 at, std::function<void(engine::Object&)> f) {
    w.addTemplate({name, std::move(f)});
    return w.spawn(name, at, 0);
  }
  /// A static slab whose top is at y = top.
  engine::Object& slab(const char* name, const char* tag, float top, float x = 0, float width = 30) {
    return make(name, {x, top - 0.5f, 0}, [=](engine::Object& g) {
      g.setTag(tag);
      auto& c = g.add<engine::Collider>();
      c.setSize({width, 1});
      c.setCategory(layers::kDefault);
    });
  }
  /// A kinematic target of the enemy layer, moved by the test.
  engine::Object& target(const char* tag, Vec2 at) {
    return make("TestTarget", {at.x, at.y, 0}, [=](engine::Object& t) {
      t.setTag(tag);
      t.add<engine::Body>().setType(engine::BodyType::Kinematic);
      auto& c = t.add<engine::Collider>();
      c.setSize({0.8f, 1.6f});
      c.setCategory(layers::kEnemy);
      c.setMask(layers::kPlayerArrow);
    });
  }
  engine::Object& fire(const char* name, Vec2 at, float angle, Vec2 force = {1, 1}) {
    manage()->force = force;
    manage()->AngleZ = angle;
    engine::Object& a = w.spawn(name, {at.x, at.y, 0.5f}, 0);
    a.setAngle(angle);
    return a;
  }
  /// Runs frames until the arrow has struck something (at most n).
  bool untilHit(engine::Object& a, int n = 240) {
    for (int i = 0; i < n; ++i) {
      if (a.get<Arrow>() ? a.get<Arrow>()->hasHit : a.get<ThreeArrow>()->hasHit) return true;
      frames(1);
    }
    return false;
  }
  /// A bare enemy arrow: a dynamic trigger capsule of the enemy layer, flying at v.
  engine::Object& enemyArrow(const char* tag, Vec2 at, Vec2 v) {
    engine::Object& a = make("TestEnemyArrow", {at.x, at.y, 0}, [=](engine::Object& o) {
      o.setTag(tag);
      o.add<engine::Body>().setGravityScale(0);
      auto& c = o.add<engine::Collider>();
      c.setShape(engine::Collider::Shape::Capsule);
      c.setSize({0.8f, 0.08f});
      c.setTrigger(true);
      c.setCategory(layers::kEnemyArrow);
      c.setMask(layers::kEnemyArrowMask);
      o.add<ContactProbe>();
    });
    a.setAngle(std::atan2(v.y, v.x) * engine::kRadToDeg);
    a.get<engine::Body>()->setVelocity(v);
    return a;
  }
};

TEST_F(ContactTest, AnArrowSticksInTheGroundWithTheRockSound) {
  engine::Object& ground = slab("Ground", "Ground", -4.2f);
  engine::Object& a = fire("Arrow", {0, -3}, -90);
  w.audio().takePlayed();
  ASSERT_TRUE(untilHit(a));
  auto played = w.audio().takePlayed();
  EXPECT_EQ(count(played, "Rock-Audio"), 1);
  Arrow& arrow = *a.get<Arrow>();
  EXPECT_EQ(a.parent(), &ground);
  EXPECT_EQ(arrow.rb->type(), engine::BodyType::Kinematic);
  EXPECT_EQ(arrow.rb->velocity(), (Vec2{0, 0}));
  EXPECT_FALSE(a.get<engine::Collider>()->enabled());
  EXPECT_FALSE(a.get<engine::Trail>()->enabled());
  EXPECT_TRUE(named("BloodParticle").empty()) << "no blood on the ground";
  // It stays where it struck, point down, near the ground's top.
  const engine::Vec3 at = a.position();
  const float angle = a.angle();
  EXPECT_NEAR(engine::wrapDegrees(angle), 270, 2);
  EXPECT_NEAR(at.y, -4.2f + 0.55f, 0.45f);
  frames(60);
  EXPECT_EQ(a.position(), at);
  EXPECT_FLOAT_EQ(a.angle(), angle);
}

TEST_F(ContactTest, AnArrowStrikesAlongItsFlightWhateverAngleItWasTurnedTo) {
  slab("Ground", "Ground", -4.2f);
  // Turned after spawning, as the manager does: angles past a half turn included.
  for (float angle : {300.0f, 315.0f, 250.0f, -60.0f}) {
    SCOPED_TRACE(angle);
    engine::Object& a = fire("Arrow", {0, -2.5f}, angle, {3, 3});
    frames(1);
    EXPECT_NEAR(engine::wrapDegrees(a.angle()), engine::wrapDegrees(angle), 3);
    ASSERT_TRUE(untilHit(a));
    const Vec2 v = a.get<Arrow>()->rb->velocity();
    EXPECT_EQ(v, (Vec2{0, 0}));
    // Stuck point first: its nose is below its tail.
    EXPECT_LT(a.findChild("BloodPoint")->position().y, a.position().y);
    EXPECT_NEAR(engine::wrapDegrees(a.angle()), engine::wrapDegrees(angle), 15);
  }
}

TEST_F(ContactTest, WithSoundOffOnlySideArrowsSoundOnTheGround) {
  slab("Ground", "Ground", -4.2f);
  manage()->Sound = 1;
  engine::Object& a = fire("Arrow", {0, -3}, -90);
  ASSERT_TRUE(untilHit(a));
  w.audio().takePlayed();
  engine::Object& side = w.spawn("SideArrow", {2, -3, 0}, 0);
  side.setAngle(-90);
  side.get<ThreeArrow>()->Force = 4;
  frames(1);
  ASSERT_TRUE(untilHit(side));
  auto played = w.audio().takePlayed();
  EXPECT_EQ(count(played, "Rock-Audio"), 1);
  EXPECT_EQ(count(played, "Arrow-Audio"), 1);
  EXPECT_EQ(side.parent()->name(), "Ground");
}

TEST_F(ContactTest, AnArrowInAMovingEnemyBleedsAndMovesWithIt) {
  engine::Object& t = target("Enemy", {3, 0});
  engine::Object& a = fire("Arrow", {0, 0}, 0);  // speed 9 to the right, dropping a little
  w.audio().takePlayed();
  ASSERT_TRUE(untilHit(a, 60));
  Arrow& arrow = *a.get<Arrow>();
  auto played = w.audio().takePlayed();
  EXPECT_EQ(count(played, arrow.HitAudio->object().name()), 1);
  EXPECT_EQ(a.parent(), &t);
  auto blood = named("BloodParticle");
  ASSERT_EQ(blood.size(), 1u);
  const engine::Vec3 tip = a.findChild("BloodPoint")->position();
  EXPECT_NEAR(blood[0]->position().x, tip.x, 1e-4);
  EXPECT_NEAR(blood[0]->position().y, tip.y, 1e-4);
  EXPECT_FLOAT_EQ(blood[0]->position().z, a.position().z);

  // The target moves and turns: the arrow keeps its place on it.
  const Vec2 local = t.toLocal(a.position().xy());
  for (int i = 1; i <= 30; ++i) {
    t.setPosition({3 + 0.05f * float(i), 0.02f * float(i), 0});
    t.setAngle(float(i));
    frames(1);
  }
  const Vec2 expected = t.toWorld(local);
  EXPECT_NEAR(a.position().x, expected.x, 1e-4);
  EXPECT_NEAR(a.position().y, expected.y, 1e-4);
  EXPECT_FALSE(arrow.rb->velocity().length() > 0);
  EXPECT_TRUE(named("Arrow").size() == 1 && !a.get<engine::Collider>()->enabled());

  // It goes with the target.
  engine::ObjectRef ref = a.ref();
  t.remove();
  frames(1);
  EXPECT_FALSE(ref);
}

TEST_F(ContactTest, BloodWithSoundOffButNoHitSound) {
  target("Enemy", {3, 0});
  manage()->Sound = 1;
  engine::Object& a = fire("Arrow", {0, 0}, 0);
  w.audio().takePlayed();
  ASSERT_TRUE(untilHit(a, 60));
  EXPECT_TRUE(w.audio().takePlayed().empty());
  EXPECT_EQ(named("BloodParticle").size(), 1u);
}

TEST_F(ContactTest, TriggersAndOtherPlayerArrowsDoNotStopAnArrow) {
  engine::Object& balloon = make("TestBalloon", {2, 0, 0}, [](engine::Object& o) {
    auto& c = o.add<engine::Collider>();
    c.setShape(engine::Collider::Shape::Circle);
    c.setRadius(0.5f);
    c.setTrigger(true);
    c.setCategory(layers::kBalloon);
    c.setMask(layers::kPlayerArrow);
    o.add<ContactProbe>();
  });
  auto& seen = *balloon.get<ContactProbe>();
  engine::Object& a = fire("Arrow", {0, 0}, 0, {3, 3});  // 11 units/s
  engine::Object& b = fire("Arrow", {0.3f, 0}, 0, {3, 3});  // overlapping it
  frames(30);
  EXPECT_EQ(seen.touched.size(), 2u) << "the balloon saw both arrows";
  EXPECT_FALSE(a.get<Arrow>()->hasHit);
  EXPECT_FALSE(b.get<Arrow>()->hasHit);
  EXPECT_GT(a.position().x, 4);
}

TEST_F(ContactTest, EnemyArrowsReachThePlayerByZone) {
  struct Case {
    float dy;
    float life;
  };
  const float yp = w.find("BowController")->position().y;
  for (Case c : {Case{0.35f, 30}, Case{-0.1f, 50}, Case{-0.7f, 65}}) {
    SCOPED_TRACE(c.dy);
    manage()->Life = 100;
    manage()->hit = false;
    engine::Object& a = enemyArrow("EnemyArrow", {-3, yp + c.dy}, {-20, 0});
    for (int i = 0; i < 30 && manage()->Life == 100; ++i) frames(1);
    EXPECT_FLOAT_EQ(manage()->Life, c.life);
    EXPECT_EQ(a.get<ContactProbe>()->touched, (std::vector<std::string>{"BowController"}));
    a.remove();
    frames(40);
  }
  // Over the head it flies by.
  manage()->Life = 100;
  engine::Object& high = enemyArrow("EnemyArrow", {-3, yp + 0.7f}, {-20, 0});
  frames(30);
  EXPECT_FLOAT_EQ(manage()->Life, 100);
  EXPECT_TRUE(high.get<ContactProbe>()->touched.empty());
}

TEST_F(ContactTest, TheShieldStandsInFrontOnlyWhileItIsUp) {
  engine::Object* shield = w.find("Player")->findChild("Shield");
  ASSERT_NE(shield, nullptr);
  const float yp = w.find("BowController")->position().y;
  engine::Object& first = enemyArrow("EnemyArrow", {-3, yp}, {-20, 0});
  frames(30);
  EXPECT_EQ(first.get<ContactProbe>()->touched, (std::vector<std::string>{"BowController"}))
      << "a hidden shield catches nothing";
  first.remove();
  frames(40);

  manage()->Life = 1000;  // this arrow flies on into the player: no death here
  manage()->Shield = shield->ref();
  manage()->defend();
  frames(1);
  engine::Object& second = enemyArrow("EnemyArrow", {-3, yp + 0.4f}, {-24, 0});
  frames(10);
  auto& touched = second.get<ContactProbe>()->touched;
  ASSERT_FALSE(touched.empty());
  EXPECT_EQ(touched.front(), "Shield") << "met before the player";
}

}  // namespace

namespace {

// An archer still growing in (its platform's first moments): an arrow that sticks into it keeps
// its world size as the target grows to full size, and still moves with it.
TEST_F(ContactTest, AnArrowInATargetThatIsStillGrowingKeepsItsWorldSize) {
  for (const char* name : {"Arrow", "SideArrow"}) {
    SCOPED_TRACE(name);
    engine::Object& holder = w.create("GrowingPlatform");
    holder.setPosition({3, 0, 0});
    holder.setLocalScale({0.25f, 0.25f, 1});
    engine::Object& t = target("Enemy", {3, 0});
    t.setParent(&holder, true);
    t.setLocalScale({4, 4, 1});  // the rider at full size under the growing platform
    frames(1);
    engine::Object& a = fire(name, {1.5f, 0}, 0);
    if (auto* side = a.get<ThreeArrow>()) side->Force = 9;  // as the centre arrow would give it
    const engine::Vec3 size = a.lossyScale();
    ASSERT_TRUE(untilHit(a, 60));
    ASSERT_EQ(a.parent(), &t);
    // The platform grows in; the arrow keeps its place on the target, scaled with it.
    const Vec2 local = t.toLocal(a.position().xy());
    for (int i = 1; i <= 30; ++i) {
      holder.setLocalScale({0.25f + 0.025f * float(i), 0.25f + 0.025f * float(i), 1});
      frames(1);
      ASSERT_NEAR(a.lossyScale().x, size.x, 1e-4) << "frame " << i;
      ASSERT_NEAR(a.lossyScale().y, size.y, 1e-4) << "frame " << i;
    }
    const Vec2 expected = t.toWorld(local);
    EXPECT_NEAR(a.position().x, expected.x, 1e-4);
    EXPECT_NEAR(a.position().y, expected.y, 1e-4);
    holder.remove();
    frames(1);
  }
}

}  // namespace

namespace {

// The same with a real archer's platform growing in (its Move): it grows from a scale of
// nothing in width and height while its depth scale stays 0 until it is full size. An arrow
// that strikes it early must not grow with it (it would end up drawn several times too large).
TEST_F(ContactTest, AnArrowInAnArcherGrowingInOnItsPlatformKeepsItsWorldSize) {
  for (const char* name : {"Arrow", "SideArrow"}) {
    SCOPED_TRACE(name);
    engine::Object& platform = w.spawn("Enemy-1", {3, 0, 0}, 0);
    Move& move = *platform.get<Move>();
    frames(1);
    move.Enemy->get<Enemy>()->Life = 1e9f;  // stands however the arrow strikes it
    // Until it is a sixth of the way grown in: a small target still.
    for (int i = 0; i < 120 && platform.lossyScale().x < 0.1f; ++i) frames(1);
    ASSERT_TRUE(move.ChangeScale);
    const engine::Vec3 rider = move.Enemy->position();
    engine::Object& a = fire(name, {rider.x - 0.6f, rider.y + 0.02f}, 0);
    if (auto* side = a.get<ThreeArrow>()) side->Force = 9;
    const engine::Vec3 size = a.lossyScale();
    ASSERT_TRUE(untilHit(a, 30));
    bool inPlatform = false;
    for (const engine::Object* p = a.parent(); p; p = p->parent()) inPlatform = inPlatform || p == &platform;
    ASSERT_TRUE(inPlatform) << "struck " << (a.parent() ? a.parent()->name() : "nothing");
    const float struckAt = platform.lossyScale().x;
    ASSERT_LT(struckAt, 0.2f);
    for (int i = 0; i < 60 && move.ChangeScale; ++i) {
      frames(1);
      ASSERT_NEAR(a.lossyScale().x, size.x, 1e-4) << "platform at scale " << platform.lossyScale().x;
      ASSERT_NEAR(a.lossyScale().y, size.y, 1e-4) << "platform at scale " << platform.lossyScale().x;
    }
    EXPECT_FALSE(move.ChangeScale) << "grown in";
    platform.remove();
    frames(1);
  }
}

// The same with an arrow made before the platform: its every-frame step comes before the
// platform's in a frame, so the platform grows after the arrow's turn has passed. The arrow
// must still be its size in the frame that is drawn, not one frame later.
TEST_F(ContactTest, AnArrowOlderThanTheGrowingPlatformItStrikesKeepsItsSizeInTheSameFrame) {
  engine::Object& a = fire("Arrow", {-5, 0}, 0);
  a.setActive(false);  // made now, shot later
  engine::Object& platform = w.spawn("Enemy-1", {3, 0, 0}, 0);
  Move& move = *platform.get<Move>();
  frames(1);
  move.Enemy->get<Enemy>()->Life = 1e9f;
  for (int i = 0; i < 120 && platform.lossyScale().x < 0.1f; ++i) frames(1);
  ASSERT_TRUE(move.ChangeScale);
  const engine::Vec3 rider = move.Enemy->position();
  a.setPosition({rider.x - 0.6f, rider.y + 0.02f, 0.5f});
  a.setActive(true);
  const engine::Vec3 size = a.lossyScale();
  ASSERT_TRUE(untilHit(a, 30));
  ASSERT_LT(platform.lossyScale().x, 0.2f);
  for (int i = 0; i < 60 && move.ChangeScale; ++i) {
    frames(1);
    ASSERT_NEAR(a.lossyScale().x, size.x, 1e-4) << "platform at scale " << platform.lossyScale().x;
  }
  EXPECT_FALSE(move.ChangeScale) << "grown in";
}

}  // namespace
