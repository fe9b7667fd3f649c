/*
 * Takes the platform through growing, bobbing and leaving, each under its own condition in update,
 * so bobbing can overlap the other two. ActiveEnemy opens the growing phase after a delay.
 */
#include "enemies/move.h"

#include "enemies/spawn.h"

void Move::start() {
  object().setLocalScale({0, 0, 0});
  Collider = object().get<engine::Collider>();
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  startRoutine(ActiveEnemy());
}

engine::Routine Move::ActiveEnemy() {
  co_await engine::seconds(0.5);
  ChangeScale = true;
  enemies::spawnOptional(world(), Particle, object().position());
}

void Move::update() {
  engine::Object& self = object();
  const float dt = world().time().dt();

  if (ChangeScale) {
    engine::Vec3 s = self.localScale();
    s.x += dt;
    s.y += dt;
    if (s.x >= kFullScale) {
      // Growing leaves z at 0; it becomes 1 only here, together with the exact final size.
      s = {kFullScale, kFullScale, 1};
      ChangeScale = false;
    }
    self.setLocalScale(s);
  }

  if (Loop) {
    engine::Vec3 p = self.position();
    p.y += up ? dt : -dt;
    self.setPosition(p);
    if (up && p.y >= kTop) up = false;
    if (!up && p.y <= kBottom) up = true;
  }

  if (!Enemy) {
    if (Collider) Collider->setEnabled(false);
    Timer += dt;
    if (Timer >= kRiderGrace) {
      // Removal follows in the same step, so a platform is counted off once.
      if (Manage) Manage->Enemy -= 1;
      enemies::spawnOptional(world(), Particle, self.position());
      self.remove();
    }
  }
}
