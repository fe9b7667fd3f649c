#include "enemies/enemy_arrow.h"

#include <cmath>

#include "enemies/spawn.h"

namespace {

engine::Ref<engine::AudioSource> findSound(engine::World& w, const char* name) {
  return engine::findComponent<engine::AudioSource>(w, name);
}

float colliderArea(const engine::Collider& c, engine::Vec3 scale) {
  const float sx = std::fabs(scale.x), sy = std::fabs(scale.y);
  switch (c.shape()) {
    case engine::Collider::Shape::Box:
      return c.size().x * sx * c.size().y * sy;
    case engine::Collider::Shape::Circle: {
      const float r = c.radius() * std::fmax(sx, sy);
      return engine::kPi * r * r;
    }
    case engine::Collider::Shape::Capsule: {
      const float w = c.size().x * sx, h = c.size().y * sy;
      const float length = std::fmax(w, h), thickness = std::fmin(w, h);
      return (length - thickness) * thickness + engine::kPi * thickness * thickness / 4;
    }
  }
  return 0;
}

}  // namespace

float EnemyArrow::shapeMass(const engine::Object& o) {
  float mass = 0;
  for (const auto& c : o.components())
    if (auto* collider = dynamic_cast<const engine::Collider*>(c.get()))
      mass += collider->density() * colliderArea(*collider, o.lossyScale());
  return mass;
}

void EnemyArrow::start() {
  engine::World& w = world();
  HitAudio = findSound(w, "Hit-Audio-1");
  RockAudio = findSound(w, "Rock-Audio");
  ShieldAudio = findSound(w, "Shield-Audio");
  rb = object().get<engine::Body>();
  Manage = engine::findComponent<::Manage>(w, "Manage");
  ArrowAudio = findSound(w, "Arrow-Audio");
  Anim = object().get<engine::Animator>();

  if (SecondaryArrow) {
    enemies::playIfOn(ShieldAudio, soundSetting());
    if (rb) rb->setVelocity({0.5f, 2});
    return;
  }
  // In flight the body keeps the arrow pointing along its velocity (turned once a frame after
  // the physics steps), and this component has nothing to do each frame until it strikes.
  if (!hasHit) {
    if (rb) rb->setFacesVelocity(true);
    sleepUntilWoken();
  }
  enemies::playIfOn(ArrowAudio, soundSetting());
  if (Manage) force = {Manage->EnemyForceX, Manage->EnemyForceY};
  if (rb) {
    // The body has no impulse call: an impulse J changes the velocity of a body of mass m by J/m.
    const engine::Vec2 impulse = force * 2;
    const float mass = shapeMass(object());
    rb->setVelocity(rb->velocity() + (mass > 0 ? impulse * (1 / mass) : impulse));
  }
}

void EnemyArrow::update() {
  // A secondary arrow spins from the start, any other once it has struck; in flight this step
  // sleeps (see start).
  if (!hasHit && !SecondaryArrow) return;
  engine::Object& self = object();
  self.setLocalAngle(self.localAngle() + RotateSpeed * world().time().dt());
}

engine::Vec3 EnemyArrow::bloodPoint() const {
  const engine::Vec3 own = object().position();
  return BloodPoint ? engine::Vec3(BloodPoint->position().xy(), own.z) : own;
}

void EnemyArrow::onTrigger(engine::Object& other) {
  // Contacts of the same step arrive one after another: once stuck (no collider) or replaced,
  // the arrow takes no more of them.
  if (hasHit || object().removing()) return;

  if (other.tag() == "Player") {
    enemies::playIfOn(HitAudio, soundSetting());
    stopArrow();
    enemies::spawnOptional(world(), BloodParticle, bloodPoint());
  }
  if (other.name() == "Ground") {
    enemies::playIfOn(RockAudio, soundSetting());
    stopArrow();
  }
  // hasHit stays false here; the removing() test above is what turns away further contacts.
  if (other.name() == "Shield") {
    enemies::spawnOptional(world(), SecondaryArrowTemplate, bloodPoint());
    if (Fire) enemies::spawnOptional(world(), FireParticle, bloodPoint());
    object().remove();
  }
}

void EnemyArrow::stopArrow() {
  if (Anim) Anim->setEnabled(false);
  if (Fire && !hasHit) enemies::spawnOptional(world(), FireParticle, bloodPoint());
  if (auto* collider = object().get<engine::Collider>()) collider->setEnabled(false);
  hasHit = true;
  wake();
  if (rb) {
    rb->setFacesVelocity(false);
    rb->setVelocity({0, 0});
    rb->setType(engine::BodyType::Kinematic);
  }
}
