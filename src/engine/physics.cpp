// Physics on Box2D 2.4.
//
// One fixed step goes: sync (objects -> Box2D) -> b2World::Step -> write-back (dynamic bodies ->
// objects) -> dispatch of the contacts that began during the step. Debian's Box2D aborts when the
// world is changed inside its callbacks, so the listener only records; hooks run afterwards.
//
// Shapes: a collider owns its fixtures (one, or three for a capsule: a box and two circles). A
// disabled collider, or one scaled to nothing, has no fixtures at all, so it costs nothing. A body
// without fixtures is not synced. Capsules touch with up to three fixtures at once, so contacts
// are counted per collider pair and reported only when a pair starts touching.
#include "engine/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/world.h"

namespace engine {

namespace {
constexpr float kMinExtent = 0.004f;  // shapes thinner than this are left out (Box2D asserts)
constexpr int kMaxStepsPerFrame = 8;  // a long frame does not spiral into ever more steps
constexpr float kPoseEps = 1e-5f;
// Script turns of a dynamic body up to this many degrees are steered within a step.
constexpr float kMaxSteerDegrees = 45.0f;

b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
Vec2 fromB2(const b2Vec2& v) { return {v.x, v.y}; }
b2BodyType toB2(BodyType t) {
  switch (t) {
    case BodyType::Static: return b2_staticBody;
    case BodyType::Kinematic: return b2_kinematicBody;
    case BodyType::Dynamic: return b2_dynamicBody;
  }
  return b2_dynamicBody;
}
bool samePose(const b2Body* b, Vec2 p, float angleRad) {
  const b2Vec2& q = b->GetPosition();
  return std::fabs(q.x - p.x) < kPoseEps && std::fabs(q.y - p.y) < kPoseEps &&
         std::fabs(b->GetAngle() - angleRad) < kPoseEps;
}
}  // namespace

struct Body::Impl {
  b2Body* body = nullptr;
  Vec2 pendingVelocity{};
  float pendingAngular = 0;
  /// Settings applied to the Box2D body; changes are applied before the next step.
  float gravityScale = 1, linearDamping = 0, angularDamping = 0;
  bool fixedRotation = false, bullet = false;
  Vec2 writtenPos{};      // pose last written back to the object, to notice script moves
  float writtenAngle = 0;  // degrees
  bool steering = false;   // turned this step by angular velocity, not by a teleport
  float savedAngular = 0;  // rad/s to restore after a steering step
};

struct Collider::Impl {
  b2Body* host = nullptr;      // the Body's, or `own`
  b2Body* own = nullptr;       // implicit kinematic body of a collider-only object
  std::vector<b2Fixture*> fixtures;
  Vec3 builtScale{1, 1, 1};
  bool wantShape = false;      // built at least once (after onCreate)
  /// The settings the fixtures were built from: a change (settings written after the collider
  /// was added, outside a template build) rebuilds them before the next step.
  struct Built {
    Collider::Shape shape;
    Vec2 size, offset;
    float radius, density, friction, restitution;
    bool trigger;
    std::uint16_t category, mask;
    bool operator==(const Built&) const = default;
  } built{};
};

namespace {
Collider::Impl::Built settingsOf(const Collider& c) {
  return {c.shape, c.size, c.offset, c.radius, c.density, c.friction, c.restitution, c.trigger,
          c.category, c.mask};
}
}  // namespace

struct Physics::Impl : public b2ContactListener {
  explicit Impl(World& w) : world(w), b2({0.0f, -9.81f}) { b2.SetContactListener(this); }

  World& world;
  b2World b2;
  double accumulator = 0;
  std::vector<Body*> bodies;
  std::vector<Collider*> colliders;

  struct Began {
    ObjectRef a, b;
    bool sensor;
  };
  std::vector<Began> began;  // reused every step
  struct PairCount {
    const Collider* a;
    const Collider* b;
    int touching;
  };
  std::vector<PairCount> pairs;

  static Collider* colliderOf(b2Fixture* f) {
    return reinterpret_cast<Collider*>(f->GetUserData().pointer);
  }
  PairCount* pair(const Collider* a, const Collider* b, bool create) {
    if (a > b) std::swap(a, b);
    for (auto& p : pairs)
      if (p.a == a && p.b == b) return &p;
    if (!create) return nullptr;
    pairs.push_back({a, b, 0});
    return &pairs.back();
  }
  void BeginContact(b2Contact* c) override {
    Collider* a = colliderOf(c->GetFixtureA());
    Collider* b = colliderOf(c->GetFixtureB());
    if (!a || !b || &a->object() == &b->object()) return;
    PairCount* p = pair(a, b, true);
    if (p->touching++ > 0) return;  // another fixture of the same pair already touches
    bool sensor = c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor();
    began.push_back({ObjectRef(&a->object()), ObjectRef(&b->object()), sensor});
  }
  void EndContact(b2Contact* c) override {
    Collider* a = colliderOf(c->GetFixtureA());
    Collider* b = colliderOf(c->GetFixtureB());
    if (!a || !b) return;
    PairCount* p = pair(a, b, false);
    if (!p) return;
    if (--p->touching <= 0) {
      *p = pairs.back();
      pairs.pop_back();
    }
  }
  /// Forgets every pair of a collider that is going away (its fixtures are destroyed first, which
  /// ends their contacts; this catches what Box2D did not report).
  void forget(const Collider* c) {
    std::erase_if(pairs, [c](const PairCount& p) { return p.a == c || p.b == c; });
  }

