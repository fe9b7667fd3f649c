// Balloon: a balloon of the balloon phase. It rises at its own speed; the first player arrow
// that touches it pops it for one coin. Balloons that rise out of the top of the view unhit are
// removed there, so a balloon phase leaves nothing behind.
#pragma once

#include "engine/world.h"
#include "game/manage.h"

class Balloon : public engine::Component {
  QV_COMPONENT(Balloon)
 public:
  float Speed = 0;                             // rising speed in units per second, drawn on start
  engine::TemplateRef Particle = nullptr;      // burst where it popped
  engine::TemplateRef Coin = nullptr;          // coin paid when popped
  engine::Ref<::Manage> Manage;
  engine::ObjectRef Target;                    // where the coin appears (x and y)
  engine::Ref<engine::AudioSource> BalloonAudio;  // "Balloon-Audio"

  QV_FIELDS(Speed, Particle, Coin, Manage, Target, BalloonAudio)

  /// World y above which a balloon has left the view for good (the view's top is 5).
  static constexpr float kGoneAbove = 6.5f;

  void start() override;
  void update() override;
  void onTrigger(engine::Object& other) override;
};
