// 2D physics on Box2D 2.4. The map of how objects become Box2D bodies, and the order of a fixed
// step (sync -> step -> write-back -> dispatch), is written at the top of physics_impl.h.
#include "engine/physics.h"

#include <algorithm>
#include <cmath>

#include "engine/physics_impl.h"
#include "engine/world.h"

namespace engine {

using physics_detail::ContactRecord;
using physics_detail::Node;
using physics_detail::Pose;

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// A frame whose dt is one fixed step (1/60 s as a float) must give exactly one step, even though
// the float is not exactly 1/60.
constexpr double kStepEpsilon = 1e-6;
// A long stall (a debugger, a suspended laptop) must not make the next frame simulate seconds of
// backlog in one go; game time beyond this much per frame is dropped from the physics.
constexpr int kMaxStepsPerAdvance = 30;
// Shapes thinner than this (half width, half height or radius) get no fixture: Box2D asserts on
// polygons of near-zero area, and such a shape could not collide sensibly anyway.
constexpr float kMinHalfExtent = b2_linearSlop;
// Script turns of a dynamic body up to this much are steered within one step; larger ones (a
// spawner turning a fresh copy) teleport. Box2D caps the rotation of one step at 90 degrees.
constexpr float kMaxSteerDegrees = 45;
constexpr float kMaxGlide = 1;  // units per step a follower glides; farther moves teleport
constexpr float kStep = static_cast<float>(Time::kFixedStep);

b2BodyType toBox2D(BodyType t) {
  switch (t) {
    case BodyType::Static: return b2_staticBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Dynamic: return b2_dynamicBody;
  }
  return b2_dynamicBody;
}

inline Pose poseOf(const Object& o) {
  const Vec3 p = o.position();
  return {p.x, p.y, o.angle()};
}

Node* nodeOf(b2Fixture* f) {
  return reinterpret_cast<Node*>(f->GetBody()->GetUserData().pointer);
}

const Collider* colliderOf(b2Fixture* f) {
  return reinterpret_cast<const Collider*>(f->GetUserData().pointer);
}

}  // namespace

// --- contacts, recorded inside the step --------------------------------------------------

void physics_detail::ContactRecorder::BeginContact(b2Contact* contact) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  const Collider* ca = colliderOf(fa);
  const Collider* cb = colliderOf(fb);
  // A collider of several fixtures is reported once per pair, when its first fixture pair
  // begins to touch, not again for each further one. Every shape is one fixture today (a
  // capsule too), so the search runs only should that change.
  const bool several = ca->impl()->fixtureCount > 1 || cb->impl()->fixtureCount > 1;
  for (b2ContactEdge* e = several ? fa->GetBody()->GetContactList() : nullptr; e; e = e->next) {
    b2Contact* other = e->contact;
    if (other == contact || !other->IsTouching()) continue;
    const Collider* oa = colliderOf(other->GetFixtureA());
    const Collider* ob = colliderOf(other->GetFixtureB());
    if ((oa == ca && ob == cb) || (oa == cb && ob == ca)) return;
  }
  out_.push_back({nodeOf(fa)->ref, nodeOf(fb)->ref, fa->IsSensor() || fb->IsSensor()});
}

// --- Physics -----------------------------------------------------------------------------

Physics::Impl::Impl(World& w) : world(w), b2(b2Vec2(0.0f, -9.81f)) {
  b2.SetContactListener(&recorder);
  contacts.reserve(256);
}

// The b2World frees whatever bodies are left; nodes do not own theirs.
Physics::Impl::~Impl() = default;

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(world)) {}
Physics::~Physics() = default;

Vec2 Physics::gravity() const {
  b2Vec2 g = impl_->b2.GetGravity();
  return {g.x, g.y};
}

void Physics::setGravity(Vec2 g) { impl_->b2.SetGravity({g.x, g.y}); }

