// Inside the physics: how bodies and colliders map onto Box2D.
//
// Private to src/engine/physics.cpp (and to bench/, which compares a frame with a raw Box2D
// step of the very same bodies). Game code never includes this header.
//
// Every object that takes part in the physics has one Node: one b2Body plus the colliders on
// that object. The node's body is the object's Body component when it has one, else an implicit
// kinematic body that follows the object (a collider-only object: ground, targets, triggers).
//
// A fixed step (Physics::step) goes:
//   1. sync:       for every node whose object has an enabled collider, mirror liveness into
//                  b2Body::SetEnabled, apply changed Body settings, rebuild the fixtures of a
//                  collider whose settings or world scale changed (code that builds an object
//                  outside a template adds a component, whose onCreate runs at once, and sets
//                  its fields afterwards), and
//                  teleport the body to its object's world pose when the object moved since
//                  body and object last agreed (kinematic and implicit bodies always follow
//                  their object; a dynamic body follows when a script moved or turned it). A
//                  dynamic body that a script only turned a little (an arrow keeping its point
//                  along its flight, every frame) is steered there by angular velocity within
//                  the step instead: a teleport makes the broad phase re-insert a fast body's
//                  shapes every step, which costs more than the step itself.
//   2. step:       b2World::Step; the contact listener only records begin-contacts.
//   3. write-back: every body that moved during the step (dynamic ones, kinematic ones with a
//                  velocity) writes its pose to its object; steered bodies get their own angular
//                  velocity back.
//   4. dispatch:   the recorded contacts go to the components of both objects; handlers may
//                  change anything, since Box2D is no longer inside its step.
// After the last step of a frame (Physics::advance, also when the frame had none), the objects
// of bodies that face their velocity (Body::setFacesVelocity: arrows in flight) turn to it, an
// arc tangent each; so from there to the next frame's first step the object's angle is the
// flight's direction (what dumps and the drawing show), and that step steers the body there
// (1.). The steps after the first in a frame find nothing turned, whatever the frame's length.
#pragma once

#include <box2d/box2d.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/physics.h"
#include "engine/recycling.h"

namespace engine {

class Object;

namespace physics_detail {

/// The settings of a Body as last given to Box2D.
struct BodySettings {
  float gravityScale = 1, linearDamping = 0, angularDamping = 0;
  bool fixedRotation = false, bullet = false;
  bool operator==(const BodySettings&) const = default;
};

/// The settings of a Collider, and the world scale, its fixtures were last built from.
struct ColliderSettings {
  Collider::Shape shape = Collider::Shape::Box;
  Vec2 size, offset;
  float radius = 0, density = 0, friction = 0, restitution = 0;
  bool trigger = false;
  std::uint16_t category = 0, mask = 0;
  Vec2 scale;
  bool operator==(const ColliderSettings&) const = default;
};

/// An object's world pose as the physics reads it: position and z angle in degrees.
struct Pose {
  float x = 0, y = 0, deg = 0;
  bool operator==(const Pose&) const = default;
};

/// One b2Body and the object it stands for.
struct Node {
  QV_RECYCLED_ALLOCATION  // one a shot: the memory of removed arrows' nodes is used again
  Object* object = nullptr;  // valid while the node is in use (nodes go at the object's removal)
  ObjectRef ref;             // what contacts record: checked again at dispatch
  Body* body = nullptr;      // the object's Body component; nullptr for an implicit body
  b2Body* b2 = nullptr;
  std::vector<Collider*> colliders;  // the created colliders of the object
  int enabledColliders = 0;          // of those, the enabled ones; 0 means "skip this node"
  int fixtureCount = 0;
  bool inWorld = false;  // mirrors b2Body::IsEnabled (live object with at least one fixture)
  BodySettings applied;  // of `body`
  // A setting of the body or of a collider was set, or a collider's fixtures were built, since
  // the step last looked at them; with `checkedScale` (the object's world scale then, at which
  // every enabled collider's fixtures were as its settings say), what lets the step skip them.
  bool settingsChanged = true;
  Vec2 checkedScale;
  // The pose on which object and body last agreed, seen from each side. Comparing the object's
  // pose with `objectPose` tells whether a script moved it; comparing the body's with `bodyPos`
  // and `bodyAngle` tells whether the step moved the body.
  Pose objectPose;
  b2Vec2 bodyPos{0, 0};
  float bodyAngle = 0;
  // A script turned the object of this dynamic body (without moving it): this step turns the
  // body there by angular velocity, and the body's own angular velocity comes back after it.
  bool steering = false;
  float steerRate = 0;      // radians per second that make the step end at the object's angle
  float savedAngular = 0;   // the body's own angular velocity before the step
  // The object of this implicit (collider-only) body moved a little: this step glides the body
  // there by velocity, which the broad phase handles far more cheaply than a teleport, and the
  // velocity is taken away again after the step.
  bool gliding = false;
  std::size_t index = 0;  // position in Physics::Impl::nodes
  static constexpr std::size_t kNotFacing = ~std::size_t{0};
  std::size_t facingAt = kNotFacing;  // position in Physics::Impl::facing, if the body faces
};

/// A begin-contact recorded during a step, dispatched after it.
struct ContactRecord {
  ObjectRef a, b;
  bool trigger = false;  // either collider was a trigger
};

/// Records begin-contacts during b2World::Step. It never changes the Box2D world (Debian's
/// Box2D asserts on that, and the world is locked anyway).
class ContactRecorder : public b2ContactListener {
 public:
  explicit ContactRecorder(std::vector<ContactRecord>& out) : out_(out) {}
  void BeginContact(b2Contact* contact) override;

