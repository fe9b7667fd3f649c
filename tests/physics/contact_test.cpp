// Contacts: recorded during a step, dispatched after it to both objects; triggers and solids;
// handlers that remove, hide or rebuild things; filters; fast arrows against thin targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "physics/physics_fixture.h"

using namespace physics_test;

namespace {

int total(const Recorder& r) { return static_cast<int>(r.heard.size()); }

}  // namespace

TEST(Contacts, BothSidesHearTheFirstContactOnceAfterTheStep) {
  World w;
  Object& ground = box(w, "Ground", {0, 0}, {10, 1});
  Object& b = ball(w, "Ball", {0, 1});
  // A capsule lying flat lands on all three of its pieces at once: still one contact.
  Object& a = arrow(w, "Arrow", {3, 0.8f}, 0, {});
  a.get<Collider>()->setMask(0xFFFF);
  // The handler changes the Box2D world, which would abort inside the step.
  rec(ground).reaction = [](Recorder& self, Object& other) {
    if (other.name() != "Ball") return;
    Object& extra = self.world().create("Extra");
    extra.setPosition({-3, 3, 0});
    extra.add<Body>();
    extra.add<Collider>();
    other.get<Body>()->setType(BodyType::Kinematic);
    other.get<Collider>()->rebuild();
  };
  frames(w, 60);
  EXPECT_EQ(rec(b).count("Ground", false), 1);
  EXPECT_EQ(rec(ground).count("Ball", false), 1);
  EXPECT_EQ(rec(a).count("Ground", false), 1);
  EXPECT_EQ(rec(ground).count("Arrow", false), 1);
  EXPECT_EQ(b.get<Body>()->type(), BodyType::Kinematic);
  ASSERT_NE(w.find("Extra"), nullptr);
  EXPECT_LT(w.find("Extra")->position().y, 1.5f);  // landed on the ground
  EXPECT_EQ(rec(ground).count("Extra", false), 1);
}

TEST(Contacts, TriggersAndSolidsGoToTheirOwnHooks) {
  struct Case {
    bool ballTrigger, groundTrigger;
  };
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "ball trigger " << c.ballTrigger << ", ground trigger "
                                    << c.groundTrigger);
    World w;
    Object& ground = box(w, "Ground", {0, 0}, {10, 1}, c.groundTrigger);
    Object& b = ball(w, "Ball", {0, 1}, 0.25f, c.ballTrigger);
    frames(w, 60);
    const bool trigger = c.ballTrigger || c.groundTrigger;
    EXPECT_EQ(rec(b).count("Ground", trigger), 1);
    EXPECT_EQ(rec(ground).count("Ball", trigger), 1);
    EXPECT_EQ(total(rec(b)), 1);
    EXPECT_EQ(total(rec(ground)), 1);
    if (trigger) EXPECT_LT(b.position().y, -1);  // a trigger does not stop it
    else EXPECT_GT(b.position().y, 0.7f);
  }
}

TEST(Contacts, OnlyEnabledComponentsHear) {
  World w;
  Object& ground = box(w, "Ground", {0, 0}, {10, 1});
  rec(ground).setEnabled(false);
  Recorder& second = ground.add<Recorder>();
  ball(w, "Ball", {0, 1});
  frames(w, 30);
  EXPECT_TRUE(rec(ground).heard.empty());
  EXPECT_EQ(second.count("Ball", false), 1);
}

TEST(Contacts, HandlersMayRemoveOrHideTheirOwnObjectOrTheOther) {
  enum class React { RemoveSelf, RemoveOther, HideOther };
  for (React r : {React::RemoveSelf, React::RemoveOther, React::HideOther}) {
    SCOPED_TRACE(static_cast<int>(r));
    World w;
    std::vector<std::string> journal;  // "who>other", kept outside the objects that go
    Object& ground = box(w, "Ground", {0, 0}, {10, 1});
    // Two balls land in the same step, a third one later.
    Object& b1 = ball(w, "Ball-1", {-2, 1});
    Object& b2 = ball(w, "Ball-2", {2, 1});
    Object& b3 = ball(w, "Ball-3", {0, 3});
    std::vector<ObjectRef> refs{ground.ref(), b1.ref(), b2.ref(), b3.ref()};
    auto react = [r, &journal](Recorder& self, Object& other) {
      EXPECT_FALSE(self.object().removing());
      EXPECT_TRUE(self.object().live());
      journal.push_back(self.object().name() + ">" + other.name());
      if (r == React::RemoveSelf) self.object().remove();
      if (r == React::RemoveOther) other.remove();
      if (r == React::HideOther) other.setActive(false);
    };
    for (Object* o : {&ground, &b1, &b2, &b3}) rec(*o).reaction = react;
    for (int i = 0; i < 90; ++i) {
      w.frame(kDt);
      // A removed object goes at the end of the frame in which it was removed, never later.
      for (const ObjectRef& ref : refs) EXPECT_FALSE(ref && ref->removing());
    }
    auto heard = [&](const std::string& entry) {
      return std::count(journal.begin(), journal.end(), entry) > 0;
    };
    if (r == React::RemoveSelf) {
      // The first landing pair removes the ground and that ball; the second ball of that step
      // still hears the ground (it exists until the frame's end), the ground no longer hears it.
      EXPECT_FALSE(refs[0]);
      EXPECT_FALSE(refs[1]);
      EXPECT_FALSE(refs[2]);
      EXPECT_EQ(journal.size(), 3u);
      ASSERT_TRUE(refs[3]);  // fell through where the ground was
      EXPECT_LT(refs[3]->position().y, -1);
    } else {
      // In each pair the first to hear removes or hides the other, which then hears nothing.
      for (const char* b : {"Ball-1", "Ball-2", "Ball-3"})
        EXPECT_FALSE(heard(std::string("Ground>") + b) && heard(std::string(b) + ">Ground"));
      EXPECT_GE(journal.size(), 2u);
    }
  }
}