void Physics::advance(double gameDt) {
  Impl& p = *impl_;
  if (p.stepping || p.dispatching) return;  // a contact hook asked for more physics: ignore
  if (gameDt > 0) p.accumulator += gameDt;
  int steps = 0;
  while (p.accumulator >= Time::kFixedStep - kStepEpsilon) {
    if (steps == kMaxStepsPerAdvance) {
      p.accumulator = 0;
      break;
    }
    p.accumulator = std::max(0.0, p.accumulator - Time::kFixedStep);
    step();
    ++steps;
  }
  // Drop the rounding dust a step leaves, so it never adds up to a step of its own. (Without a
  // step the remainder is real time to come: a very slow time scale still gets there.)
  if (steps > 0 && p.accumulator < kStepEpsilon) p.accumulator = 0;
  p.turnFacing();
}

void Physics::step() {
  Impl& p = *impl_;
  if (p.stepping || p.dispatching) return;
  p.syncBeforeStep();
  p.stepping = true;
  p.b2.Step(kStep, kVelocityIterations, kPositionIterations);
  p.stepping = false;
  p.writeBack();
  p.dispatch();
}

namespace {

/// A capsule is a thin box with a radius (see buildFixtures); Box2D's own ray cast of a polygon
/// leaves its radius out, so these are cast here: true when the fixture is one.
bool isCapsule(const b2Fixture* f) {
  if (f->GetType() != b2Shape::e_polygon) return false;
  const auto* p = static_cast<const b2PolygonShape*>(f->GetShape());
  return p->m_count == 4 && p->m_radius > 2 * b2_polygonRadius;
}

/// The ray's first entry into the fixture's capsule: a segment with a radius around it.
bool rayCastCapsule(const b2Fixture* f, const b2RayCastInput& in, b2RayCastOutput* out) {
  const auto* p = static_cast<const b2PolygonShape*>(f->GetShape());
  const b2Transform& xf = f->GetBody()->GetTransform();
  // The long sides run along the axis; the segment joins the middles of the short ones.
  const b2Vec2* v = p->m_vertices;
  const bool firstLong = (v[1] - v[0]).LengthSquared() >= (v[2] - v[1]).LengthSquared();
  const float thin = 0.5f * (firstLong ? (v[2] - v[1]).Length() : (v[1] - v[0]).Length());
  b2Vec2 a = firstLong ? 0.5f * (v[0] + v[3]) : 0.5f * (v[0] + v[1]);
  b2Vec2 b = firstLong ? 0.5f * (v[1] + v[2]) : 0.5f * (v[2] + v[3]);
  // The box reaches past the segment by its own thickness, which the radius makes up for.
  b2Vec2 along = b - a;
  along.Normalize();
  a += thin * along;
  b -= thin * along;
  const float r = p->m_radius + thin;
  // In the shape's own frame.
  const b2Vec2 p1 = b2MulT(xf, in.p1), d = b2MulT(xf.q, in.p2 - in.p1);
  const b2Vec2 axis = b - a;
  const float len2 = axis.LengthSquared();
  float best = in.maxFraction;
  b2Vec2 normal{};
  bool hit = false;
  auto circleAt = [&](b2Vec2 c) {  // the entry into a circle of radius r about c
    const b2Vec2 s = p1 - c;
    const float qa = b2Dot(d, d), qb = b2Dot(s, d), qc = b2Dot(s, s) - r * r;
    const float disc = qb * qb - qa * qc;
    if (qc < 0 || qb > 0 || disc < 0 || qa <= 0) return;  // inside, or moving away, or missed
    const float t = (-qb - std::sqrt(disc)) / qa;
    if (t < 0 || t > best) return;
    best = t;
    normal = s + t * d;
    normal.Normalize();
    hit = true;
  };
  circleAt(a);
  circleAt(b);
  if (len2 > 0) {  // the straight sides, within the segment's length
    const b2Vec2 u = (1 / std::sqrt(len2)) * axis;
    const b2Vec2 n{-u.y, u.x};
    const float h = b2Dot(p1 - a, n), dn = b2Dot(d, n);
    for (float side : {1.0f, -1.0f}) {
      const float off = side * h;  // distance out of this side's line
      const float toward = side * dn;
      if (off < r || toward >= 0) continue;  // not outside this side, or moving away from it
      const float t = (r - off) / toward;
      if (t < 0 || t > best) continue;
      const float along = b2Dot(p1 + t * d - a, u);
      if (along < 0 || along * along > len2) continue;
      best = t;
      normal = side * n;
      hit = true;
    }
  }
  if (!hit) return false;
  out->fraction = best;
  out->normal = b2Mul(xf.q, normal);
  return true;
}

}  // namespace

