// Small builders shared by the physics suites: a ground, balls, arrows, and a component that
// records the contact hooks it hears.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/world.h"
#include "scenes/layers.h"

namespace physics_test {

using namespace engine;

constexpr double kDt = 1.0 / 60.0;

/// One contact hook as a component heard it.
struct Heard {
  std::string other;
  bool trigger = false;
  bool selfRemoving = false;  // must never be true: removing objects hear nothing
  std::uint64_t frame = 0;
};

/// Records every contact hook; `reaction` runs inside the hook (after the step, so it may change
/// the physics world).
class Recorder : public Component {
  QV_COMPONENT(Recorder)
 public:
  std::vector<Heard> heard;
  std::function<void(Recorder& self, Object& other)> reaction;

  void onCollision(Object& other) override { hear(other, false); }
  void onTrigger(Object& other) override { hear(other, true); }

  int count(const std::string& other, bool trigger) const {
    int n = 0;
    for (const Heard& h : heard) n += h.other == other && h.trigger == trigger;
    return n;
  }

 private:
  void hear(Object& other, bool trigger) {
    heard.push_back({other.name(), trigger, object().removing(), world().time().frame()});
    if (reaction) reaction(*this, other);
  }
};

/// A collider-only box (ground, wall, target): an implicit kinematic body follows it.
inline Object& box(World& w, const char* name, Vec2 at, Vec2 size, bool trigger = false,
                   Object* parent = nullptr) {
  Object& o = w.create(name, parent);
  o.setPosition({at.x, at.y, 0});
  auto& c = o.add<Collider>();
  c.setShape(Collider::Shape::Box);
  c.setSize(size);
  c.setTrigger(trigger);
  o.add<Recorder>();
  return o;
}

/// A dynamic ball.
inline Object& ball(World& w, const char* name, Vec2 at, float radius = 0.25f,
                    bool trigger = false) {
  Object& o = w.create(name);
  o.setPosition({at.x, at.y, 0});
  o.add<Body>();
  auto& c = o.add<Collider>();
  c.setShape(Collider::Shape::Circle);
  c.setRadius(radius);
  c.setTrigger(trigger);
  o.add<Recorder>();
  return o;
}

/// A player arrow as the game builds it: a dynamic capsule that never touches other player
/// arrows.
inline Object& arrow(World& w, const char* name, Vec2 at, float angleDeg, Vec2 velocity,
                     bool bullet = false, Vec2 size = {0.9f, 0.12f}) {
  Object& o = w.create(name);
  o.setPosition({at.x, at.y, 0});
  o.setAngle(angleDeg);
  auto& b = o.add<Body>();
  b.setBullet(bullet);
  b.setVelocity(velocity);
  auto& c = o.add<Collider>();
  c.setShape(Collider::Shape::Capsule);
  c.setSize(size);
  c.setCategory(layers::kPlayerArrow);
  c.setMask(layers::kPlayerArrowMask);
  o.add<Recorder>();
  return o;
}

inline Recorder& rec(Object& o) { return *o.get<Recorder>(); }

inline void frames(World& w, int n) {
  for (int i = 0; i < n; ++i) w.frame(kDt);
}

}  // namespace physics_test