TEST(Contacts, PlayerArrowsNeverTouchEachOther) {
  for (bool filtered : {true, false}) {
    SCOPED_TRACE(filtered ? "filtered" : "unfiltered (the control)");
    World w;
    w.physics().setGravity({0, 0});
    std::vector<Object*> arrows;
    for (int i = 0; i < 12; ++i) {
      // All start overlapping at the origin and fly apart or across each other.
      const float deg = i * 30.0f;
      Object& a = arrow(w, "Arrow", {0, 0}, deg, rotate({-8, 0}, deg));
      if (!filtered) a.get<Collider>()->setMask(0xFFFF), a.get<Collider>()->rebuild();
      arrows.push_back(&a);
    }
    frames(w, 30);
    int heard = 0;
    for (Object* a : arrows) heard += total(rec(*a));
    if (filtered)
      EXPECT_EQ(heard, 0);
    else
      EXPECT_GT(heard, 0);
  }
  // Both masks must agree: a ground that does not take arrows is passed even though the
  // arrow's mask takes the ground.
  World w;
  Object& ground = box(w, "Ground", {0, 0}, {10, 1});
  ground.get<Collider>()->setMask(static_cast<std::uint16_t>(~layers::kPlayerArrow));
  ground.get<Collider>()->rebuild();
  Object& a = arrow(w, "Arrow", {0, 2}, -90, {0, -10});
  frames(w, 30);
  EXPECT_TRUE(rec(a).heard.empty());
  EXPECT_LT(a.position().y, -1);
}

TEST(Contacts, TheFastestArrowDoesNotTunnelThroughAThinTarget) {
  // 34 units/s is 0.57 units a step: far more than the 0.15 of the target's width. Start
  // positions sweep a whole step so that every phase of the crossing is tried.
  int cases = 0;
  for (bool bullet : {false, true})
    for (Vec2 size : {Vec2{0.9f, 0.12f}, Vec2{1.0f, 0.08f}})
      for (float deg : {0.0f, -35.0f, 35.0f})
        for (int phase = 0; phase < 8; ++phase) {
          SCOPED_TRACE(testing::Message() << "bullet " << bullet << " size " << size.x << "x"
                                          << size.y << " angle " << deg << " phase " << phase);
          World w;
          Object& target = box(w, "Target", {3, 0}, {0.15f, 4});
          const Vec2 dir = rotate({1, 0}, deg);
          const float back = 3 + phase * (34.0f / 60.0f) / 8;
          const Vec2 start{3 - dir.x * back, -dir.y * back};
          Object& a = arrow(w, "Arrow", start, deg, dir * 34, bullet, size);
          frames(w, 20);
          // At least one contact (a slanted arrow that bounces off may touch again with its
          // tail a few frames later), and it never got through.
          EXPECT_GE(rec(a).count("Target", false), 1);
          EXPECT_GE(rec(target).count("Arrow", false), 1);
          EXPECT_LT(a.position().x, 3);
          ++cases;
        }
  EXPECT_EQ(cases, 96);
}

TEST(Contacts, ADisabledColliderReportsNothing) {
  World w;
  Object& zone = box(w, "Zone", {0, 0}, {10, 1}, true);
  zone.get<Collider>()->setEnabled(false);
  // A stuck arrow's parts: kinematic, collider off, under a platform.
  Object& platform = box(w, "Platform", {6, 0}, {2, 0.5f});
  Object& stuck = arrow(w, "Stuck", {6, 0.5f}, 90, {});
  stuck.setParent(&platform);
  stuck.get<Body>()->setType(BodyType::Kinematic);
  stuck.get<Collider>()->setEnabled(false);
  Object& b = ball(w, "Ball", {0, 2});
  Object& b2 = ball(w, "Ball-2", {6, 2}, 0.1f);
  frames(w, 60);
  EXPECT_TRUE(rec(b).heard.empty());
  EXPECT_TRUE(rec(zone).heard.empty());
  EXPECT_LT(b.position().y, -1);
  EXPECT_EQ(rec(b2).count("Platform", false), 1);
  EXPECT_EQ(rec(b2).count("Stuck", false), 0);
  EXPECT_TRUE(rec(stuck).heard.empty());
  // Enabled again, it has its shape back.
  zone.get<Collider>()->setEnabled(true);
  b.setPosition({0, 2, 0});
  frames(w, 60);
  EXPECT_EQ(rec(b).count("Zone", true), 1);
  EXPECT_EQ(rec(zone).count("Ball", true), 1);
}

TEST(Contacts, HiddenObjectsHearNothingAndOthersDoNotHearThem) {
  World w;
  Object& zone = box(w, "Zone", {0, 0}, {10, 1}, true);
  Object& b = ball(w, "Ball", {0, 2});
  zone.setActive(false);
  frames(w, 60);
  EXPECT_LT(b.position().y, -1);  // fell through where the zone is
  EXPECT_TRUE(rec(b).heard.empty());
  EXPECT_TRUE(rec(zone).heard.empty());
  // A handler hides its partner: the partner's turn in that pair is skipped.
  zone.setActive(true);
  b.setPosition({0, 2, 0});
  b.get<Body>()->setVelocity({0, 0});
  rec(zone).reaction = [](Recorder&, Object& other) { other.setActive(false); };
  rec(b).reaction = [](Recorder&, Object& other) { other.setActive(false); };
  frames(w, 60);
  EXPECT_EQ(total(rec(b)) + total(rec(zone)), 1);
}