RayHit Physics::rayCast(Vec2 from, Vec2 to, std::uint16_t mask) const {
  RayHit hit;
  if (from == to) return hit;  // Box2D asserts on a zero-length ray
  // Box2D's world ray cast, with capsules cast here: the broad phase finds the candidates in
  // order of its tree, and each nearer hit clips the ray.
  const b2BroadPhase& broad = impl_->b2.GetContactManager().m_broadPhase;
  struct Wrapper {
    const b2BroadPhase& broad;
    std::uint16_t mask;
    RayHit& hit;
    float RayCastCallback(const b2RayCastInput& in, std::int32_t proxyId) {
      auto* proxy = static_cast<b2FixtureProxy*>(broad.GetUserData(proxyId));
      b2Fixture* f = proxy->fixture;
      if (f->IsSensor() || (f->GetFilterData().categoryBits & mask) == 0) return in.maxFraction;
      Object* o = nodeOf(f)->object;
      // Hidden or removed since the last step: its body leaves Box2D at the next sync.
      if (!o->live() || o->removing()) return in.maxFraction;
      b2RayCastOutput out;
      if (!(isCapsule(f) ? rayCastCapsule(f, in, &out) : f->RayCast(&out, in, proxy->childIndex)))
        return in.maxFraction;
      const b2Vec2 point = (1.0f - out.fraction) * in.p1 + out.fraction * in.p2;
      hit = {o, {point.x, point.y}, {out.normal.x, out.normal.y}, out.fraction};
      return out.fraction;  // clip the ray: only nearer hits are reported from now on
    }
  } wrapper{broad, mask, hit};
  b2RayCastInput input;
  input.p1 = {from.x, from.y};
  input.p2 = {to.x, to.y};
  input.maxFraction = 1;
  broad.RayCast(&wrapper, input);
  return hit;
}

int Physics::bodyCount() const { return impl_->b2.GetBodyCount(); }

// --- 1. sync: objects to bodies ----------------------------------------------------------

void Physics::Impl::syncBeforeStep() {
  // Nodes with no shape in the world (a stuck arrow) are not visited at all. Of the others, a
  // node whose settings and pose are as Box2D last had them (most of them, every step) costs a
  // few comparisons and no call into Box2D.
  forShaped([this](Node& n) {
    const Object& o = *n.object;
    if (!o.live() || o.removing()) {
      setInWorld(n, false);
      return;
    }
    if (!settingsCurrent(n)) applySettings(n);
    if (n.fixtureCount == 0) {  // every shape too small at this scale
      setInWorld(n, false);
      return;
    }
    if (!n.inWorld) {
      setInWorld(n, true);  // syncs the pose on the way in
      return;
    }
    const Pose p = poseOf(o);
    if (p.x == n.objectPose.x && p.y == n.objectPose.y) {
      if (p.deg == n.objectPose.deg || steer(n, p.deg)) return;  // still, or turned a little
    }
    followObject(n, p);
  });
}

void Physics::Impl::markShaped(const Node& n) {
  const std::size_t word = n.index / 64;
  if (word >= shaped.size()) shaped.resize(word + 1, 0);
  const std::uint64_t bit = std::uint64_t{1} << (n.index % 64);
  const bool was = (shaped[word] & bit) != 0, is = n.enabledColliders > 0;
  if (was == is) return;
  shaped[word] ^= bit;
  if (is)
    ++shapedCount;
  else
    --shapedCount;
}

namespace {

physics_detail::BodySettings settingsOf(const Body& b) {
  return {b.gravityScale(), b.linearDamping(), b.angularDamping(), b.fixedRotation(), b.bullet()};
}

physics_detail::ColliderSettings settingsOf(const Collider& c, Vec3 scale) {
  return {c.shape(),       c.size(),    c.offset(),   c.radius(), c.density(), c.friction(),
          c.restitution(), c.trigger(), c.category(), c.mask(),   {scale.x, scale.y}};
}

}  // namespace

