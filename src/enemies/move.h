// Move: the enemy platform. Every enemy and boss template is a platform with its rider (an
// archer or the boss) as a child, so the rider appears, bobs and leaves with it.
//
// Life: hidden (scale 0, so neither it nor its rider has a collision shape) for 0.5 s, then it
// grows to full size in about 0.6 s; it may bob between y 3 and -3; once its rider no longer
// exists its collider goes off, and 3 s later it lowers Manage.Enemy by one, puffs and removes
// itself. It is the only thing that lowers that count, which is what lets the level director
// start the next wave.
#pragma once

#include "engine/world.h"
#include "game/manage.h"

class Move : public engine::Component {
  QV_COMPONENT(Move)
 public:
  bool Loop = false;                        // bobs up and down (template, or a difficulty-3/4 rider)
  bool up = false;                          // bobbing direction: true upward
  engine::ObjectRef Enemy;                  // the rider
  float Timer = 0;                          // seconds since the rider was found gone
  engine::TemplateRef Particle = nullptr;   // puff when growing starts and when leaving
  engine::Ref<engine::Collider> Collider;   // the platform's own box collider, found on start
  engine::Ref<::Manage> Manage;
  bool ChangeScale = false;                 // growing to full size

  QV_FIELDS(Loop, up, Enemy, Timer, Particle, Collider, Manage, ChangeScale)

  static constexpr float kFullScale = 0.6f;
  static constexpr float kTop = 3, kBottom = -3;  // bobbing turns here (world y)
  static constexpr float kRiderGrace = 3;          // seconds between the rider's end and leaving

  void start() override;
  void update() override;
  engine::Routine ActiveEnemy();
};