 private:
  std::vector<ContactRecord>& out_;
};

}  // namespace physics_detail

struct Body::Impl {
  QV_RECYCLED_ALLOCATION
  Physics::Impl* physics = nullptr;  // set at creation
  physics_detail::Node* node = nullptr;
  // Kept while the body is not in Box2D yet (set before creation), and after it is gone.
  b2Vec2 velocity{0, 0};
  float angularVelocity = 0;  // radians per second
};

struct Collider::Impl {
  QV_RECYCLED_ALLOCATION
  static constexpr int kMaxFixtures = 3;  // a capsule: a box and two circles
  Physics::Impl* physics = nullptr;
  physics_detail::Node* node = nullptr;
  bool created = false;  // onCreate ran; a Body created later in the same build adopts it
  b2Fixture* fixtures[kMaxFixtures] = {};
  int fixtureCount = 0;
  physics_detail::ColliderSettings built;  // what the fixtures were built from
};

struct Physics::Impl {
  explicit Impl(World& w);
  ~Impl();

  World& world;
  std::vector<physics_detail::ContactRecord> contacts;  // reused every step
  physics_detail::ContactRecorder recorder{contacts};
  b2World b2;
  double accumulator = 0;  // game time not yet simulated
  bool stepping = false;
  bool dispatching = false;

  std::vector<physics_detail::Node*> nodes;  // every node in use, in no particular order
  // Bit i: nodes[i] has an enabled collider. The step visits those alone, in the order of
  // `nodes`, so a world of thousands of stuck arrows (no shape left) costs it nothing for them.
  std::vector<std::uint64_t> shaped;
  std::size_t shapedCount = 0;  // bits set in `shaped`
  std::vector<std::unique_ptr<physics_detail::Node>> pool;  // owns every node ever made
  std::vector<physics_detail::Node*> facing;  // nodes whose Body faces its velocity
  std::vector<physics_detail::Node*> freeNodes;             // nodes ready for reuse

  // --- building and tearing down (outside steps only) --------------------------------------
  physics_detail::Node* makeNode(Object& o, Body* body);
  void releaseNode(physics_detail::Node& n);
  /// Puts the node in `facing` or takes it out.
  void setFacing(physics_detail::Node& n, bool on);
  void attachBody(Body& b);
  void detachBody(Body& b);
  void attachCollider(Collider& c);
  void detachCollider(Collider& c);
  void joinNode(physics_detail::Node& n, Collider& c);
  void buildFixtures(Collider& c);
  void destroyFixtures(Collider& c);
  /// Whether Box2D has the node's Body settings, and fixtures built from its colliders' settings
  /// and world scale, as they are now (the usual case: checked before every step).
  bool settingsCurrent(const physics_detail::Node& n) const;
  void applySettings(physics_detail::Node& n);
  /// Brings bit n.index of `shaped` up to date.
  void markShaped(const physics_detail::Node& n);
  /// Calls f(node) for every node with an enabled collider, in the order of `nodes`.
  /// (A plain walk while most nodes have one: the same order either way.)
  template <class F>
  void forShaped(F&& f) {
    if (2 * shapedCount >= nodes.size()) {
      for (physics_detail::Node* n : nodes)
        if (n->enabledColliders > 0) f(*n);
      return;
    }
    for (std::size_t w = 0; w < shaped.size(); ++w)
      for (std::uint64_t bits = shaped[w]; bits; bits &= bits - 1)
        f(*nodes[w * 64 + std::size_t(__builtin_ctzll(bits))]);
  }
  /// Puts the body in or out of the Box2D world: in when its object is live and not being
  /// removed, and it has a fixture. Syncs its pose before it goes in.
  void refresh(physics_detail::Node& n);
  void setInWorld(physics_detail::Node& n, bool in);
  void followObject(physics_detail::Node& n);
  /// A dynamic body whose object a script turned (to `deg`) but did not move: when the turn is
  /// small, the step turns the body there by angular velocity (true); else nothing is done.
  bool steer(physics_detail::Node& n, float deg);
  /// followObject, for a node whose object's pose `p` is not objectPose any more.
  void followObject(physics_detail::Node& n, const physics_detail::Pose& p);

  // --- the fixed step ----------------------------------------------------------------------
  void syncBeforeStep();
  void writeBack();
  void dispatch();
  /// After the frame's steps: turns the objects of `facing` along their bodies' velocity.
  void turnFacing();
};

}  // namespace engine