inline bool Physics::Impl::steer(Node& n, float deg) {
  b2Body& b = *n.b2;
  if (b.GetType() != b2_dynamicBody) return false;
  // Turned, not moved: take the short way round, and steer if it is small.
  const float turn = wrapDegrees(deg - n.objectPose.deg + 180) - 180;
  if (!(std::fabs(turn) <= kMaxSteerDegrees)) return false;
  // On top of its own spin; Box2D damps angular velocity before it integrates, so ask for that
  // much more.
  n.steering = true;
  n.savedAngular = b.GetAngularVelocity();
  n.steerRate = n.savedAngular + turn * kDegToRad / kStep * (1 + kStep * b.GetAngularDamping());
  b.SetAwake(true);  // (SetAngularVelocity wakes it only for a rate other than 0)
  b.SetAngularVelocity(n.steerRate);
  return true;  // objectPose is brought up to date by the write-back
}

bool Physics::Impl::settingsCurrent(const Node& n) const {
  if (n.settingsChanged) return false;
  const Vec3 scale = n.object->lossyScale();
  return scale.x == n.checkedScale.x && scale.y == n.checkedScale.y;
}

void Physics::Impl::applySettings(Node& n) {
  if (n.body) {
    const physics_detail::BodySettings want = settingsOf(*n.body);
    if (!(want == n.applied)) {
      b2Body& b = *n.b2;
      b.SetGravityScale(want.gravityScale);
      b.SetLinearDamping(want.linearDamping);
      b.SetAngularDamping(want.angularDamping);
      b.SetFixedRotation(want.fixedRotation);
      b.SetBullet(want.bullet);
      n.applied = want;
    }
  }
  const Vec3 scale = n.object->lossyScale();
  for (Collider* c : n.colliders) {
    if (!c->enabled() || settingsOf(*c, scale) == c->impl()->built) continue;
    destroyFixtures(*c);
    buildFixtures(*c);
  }
  n.settingsChanged = false;
  n.checkedScale = {scale.x, scale.y};
}

void Physics::Impl::followObject(Node& n) {
  const Pose p = poseOf(*n.object);
  if (!(p == n.objectPose)) followObject(n, p);
}

void Physics::Impl::followObject(Node& n, const Pose& p) {
  b2Body& b = *n.b2;
  if (n.inWorld && p.x == n.objectPose.x && p.y == n.objectPose.y && steer(n, p.deg)) return;
  if (n.inWorld && !n.body) {
    // A follower (a bobbing platform, an archer riding it): small moves glide.
    const b2Vec2 at = b.GetPosition();
    const float dx = p.x - at.x, dy = p.y - at.y;
    const float turn = wrapDegrees(p.deg - b.GetAngle() * kRadToDeg + 180) - 180;
    if (dx * dx + dy * dy <= kMaxGlide * kMaxGlide && std::fabs(turn) <= kMaxSteerDegrees) {
      b.SetLinearVelocity({dx / kStep, dy / kStep});
      b.SetAngularVelocity(turn * kDegToRad / kStep);
      b.SetAwake(true);
      n.gliding = true;
      n.objectPose = p;
      return;
    }
  }
  float rad = p.deg * kDegToRad;
  b.SetTransform({p.x, p.y}, rad);
  if (b.GetType() != b2_staticBody) b.SetAwake(true);
  n.objectPose = p;
  n.bodyPos = n.b2->GetPosition();
  n.bodyAngle = n.b2->GetAngle();
}

void Physics::Impl::setInWorld(Node& n, bool in) {
  if (n.inWorld == in) return;
  if (in) followObject(n);  // move it while it is still out: no broad-phase work twice
  n.inWorld = in;
  n.b2->SetEnabled(in);
}

void Physics::Impl::refresh(Node& n) {
  const Object& o = *n.object;
  setInWorld(n, n.fixtureCount > 0 && o.live() && !o.removing());
}

// --- 3. write-back: bodies to objects ----------------------------------------------------

