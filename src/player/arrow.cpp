#include "player/arrow.h"

#include <cmath>
#include <string>

#include "player/three_arrow.h"

namespace {
constexpr float kSideSpread = 10;  // degrees between the centre arrow and each side arrow
}

namespace arrow_parts {

Sounds find(engine::World& world) {
  Sounds s;
  // The upper bound is excluded, so 5 is never drawn.
  const int n = world.random().intRange(2, 5);  // 2, 3 or 4
  const std::string hitName = "Hit-Audio-" + std::to_string(n);
  if (engine::Object* o = world.find(hitName)) s.hit = o->get<engine::AudioSource>();
  if (engine::Object* o = world.find("Arrow-Audio")) s.arrow = o->get<engine::AudioSource>();
  if (engine::Object* o = world.find("Rock-Audio")) s.rock = o->get<engine::AudioSource>();
  return s;
}

void StuckSize::hold(engine::Object& arrow) {
  const engine::Object* parent = arrow.parent();
  if (!held_ || !parent) return;
  const engine::Vec3 ps = parent->lossyScale();
  if (ps == parentScale_) return;
  parentScale_ = ps;
  // Each axis on its own: a parent scaled to nothing along one cannot be divided out there, and
  // that axis keeps its local scale until the parent has a size along it. The others are held
  // all the same (an enemy's platform grows in with a depth scale of 0, and an arrow stuck in it
  // must not grow with its width and height).
  auto held = [](float world, float parent, float local) {
    return std::fabs(parent) < 1e-6f ? local : world / parent;
  };
  const engine::Vec3 local = arrow.localScale();
  arrow.setLocalScale({held(world_.x, ps.x, local.x), held(world_.y, ps.y, local.y),
                       held(world_.z, ps.z, local.z)});
}

void stick(engine::Object& arrow, engine::Object& other, engine::Body* body, bool soundOn,
           const Sounds& sounds, engine::TemplateRef blood, const engine::ObjectRef& bloodPoint,
           StuckSize& size) {
  // It becomes part of what it hit, so it moves with it and goes when it is removed.
  size.strike(arrow);
  arrow.setParent(&other, true);
  size.hold(arrow);
  if (auto* trail = arrow.getInChildren<engine::Trail>()) trail->setEnabled(false);
  if (body) {
    body->setFacesVelocity(false);
    body->setVelocity({0, 0});
    body->setType(engine::BodyType::Kinematic);
  }
  if (auto* collider = arrow.get<engine::Collider>()) collider->setEnabled(false);

  if (other.tag() == "Enemy") {
    if (soundOn && sounds.hit) sounds.hit->play();
    if (blood) {
      const engine::Vec3 tip = bloodPoint ? bloodPoint->position() : arrow.position();
      arrow.world().spawn(blood, {tip.x, tip.y, arrow.position().z}, 0);
    }
  }
  if (other.tag() == "Ground" && soundOn && sounds.rock) sounds.rock->play();
}

}  // namespace arrow_parts

// Averages the two parts of the force and adds a step, so speed jumps at the limits: (2, 4)
// averages 3 and gives 11, while (3, 4) averages 3.5 and gives 13.5.
float Arrow::LaunchSpeed(engine::Vec2 f) {
  const float s = (f.x + f.y) * 0.5f;
  if (s < 1) return s + 4;
  if (s <= 3) return s + 8;
  return s + 10;
}

void Arrow::start() {
  rb = object().get<engine::Body>();
  // In flight the body keeps the arrow pointing along its velocity (turned once a frame after
  // the physics steps), and the every-frame step has nothing to do until the arrow strikes.
  // (A contact may come before the start.)
  if (!hasHit) {
    if (rb) rb->setFacesVelocity(true);
    sleepUntilWoken();
  }
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  const arrow_parts::Sounds s = arrow_parts::find(world());
  HitAudio = s.hit;
  ArrowAudio = s.arrow;
  RockAudio = s.rock;
  const bool soundOn = Manage && Manage->Sound == 0;
  const engine::Vec2 facing = object().right();

  if (IntenseShooting) {
    if (ThreeArrows) return;  // a template with both flags stays where it is, silent
    if (soundOn && ArrowAudio) ArrowAudio->play();
    force.x = world().random().realRange(1, 12);
    force.y = world().random().realRange(1, 12);
    if (rb) rb->setVelocity(facing * (force.x + force.y));
    return;
  }

  if (soundOn && ArrowAudio) ArrowAudio->play();
  force = Manage ? Manage->force : engine::Vec2{};
  const float speed = LaunchSpeed(force);
  if (ThreeArrows) {
    if (Output.size() < 2) Output.resize(2);
    const float angle = Manage ? Manage->AngleZ : object().angle();
    if (AnotherOne) {
      const engine::Vec3 at = object().position();
      for (int k = 0; k < 2; ++k) {
        engine::Object& side = world().spawn(AnotherOne, at, 0);
        side.setAngle(k == 0 ? angle + kSideSpread : angle - kSideSpread);
        if (auto* t = side.get<ThreeArrow>()) {
          t->Force = speed;
          if (k == 0) t->Up = true;
        }
        Output[static_cast<std::size_t>(k)] = side.ref();
      }
    } else {
      world().log().error("three-arrow shot without a side-arrow template");
    }
  }
  if (rb) rb->setVelocity(facing * speed);
}

void Arrow::update() {
  if (!hasHit) return;  // in flight this step sleeps (see start)
  // Stuck: all that is left is holding the size, which only a change of the parent's scale
  // can undo. Until then the frame costs this arrow nothing.
  stuckSize_.hold(object());
  sleepUntilParentScaleChanges();
}

void Arrow::onCollision(engine::Object& other) {
  // Only the first solid contact counts (two may arrive from the same physics step).
  if (hasHit) return;
  hasHit = true;
  wake();  // the stuck arrow's step runs from this frame
  const bool soundOn = Manage && Manage->Sound == 0;
  arrow_parts::stick(object(), other, rb.get(), soundOn, {HitAudio, RockAudio, ArrowAudio},
                     BloodParticle, BloodPoint, stuckSize_);
}
