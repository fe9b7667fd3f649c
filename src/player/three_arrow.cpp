#include "player/three_arrow.h"

#include "player/arrow.h"

void ThreeArrow::start() {
  rb = object().get<engine::Body>();
  if (!hasHit) {  // in flight, as Arrow's
    if (rb) rb->setFacesVelocity(true);
    sleepUntilWoken();
  }
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  const arrow_parts::Sounds s = arrow_parts::find(world());
  HitAudio = s.hit;
  ArrowAudio = s.arrow;
  RockAudio = s.rock;
  if (ArrowAudio) ArrowAudio->play();
  if (rb) rb->setVelocity(object().right() * Force);
}

void ThreeArrow::update() {
  if (!hasHit) return;  // in flight this step sleeps (see start)
  // Stuck: all that is left is holding the size, which only a change of the parent's scale
  // can undo. Until then the frame costs this arrow nothing.
  stuckSize_.hold(object());
  sleepUntilParentScaleChanges();
}

void ThreeArrow::onCollision(engine::Object& other) {
  if (hasHit) return;
  hasHit = true;
  wake();
  arrow_parts::stick(object(), other, rb.get(), /*soundOn=*/true, {HitAudio, RockAudio, ArrowAudio},
                     BloodParticle, BloodPoint, stuckSize_);
}