namespace {

// Out of the write-back's way: most bodies that move belong to root objects.
[[gnu::noinline]] void writeUnderParent(Object& o, Node& n, b2Vec2 pos, float deg) {
  o.setPosition({pos.x, pos.y, o.position().z});
  o.setAngle(deg);
  // Read the pose back rather than keep what was written: under a parent the round trip
  // through local space may round, and that must not count as "a script moved it".
  n.objectPose = poseOf(o);
}

}  // namespace

void Physics::Impl::writeBack() {
  // A node in the world has a shape, so only those are visited (no shape: out of the world).
  // (Inlined into the walk: a call per body is a tenth of what a moving body costs here.)
  forShaped([](Node& node) __attribute__((always_inline)) {
    Node* n = &node;
    if (!n->inWorld) return;
    b2Body* b = n->b2;
    if (n->steering) {
      // The body's own angular velocity, as the step would have left it: damped, plus whatever
      // the contacts of the step added on top of the steering.
      n->steering = false;
      const float damp = 1 / (1 + kStep * b->GetAngularDamping());
      b->SetAngularVelocity(b->GetAngularVelocity() + (n->savedAngular - n->steerRate) * damp);
    }
    if (n->gliding) {
      // The object leads a follower: the body arrived where it was sent; nothing is written back.
      n->gliding = false;
      b->SetLinearVelocity({0, 0});
      b->SetAngularVelocity(0);
      n->bodyPos = b->GetPosition();
      n->bodyAngle = b->GetAngle();
      return;
    }
    const b2Vec2 pos = b->GetPosition();
    const float angle = b->GetAngle();
    // Static bodies, resting or sleeping bodies and implicit ones did not move: nothing to do.
    if (pos == n->bodyPos && angle == n->bodyAngle) return;
    Object& o = *n->object;
    const float deg = angle * kRadToDeg;
    if (o.parent()) {
      writeUnderParent(o, *n, pos, deg);
    } else {  // a root object keeps exactly what it was given
      o.setLocalPosition({pos.x, pos.y, o.localPosition().z});
      o.setLocalAngle(deg);
      n->objectPose = {pos.x, pos.y, deg};
    }
    n->bodyPos = pos;
    n->bodyAngle = angle;
  });
}

// --- after the frame's steps: objects that face their flight -----------------------------

void Physics::Impl::turnFacing() {
  for (Node* n : facing) {
    Object& o = *n->object;
    if (!o.live() || o.removing()) continue;
    const b2Vec2 v = n->b2->GetLinearVelocity();
    o.setAngle(std::atan2(v.y, v.x) * kRadToDeg);
  }
}

void Physics::Impl::setFacing(Node& n, bool on) {
  if (on == (n.facingAt != Node::kNotFacing)) return;
  if (on) {
    n.facingAt = facing.size();
    facing.push_back(&n);
    return;
  }
  Node* last = facing.back();
  facing[n.facingAt] = last;
  last->facingAt = n.facingAt;
  facing.pop_back();
  n.facingAt = Node::kNotFacing;
}

// --- 4. dispatch: contact hooks after the step -------------------------------------------

namespace {

// Calls the hook on every enabled component of `to`, unless `to` is gone, hidden or on its way
// out by now (an earlier handler of this step may have removed or hidden it).
void deliver(const ObjectRef& to, const ObjectRef& other, bool trigger) {
  Object* o = to.get();
  Object* x = other.get();
  if (!o || !x || o->removing() || !o->live()) return;
  const auto& comps = o->components();
  // By index with the count taken now: a handler may add components (they hear the next one).
  const std::size_t count = comps.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = comps[i].get();
    if (!c->enabled()) continue;
    if (trigger)
      c->onTrigger(*x);
    else
      c->onCollision(*x);
  }
}

}  // namespace

void Physics::Impl::dispatch() {
  struct Guard {
    Impl& p;
    ~Guard() {
      p.contacts.clear();  // keeps its capacity: no allocation in steady state
      p.dispatching = false;
    }
  } guard{*this};
  dispatching = true;
  // Handlers cannot add records (no step runs during dispatch), so the size is fixed.
  for (std::size_t i = 0; i < contacts.size(); ++i) {
    const ContactRecord& c = contacts[i];
    deliver(c.a, c.b, c.trigger);
    deliver(c.b, c.a, c.trigger);
  }
}