  b2Body* makeBody(Object& o, b2BodyType type) {
    b2BodyDef def;
    def.type = type;
    Vec3 p = o.position();
    def.position = {p.x, p.y};
    def.angle = o.angle() * kDegToRad;
    def.enabled = o.live();
    return b2.CreateBody(&def);
  }

  void sync();
  void writeBack();
  void dispatch();
};

// --- Body ----------------------------------------------------------------------------------

Body::Body() : impl_(std::make_unique<Impl>()) {}
Body::~Body() = default;

void Body::onCreate() {
  auto& px = world().physics().impl();
  Object& o = object();
  b2Body* b = px.makeBody(o, toB2(type_));
  b->SetGravityScale(gravityScale);
  b->SetLinearDamping(linearDamping);
  b->SetAngularDamping(angularDamping);
  b->SetFixedRotation(fixedRotation);
  b->SetBullet(bullet);
  impl_->gravityScale = gravityScale;
  impl_->linearDamping = linearDamping;
  impl_->angularDamping = angularDamping;
  impl_->fixedRotation = fixedRotation;
  impl_->bullet = bullet;
  b->SetLinearVelocity(toB2(impl_->pendingVelocity));
  b->SetAngularVelocity(impl_->pendingAngular * kDegToRad);
  b->GetUserData().pointer = reinterpret_cast<std::uintptr_t>(this);
  impl_->body = b;
  impl_->writtenPos = o.position().xy();
  impl_->writtenAngle = o.angle();
  px.bodies.push_back(this);
  // Colliders created before this body move onto it.
  for (auto& c : o.components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->impl()->wantShape) col->rebuild();
}

void Body::onRemove() {
  if (!impl_->body) return;
  auto& px = world().physics().impl();
  for (auto& c : object().components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->impl()->host == impl_->body) {
      for (b2Fixture* f : col->impl()->fixtures) impl_->body->DestroyFixture(f);
      col->impl()->fixtures.clear();
      col->impl()->host = nullptr;
    }
  px.b2.DestroyBody(impl_->body);
  impl_->body = nullptr;
  std::erase(px.bodies, this);
}

void Body::setType(BodyType t) {
  type_ = t;
  if (impl_->body) {
    impl_->body->SetType(toB2(t));
    if (t != BodyType::Dynamic) {
      impl_->body->SetLinearVelocity({0, 0});
      impl_->body->SetAngularVelocity(0);
    }
  }
}

Vec2 Body::velocity() const {
  return impl_->body ? fromB2(impl_->body->GetLinearVelocity()) : impl_->pendingVelocity;
}

void Body::setVelocity(Vec2 v) {
  impl_->pendingVelocity = v;
  if (impl_->body) {
    impl_->body->SetLinearVelocity(toB2(v));
    if (v.x != 0 || v.y != 0) impl_->body->SetAwake(true);
  }
}

float Body::angularVelocity() const {
  return impl_->body ? impl_->body->GetAngularVelocity() / kDegToRad : impl_->pendingAngular;
}

void Body::setAngularVelocity(float degPerSecond) {
  impl_->pendingAngular = degPerSecond;
  if (impl_->body) impl_->body->SetAngularVelocity(degPerSecond * kDegToRad);
}

// --- Collider ------------------------------------------------------------------------------

Collider::Collider() : impl_(std::make_unique<Impl>()) {}
Collider::~Collider() = default;

void Collider::onCreate() {
  impl_->wantShape = true;
  world().physics().impl().colliders.push_back(this);
  rebuild();
}

void Collider::onRemove() {
  auto& px = world().physics().impl();
  if (impl_->host)
    for (b2Fixture* f : impl_->fixtures) impl_->host->DestroyFixture(f);
  impl_->fixtures.clear();
  impl_->host = nullptr;
  if (impl_->own) px.b2.DestroyBody(impl_->own);
  impl_->own = nullptr;
  impl_->wantShape = false;
  px.forget(this);
  std::erase(px.colliders, this);
}

void Collider::onEnabledChanged() {
  if (impl_->wantShape) rebuild();
}

void Collider::rebuild() {
  if (!impl_->wantShape) return;
  auto& px = world().physics().impl();
  Object& o = object();
  if (impl_->host)
    for (b2Fixture* f : impl_->fixtures) impl_->host->DestroyFixture(f);
  impl_->fixtures.clear();
  px.forget(this);

  // The host: the Body on this object, else an implicit kinematic body that follows the object.
  b2Body* host = nullptr;
  if (Body* b = o.get<Body>(); b && b->impl()->body) host = b->impl()->body;
  if (host && impl_->own) {
    px.b2.DestroyBody(impl_->own);
    impl_->own = nullptr;
  }
  Vec3 scale = o.lossyScale();
  impl_->builtScale = scale;
  impl_->built = settingsOf(*this);
  if (!enabled()) {
    impl_->host = host ? host : impl_->own;
    return;
  }
  if (!host) {
    if (!impl_->own) impl_->own = px.makeBody(o, b2_kinematicBody);
    host = impl_->own;
  }
  impl_->host = host;

  const float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
  const Vec2 c{offset.x * scale.x, offset.y * scale.y};
  b2FixtureDef def;
  def.density = density;
  def.friction = friction;
  def.restitution = restitution;
  def.isSensor = trigger;
  def.filter.categoryBits = category;
  def.filter.maskBits = mask;
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
  auto add = [&](const b2Shape& s) {
    def.shape = &s;
    impl_->fixtures.push_back(host->CreateFixture(&def));
  };
  switch (shape) {
    case Shape::Box: {
      float hx = size.x * sx * 0.5f, hy = size.y * sy * 0.5f;
      if (hx < kMinExtent || hy < kMinExtent) break;
      b2PolygonShape box;
      box.SetAsBox(hx, hy, toB2(c), 0);
      add(box);
      break;
    }
    case Shape::Circle: {
      float r = radius * std::max(sx, sy);
      if (r < kMinExtent) break;
      b2CircleShape circle;
      circle.m_p = toB2(c);
      circle.m_radius = r;
      add(circle);
      break;
    }
    case Shape::Capsule: {
      float len = size.x * sx, thick = size.y * sy;
      bool alongX = size.x >= size.y;
      if (!alongX) std::swap(len, thick);
      float r = thick * 0.5f, half = len * 0.5f - r;
      if (r < kMinExtent) break;
      Vec2 axis = alongX ? Vec2{1, 0} : Vec2{0, 1};
      if (half > kMinExtent) {
        b2PolygonShape box;
        box.SetAsBox(alongX ? half : r, alongX ? r : half, toB2(c), 0);
        add(box);
      } else {
        half = 0;
      }
      for (float sgn : {-1.0f, 1.0f}) {
        b2CircleShape end;
        end.m_p = toB2(c + axis * (sgn * half));
        end.m_radius = r;
        add(end);
        if (half == 0) break;  // a capsule as short as it is thick is one circle
      }
      break;
    }
  }
  if (host->GetType() == b2_dynamicBody) host->ResetMassData();
}

// --- the step ------------------------------------------------------------------------------

void Physics::Impl::sync() {
  // Colliders: rebuild on a change of world scale; implicit bodies follow their object.
  for (Collider* c : colliders) {
    auto* ci = c->impl();
    Object& o = c->object();
    if (c->enabled()) {
      Vec3 s = o.lossyScale();
      if (std::fabs(s.x - ci->builtScale.x) > kPoseEps || std::fabs(s.y - ci->builtScale.y) > kPoseEps ||
          !(ci->built == settingsOf(*c)))
        c->rebuild();
    }
    if (b2Body* own = ci->own) {
      bool live = o.live() && !o.removing();
      if (own->IsEnabled() != live) own->SetEnabled(live);
      if (!live || ci->fixtures.empty()) continue;
      Vec2 p = o.position().xy();
      float a = o.angle() * kDegToRad;
      if (!samePose(own, p, a)) own->SetTransform(toB2(p), a);
    }
  }
  for (Body* b : bodies) {
    auto* bi = b->impl();
    b2Body* body = bi->body;
    Object& o = b->object();
    bool live = o.live() && !o.removing();
    if (body->IsEnabled() != live) body->SetEnabled(live);
    if (bi->gravityScale != b->gravityScale) body->SetGravityScale(bi->gravityScale = b->gravityScale);
    if (bi->linearDamping != b->linearDamping) body->SetLinearDamping(bi->linearDamping = b->linearDamping);
    if (bi->angularDamping != b->angularDamping) body->SetAngularDamping(bi->angularDamping = b->angularDamping);
    if (bi->fixedRotation != b->fixedRotation) body->SetFixedRotation(bi->fixedRotation = b->fixedRotation);
    if (bi->bullet != b->bullet) body->SetBullet(bi->bullet = b->bullet);
    if (!live || !body->GetFixtureList()) continue;
    Vec2 p = o.position().xy();
    float deg = o.angle();
    if (body->GetType() == b2_dynamicBody) {
      // Follow only what a script did since the last write-back. A move teleports the body; a
      // turn alone (an arrow keeping its point along its flight, every frame) is reached within
      // the step by angular velocity: a teleport would make the broad phase re-insert the body's
      // shapes every step, which costs more than the whole step of a flying arrow.
      // The turn is taken the short way round (an arrow whose path crosses 180° turns by a few
      // degrees, not by almost a full turn); a large one (a spawner turning a fresh copy) is a
      // teleport, since Box2D caps the rotation of one step at 90°.
      bool moved = std::fabs(p.x - bi->writtenPos.x) > kPoseEps || std::fabs(p.y - bi->writtenPos.y) > kPoseEps;
      float turn = wrapDegrees(deg - bi->writtenAngle + 180.0f) - 180.0f;
      bool turned = std::fabs(turn) > kPoseEps;
      if (moved || std::fabs(turn) > kMaxSteerDegrees) {
        body->SetTransform(toB2(p), deg * kDegToRad);
        body->SetAwake(true);
      } else if (turned) {
        bi->steering = true;
        bi->savedAngular = body->GetAngularVelocity();
        body->SetAngularVelocity(turn * kDegToRad / static_cast<float>(Time::kFixedStep));
        body->SetAwake(true);
      }
      bi->writtenPos = p;
      bi->writtenAngle = deg;
    } else if (!samePose(body, p, deg * kDegToRad)) {
      body->SetTransform(toB2(p), deg * kDegToRad);
    }
  }
}

void Physics::Impl::writeBack() {
  for (Body* b : bodies) {
    auto* bi = b->impl();
    b2Body* body = bi->body;
    if (bi->steering) {
      bi->steering = false;
      body->SetAngularVelocity(bi->savedAngular);
    }
    if (body->GetType() != b2_dynamicBody || !body->IsEnabled() || !body->IsAwake()) continue;
    Object& o = b->object();
    Vec2 p = fromB2(body->GetPosition());
    o.setPosition({p.x, p.y, o.position().z});
    o.setAngle(body->GetAngle() / kDegToRad);
    bi->writtenPos = o.position().xy();
    bi->writtenAngle = o.angle();
  }
}

void Physics::Impl::dispatch() {
  // Hooks may remove objects, change bodies or spawn more; none of that touches `began` except
  // through new steps, which do not happen here.
  for (std::size_t i = 0; i < began.size(); ++i) {
    const Began e = began[i];
    for (int side = 0; side < 2; ++side) {
      Object* self = (side == 0 ? e.a : e.b).get();
      Object* other = (side == 0 ? e.b : e.a).get();
      if (!self || !other || self->removing() || other->removing()) continue;
      const auto& comps = self->components();
      for (std::size_t k = 0; k < comps.size(); ++k) {
        Component* c = comps[k].get();
        if (!c->enabled()) continue;
        if (e.sensor)
          c->onTrigger(*other);
        else
          c->onCollision(*other);
        if (self->removing() || other->removing()) break;
      }
    }
  }
  began.clear();
}

// --- Physics -------------------------------------------------------------------------------

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(world)) {}
Physics::~Physics() = default;

