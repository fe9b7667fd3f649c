// 2D physics (Box2D inside; nothing of it shows here).
//
// - World gravity is (0, -9.81). Steps are fixed, 1/60 s of game time each; a frame runs as
//   many as its game time allows (none while the time scale is 0), at most 30 (half a second):
//   a longer stall is dropped from the physics rather than caught up in one frame.
// - Dynamic bodies write their pose back to their object after each step. Kinematic bodies and
//   objects with colliders but no body take theirs from their object's world transform before
//   each step, so a stuck arrow moves with what it stuck in (a kinematic body given a velocity
//   moves by it and writes back as well). When a script moves or turns the object of a dynamic
//   body (a spawner setting a fresh arrow's angle), the body follows: a move or a large turn
//   teleports it, a small turn (an arrow keeping its point along its flight) is steered within
//   the next step, the short way round, and the body keeps its own spin.
// - A collider belongs to the Body on its own object; an object with colliders and no Body gets
//   an implicit kinematic body (colliders on child objects are separate bodies, not part of
//   their parent's). A body without any shape in the world (no collider, all colliders disabled
//   or too small) is out of the simulation: it neither moves nor is synced until it has one.
//   So are the bodies of objects that are not live (hidden, or under a hidden parent).
// - Colliders: box, circle, capsule; solid or trigger; enabled or not (a disabled collider has no
//   shape in the world at all, so it costs nothing); rebuilt before the next step when their
//   settings or their object's world scale change; a collider whose scale is zero has no shape
//   until it grows.
// - Contacts found during a step are dispatched after it, to every enabled component of both
//   objects: onTrigger when either collider is a trigger, onCollision otherwise; begin only,
//   once per pair of colliders. An object that is gone, hidden or being removed by the time its
//   turn comes (an earlier handler may have done that) hears nothing. Only pairs with at least
//   one dynamic body touch: two collider-only (or kinematic) objects never report contacts.
// - Collision filtering: a collider collides with another when each one's category is in the
//   other's mask.
// - Fast dynamic bodies get continuous collision against static and kinematic ones (never
//   against triggers: make those thick enough); `bullet` adds it against other dynamic bodies.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

enum class BodyType { Static, Kinematic, Dynamic };

/// A physics body for its object. Colliders on the same object are its shapes.
class Body : public Component {
  QV_COMPONENT(Body)
 public:
  Body();  // out of line: Impl is complete only in the physics .cpp
  ~Body() override;
  BodyType type() const { return type_; }
  void setType(BodyType t);
  Vec2 velocity() const;
  void setVelocity(Vec2 v);
  float angularVelocity() const;
  void setAngularVelocity(float degPerSecond);
  /// Mass from the shapes in the world (density × area); 0 before the body is built.
  float mass() const;

  // Settings of the body; a change takes effect before the next step.
  float gravityScale = 1;
  float linearDamping = 0;
  float angularDamping = 0;
  bool fixedRotation = false;
  /// Continuous collision against other moving bodies too (fast arrows).
  bool bullet = false;

  void onCreate() override;
  void onRemove() override;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  BodyType type_ = BodyType::Dynamic;
  std::unique_ptr<Impl> impl_;
};

/// A collision shape. Sizes are in the object's local units and follow its world scale.
class Collider : public Component {
  QV_COMPONENT(Collider)
 public:
  enum class Shape { Box, Circle, Capsule };
  Collider();  // out of line, as Body
  ~Collider() override;

  Shape shape = Shape::Box;
  /// Box: full width and height. Capsule: full length and thickness; its long axis is x when
  /// size.x >= size.y after scaling, else y. Circle: uses radius, times the larger of the
  /// absolute world scales of x and y.
  Vec2 size{1, 1};
  float radius = 0.5f;
  Vec2 offset{};
  bool trigger = false;
  /// The body's mass comes from density × area of its shapes.
  float density = 1;
  float friction = 0.4f;
  float restitution = 0;
  std::uint16_t category = 0x0001;
  std::uint16_t mask = 0xFFFF;

  /// Rebuilds the shapes now. Not needed after changing the settings above: a change is noticed
  /// and the shapes rebuilt before the next step.
  void rebuild();

  void onCreate() override;
  void onRemove() override;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 protected:
  void onEnabledChanged() override;

 private:
  std::unique_ptr<Impl> impl_;
};

/// Result of a ray cast.
struct RayHit {
  Object* object = nullptr;
  Vec2 point{};
  Vec2 normal{};
  float fraction = 1;
};

/// The physics world of a World.
class Physics {
 public:
  explicit Physics(class World& world);
  ~Physics();
  Vec2 gravity() const;
  void setGravity(Vec2 g);
  /// Runs as many fixed steps as the accumulated game time allows, each followed by its contact
  /// hooks. Called by the frame loop at step (c).
  void advance(double gameDt);
  /// One fixed step and its contact hooks.
  void step();
  /// The first solid collider along a segment (triggers are skipped), filtered by mask.
  RayHit rayCast(Vec2 from, Vec2 to, std::uint16_t mask = 0xFFFF) const;
  /// Number of bodies in the Box2D world (including the implicit ones of collider-only objects).
  int bodyCount() const;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