// --- nodes -------------------------------------------------------------------------------

Node* Physics::Impl::makeNode(Object& o, Body* body) {
  Node* n;
  if (freeNodes.empty()) {
    pool.push_back(std::make_unique<Node>());
    n = pool.back().get();
  } else {
    n = freeNodes.back();
    freeNodes.pop_back();
  }
  n->object = &o;
  n->ref = o.ref();
  n->body = body;
  n->colliders.clear();
  n->enabledColliders = 0;
  n->fixtureCount = 0;
  n->inWorld = false;
  n->steering = false;
  n->settingsChanged = true;
  n->objectPose = poseOf(o);

  b2BodyDef def;
  def.type = body ? toBox2D(body->type()) : b2_kinematicBody;
  def.position = {n->objectPose.x, n->objectPose.y};
  def.angle = n->objectPose.deg * kDegToRad;
  def.enabled = false;  // goes in with its first fixture (refresh)
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(n);
  if (body) {
    n->applied = settingsOf(*body);
    def.gravityScale = n->applied.gravityScale;
    def.linearDamping = n->applied.linearDamping;
    def.angularDamping = n->applied.angularDamping;
    def.fixedRotation = n->applied.fixedRotation;
    def.bullet = n->applied.bullet;
    def.linearVelocity = body->impl()->velocity;
    def.angularVelocity = body->impl()->angularVelocity;
  }
  n->b2 = b2.CreateBody(&def);
  n->bodyPos = n->b2->GetPosition();
  n->bodyAngle = n->b2->GetAngle();

  n->index = nodes.size();
  nodes.push_back(n);
  markShaped(*n);
  return n;
}

void Physics::Impl::releaseNode(Node& n) {
  b2.DestroyBody(n.b2);  // its fixtures go with it
  Node* last = nodes.back();
  const std::size_t lastIndex = last->index;
  nodes[n.index] = last;
  last->index = n.index;
  nodes.pop_back();
  markShaped(*last);
  n.enabledColliders = 0;
  n.index = lastIndex;
  markShaped(n);  // the last place, now empty
  n.b2 = nullptr;
  n.object = nullptr;
  n.ref.reset();
  n.body = nullptr;
  n.colliders.clear();
  freeNodes.push_back(&n);
}

void Physics::Impl::attachBody(Body& b) {
  Object& o = b.object();
  Body::Impl& bi = *b.impl();
  bi.physics = this;
  // Colliders created before their Body (listed first, or added to the object earlier) are on
  // an implicit body, or wait for this one.
  Node* n = nullptr;
  for (const auto& comp : o.components())
    if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->impl()->node) n = c->impl()->node;
  if (n && !n->body) {
    // Take over the implicit body: it becomes this Body, with its settings.
    n->body = &b;
    b2Body* body = n->b2;
    body->SetType(toBox2D(b.type()));
    body->SetLinearVelocity(bi.velocity);
    body->SetAngularVelocity(bi.angularVelocity);
    n->applied = {};  // the implicit body's defaults: applySettings brings the Body's
    applySettings(*n);
  } else {
    n = makeNode(o, &b);
  }
  bi.node = n;
  setFacing(*n, b.facesVelocity());
  for (const auto& comp : o.components())
    if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->impl()->created && !c->impl()->node)
      joinNode(*n, *c);
  refresh(*n);
}

void Physics::Impl::detachBody(Body& b) {
  Body::Impl& bi = *b.impl();
  Node* n = bi.node;
  if (!n) return;
  bi.velocity = n->b2->GetLinearVelocity();
  bi.angularVelocity = n->b2->GetAngularVelocity();
  // Only happens while the whole object goes: its colliders lose their shapes with the body.
  for (Collider* c : n->colliders) {
    c->impl()->node = nullptr;
    c->impl()->fixtureCount = 0;
  }
  bi.node = nullptr;
  setFacing(*n, false);
  releaseNode(*n);
}

