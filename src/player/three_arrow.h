// A side arrow of the three-arrow shot: launched at the speed the centre arrow gives it, along
// the facing direction the centre arrow turned it to; otherwise it flies and sticks like Arrow.
// Its launch, hit and rock sounds play whatever the sound setting is.
#pragma once

#include "engine/world.h"
#include "game/manage.h"
#include "player/arrow.h"

class ThreeArrow : public engine::Component {
  QV_COMPONENT(ThreeArrow)
 public:
  float Force = 0;                             // launch speed, given by the centre arrow
  bool hasHit = false;
  float power = 10;                            // unused
  engine::Ref<engine::Body> rb;
  engine::Ref<::Manage> Manage;
  engine::TemplateRef BloodParticle = nullptr;
  engine::ObjectRef BloodPoint;
  engine::Ref<engine::AudioSource> HitAudio;
  engine::Ref<engine::AudioSource> RockAudio;
  engine::Ref<engine::AudioSource> ArrowAudio;
  bool Up = false;                             // the side arrow turned by +10°; unused

  QV_FIELDS(Force, hasHit, power, rb, Manage, BloodParticle, BloodPoint, HitAudio, RockAudio,
            ArrowAudio, Up)

  void start() override;
  void update() override;
  void onCollision(engine::Object& other) override;

 private:
  arrow_parts::StuckSize stuckSize_;
};