Vec2 Physics::gravity() const { return fromB2(impl_->b2.GetGravity()); }
void Physics::setGravity(Vec2 g) { impl_->b2.SetGravity(toB2(g)); }

void Physics::advance(double gameDt) {
  impl_->accumulator += gameDt;
  int steps = 0;
  while (impl_->accumulator + 1e-9 >= Time::kFixedStep) {
    impl_->accumulator -= Time::kFixedStep;
    if (++steps > kMaxStepsPerFrame) {
      impl_->accumulator = 0;
      break;
    }
    step();
  }
}

void Physics::step() {
  impl_->sync();
  impl_->b2.Step(static_cast<float>(Time::kFixedStep), 8, 3);
  impl_->writeBack();
  impl_->dispatch();
}

RayHit Physics::rayCast(Vec2 from, Vec2 to, std::uint16_t mask) const {
  struct Cb : b2RayCastCallback {
    std::uint16_t mask;
    RayHit hit;
    float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
      if (f->IsSensor() || !(f->GetFilterData().categoryBits & mask)) return -1;
      auto* c = reinterpret_cast<Collider*>(f->GetUserData().pointer);
      hit = {c ? &c->object() : nullptr, fromB2(p), fromB2(n), fraction};
      return fraction;
    }
  } cb;
  cb.mask = mask;
  if ((to - from).length() < 1e-6f) return {};
  impl_->b2.RayCast(&cb, toB2(from), toB2(to));
  return cb.hit;
}

int Physics::bodyCount() const { return impl_->b2.GetBodyCount(); }

}  // namespace engine