void Physics::Impl::attachCollider(Collider& c) {
  Object& o = c.object();
  Collider::Impl& ci = *c.impl();
  ci.physics = this;
  ci.created = true;
  Node* n = nullptr;
  if (Body* b = o.get<Body>()) {
    n = b->impl()->node;
    if (!n) return;  // its Body is created later in this build and adopts this collider
  } else {
    for (const auto& comp : o.components())
      if (auto* other = dynamic_cast<Collider*>(comp.get()); other && other->impl()->node)
        n = other->impl()->node;
    if (!n) n = makeNode(o, nullptr);
  }
  joinNode(*n, c);
  refresh(*n);
}

void Physics::Impl::joinNode(Node& n, Collider& c) {
  c.impl()->node = &n;
  n.colliders.push_back(&c);
  if (c.enabled()) {
    ++n.enabledColliders;
    markShaped(n);
    buildFixtures(c);
  }
}

void Physics::Impl::detachCollider(Collider& c) {
  Collider::Impl& ci = *c.impl();
  Node* n = ci.node;
  ci.created = false;
  if (!n) return;
  destroyFixtures(c);
  if (c.enabled()) {
    --n->enabledColliders;
    markShaped(*n);
  }
  n->colliders.erase(std::remove(n->colliders.begin(), n->colliders.end(), &c),
                     n->colliders.end());
  ci.node = nullptr;
  if (!n->body && n->colliders.empty())
    releaseNode(*n);
  else
    refresh(*n);
}

// --- fixtures ----------------------------------------------------------------------------

void Physics::Impl::buildFixtures(Collider& c) {
  Collider::Impl& ci = *c.impl();
  Node& n = *ci.node;
  const Vec3 scale = c.object().lossyScale();
  ci.built = settingsOf(c, scale);
  n.settingsChanged = true;  // the step checks the node's world scale against this build
  const float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
  // The offset follows the scale's sign too: a mirrored object mirrors where its shape sits.
  const b2Vec2 centre{c.offset().x * scale.x, c.offset().y * scale.y};

  b2FixtureDef def;
  def.density = c.density();
  def.friction = c.friction();
  def.restitution = c.restitution();
  def.isSensor = c.trigger();
  def.filter.categoryBits = c.category();
  def.filter.maskBits = c.mask();
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&c);

  auto add = [&](const b2Shape& shape, float density) {
    def.shape = &shape;
    def.density = density;
    ci.fixtures[ci.fixtureCount++] = n.b2->CreateFixture(&def);
    ++n.fixtureCount;
  };
  auto circle = [&](b2Vec2 at, float r, float density) {
    b2CircleShape s;
    s.m_p = at;
    s.m_radius = r;
    add(s, density);
  };

  switch (c.shape()) {
    case Collider::Shape::Box: {
      const float hx = c.size().x * sx * 0.5f, hy = c.size().y * sy * 0.5f;
      if (hx < kMinHalfExtent || hy < kMinHalfExtent) return;
      b2PolygonShape s;
      s.SetAsBox(hx, hy, centre, 0);
      add(s, c.density());
      return;
    }
    case Collider::Shape::Circle: {
      const float r = c.radius() * std::max(sx, sy);
      if (r < kMinHalfExtent) return;
      circle(centre, r, c.density());
      return;
    }
    case Collider::Shape::Capsule: {
      // Box2D 2.4 has no capsule shape, but a polygon carries a radius that collision and
      // time of impact both honour: a thin box along the axis with the capsule's radius is the
      // capsule itself, in one fixture (three pieces cost the broad phase and the solver three
      // times over for every arrow).
      const float w = c.size().x * sx, h = c.size().y * sy;
      const bool alongX = w >= h;
      const float length = alongX ? w : h;
      const float r = (alongX ? h : w) * 0.5f;
      if (r < kMinHalfExtent) return;
      const float core = length * 0.5f - r;  // half length of the straight part
      if (core < kMinHalfExtent) {  // as short as it is thick: a circle
        circle(centre, r, c.density());
        return;
      }
      // The box is as thin as Box2D allows; its radius makes up the rest, so that sides and ends
      // lie where the capsule's do.
      const float thin = kMinHalfExtent;
      if (r < 2 * thin) {  // too thin to round: a plain box
        b2PolygonShape s;
        s.SetAsBox(alongX ? length * 0.5f : r, alongX ? r : length * 0.5f, centre, 0);
        add(s, c.density());
        return;
      }
      b2PolygonShape s;
      if (alongX)
        s.SetAsBox(core + thin, thin, centre, 0);
      else
        s.SetAsBox(thin, core + thin, centre, 0);
      s.m_radius = r - thin;
      // Box2D weighs a polygon by its corners alone: the density is scaled so that the mass is
      // density times the capsule's true area, (2 core)(2 r) + pi r^2.
      const float coreArea = 4 * (core + thin) * thin;
      const float trueArea = 4 * core * r + b2_pi * r * r;
      add(s, c.density() * trueArea / coreArea);
      return;
    }
  }
}

