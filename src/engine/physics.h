// 2D physics (Box2D inside; nothing of it shows here).
//
// - World gravity is (0, -9.81). Steps are fixed, 1/60 s of game time each; a frame runs as
//   many as its game time allows (none while the time scale is 0), at most 30 (half a second):
//   a longer stall is dropped from the physics rather than caught up in one frame.
// - Dynamic bodies write their pose back to their object after each step. Kinematic bodies and
//   objects with colliders but no body take theirs from their object's world transform before
//   each step, so a stuck arrow moves with what it stuck in (a kinematic body given a velocity
//   moves by it and writes back as well). A body can keep its object pointing along its flight
//   (Body::setFacesVelocity): the object turns after the frame's steps, as a script would turn
//   it at the end of the physics. When a script moves or turns the object of a dynamic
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

  // Settings of the body; a change takes effect before the next step. (Set through these, so
  // that the step looks at a body's settings only after one of them was set.)
  float gravityScale() const { return gravityScale_; }
  void setGravityScale(float v) { gravityScale_ = v; settingsChanged(); }
  float linearDamping() const { return linearDamping_; }
  void setLinearDamping(float v) { linearDamping_ = v; settingsChanged(); }
  float angularDamping() const { return angularDamping_; }
  void setAngularDamping(float v) { angularDamping_ = v; settingsChanged(); }
  bool fixedRotation() const { return fixedRotation_; }
  void setFixedRotation(bool v) { fixedRotation_ = v; settingsChanged(); }
  /// Continuous collision against other moving bodies too (fast arrows).
  bool bullet() const { return bullet_; }
  void setBullet(bool v) { bullet_ = v; settingsChanged(); }
  /// Keeps the object pointing along the body's flight (an arrow): once a frame, after the
  /// frame's steps (none too), the object's x axis turns to the body's velocity, and the next
  /// step steers the body there. While its object is live and not being removed.
  bool facesVelocity() const { return facesVelocity_; }
  void setFacesVelocity(bool v);

  void onCreate() override;
  void onRemove() override;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  void settingsChanged();  // tells the body's node to look at the settings before the next step

  BodyType type_ = BodyType::Dynamic;
  float gravityScale_ = 1;
  float linearDamping_ = 0;
  float angularDamping_ = 0;
  bool fixedRotation_ = false;
  bool bullet_ = false;
  bool facesVelocity_ = false;
  std::unique_ptr<Impl> impl_;
};

/// A collision shape. Sizes are in the object's local units and follow its world scale.
class Collider : public Component {
  QV_COMPONENT(Collider)
 public:
  enum class Shape { Box, Circle, Capsule };
  Collider();  // out of line, as Body
  ~Collider() override;

  // The collider's settings. A change is noticed and the shapes rebuilt before the next step
  // (the step looks at a collider's settings only after one of them was set).
  Shape shape() const { return shape_; }
  void setShape(Shape v) { shape_ = v; settingsChanged(); }
  /// Box: full width and height. Capsule: full length and thickness; its long axis is x when
  /// size.x >= size.y after scaling, else y. Circle: uses radius, times the larger of the
  /// absolute world scales of x and y.
  Vec2 size() const { return size_; }
  void setSize(Vec2 v) { size_ = v; settingsChanged(); }
  float radius() const { return radius_; }
  void setRadius(float v) { radius_ = v; settingsChanged(); }
  Vec2 offset() const { return offset_; }
  void setOffset(Vec2 v) { offset_ = v; settingsChanged(); }
  bool trigger() const { return trigger_; }
  void setTrigger(bool v) { trigger_ = v; settingsChanged(); }
  /// The body's mass comes from density × area of its shapes.
  float density() const { return density_; }
  void setDensity(float v) { density_ = v; settingsChanged(); }
  float friction() const { return friction_; }
  void setFriction(float v) { friction_ = v; settingsChanged(); }
  float restitution() const { return restitution_; }
  void setRestitution(float v) { restitution_ = v; settingsChanged(); }
  std::uint16_t category() const { return category_; }
  void setCategory(std::uint16_t v) { category_ = v; settingsChanged(); }
  std::uint16_t mask() const { return mask_; }
  void setMask(std::uint16_t v) { mask_ = v; settingsChanged(); }

  /// Rebuilds the shapes now. Not needed after changing the settings above.
  void rebuild();

  void onCreate() override;
  void onRemove() override;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 protected:
  void onEnabledChanged() override;

 private:
  void settingsChanged();  // as Body's

  Shape shape_ = Shape::Box;
  Vec2 size_{1, 1};
  float radius_ = 0.5f;
  Vec2 offset_{};
  bool trigger_ = false;
  float density_ = 1;
  float friction_ = 0.4f;
  float restitution_ = 0;
  std::uint16_t category_ = 0x0001;
  std::uint16_t mask_ = 0xFFFF;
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
  /// hooks; then turns the objects of bodies that face their velocity. Called by the frame loop
  /// at step (c).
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