void Physics::Impl::destroyFixtures(Collider& c) {
  Collider::Impl& ci = *c.impl();
  for (int i = 0; i < ci.fixtureCount; ++i) ci.node->b2->DestroyFixture(ci.fixtures[i]);
  ci.node->fixtureCount -= ci.fixtureCount;
  ci.fixtureCount = 0;
}

// --- Body --------------------------------------------------------------------------------

Body::Body() : impl_(std::make_unique<Impl>()) {}

Body::~Body() {
  if (impl_->node) impl_->physics->detachBody(*this);
}

void Body::onCreate() { world().physics().impl().attachBody(*this); }

void Body::onRemove() {
  if (impl_->node) impl_->physics->detachBody(*this);
}

void Body::setType(BodyType t) {
  type_ = t;
  if (impl_->node) impl_->node->b2->SetType(toBox2D(t));
}

Vec2 Body::velocity() const {
  b2Vec2 v = impl_->node ? impl_->node->b2->GetLinearVelocity() : impl_->velocity;
  return {v.x, v.y};
}

void Body::setVelocity(Vec2 v) {
  impl_->velocity = {v.x, v.y};
  if (impl_->node) impl_->node->b2->SetLinearVelocity(impl_->velocity);
}

float Body::angularVelocity() const {
  float w = impl_->node ? impl_->node->b2->GetAngularVelocity() : impl_->angularVelocity;
  return w * kRadToDeg;
}

void Body::setAngularVelocity(float degPerSecond) {
  impl_->angularVelocity = degPerSecond * kDegToRad;
  if (impl_->node) impl_->node->b2->SetAngularVelocity(impl_->angularVelocity);
}

void Body::setFacesVelocity(bool v) {
  facesVelocity_ = v;
  if (impl_->node) impl_->physics->setFacing(*impl_->node, v);
}

void Body::settingsChanged() {
  if (impl_->node) impl_->node->settingsChanged = true;
}

float Body::mass() const { return impl_->node ? impl_->node->b2->GetMass() : 0.0f; }

// --- Collider ----------------------------------------------------------------------------

Collider::Collider() : impl_(std::make_unique<Impl>()) {}

Collider::~Collider() {
  if (impl_->node) impl_->physics->detachCollider(*this);
}

void Collider::onCreate() { world().physics().impl().attachCollider(*this); }

void Collider::onRemove() {
  if (impl_->created) impl_->physics->detachCollider(*this);
}

void Collider::settingsChanged() {
  if (impl_->node) impl_->node->settingsChanged = true;
}

void Collider::rebuild() {
  Impl& ci = *impl_;
  if (!ci.node || !enabled()) return;
  ci.physics->destroyFixtures(*this);
  ci.physics->buildFixtures(*this);
  ci.physics->refresh(*ci.node);
}

void Collider::onEnabledChanged() {
  Impl& ci = *impl_;
  if (!ci.node) return;  // not in the world yet: the flag is read when it joins
  if (enabled()) {
    ++ci.node->enabledColliders;
    ci.physics->markShaped(*ci.node);
    ci.physics->buildFixtures(*this);
  } else {
    ci.physics->destroyFixtures(*this);
    --ci.node->enabledColliders;
    ci.physics->markShaped(*ci.node);
  }
  ci.physics->refresh(*ci.node);
}

}  // namespace engine
