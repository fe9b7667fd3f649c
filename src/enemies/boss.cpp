/*
 * Runs one shooter as a small state machine: update() chooses between hit, shooting and idle from
 * the flags hit and Shooting, while the chained routines ShootArrowNow() and idelNow() carry a
 * shot through its waits. onCollision() takes life and sets hit, leaving the pose to the next
 * update(), and calls die() once Life reaches zero. Angle and forces are copied into Manage before
 * the arrow is spawned.
 */
#include "enemies/boss.h"

#include "enemies/shot_force.h"
#include "enemies/spawn.h"

void Boss::start() {
  engine::World& w = world();
  Anim = object().get<engine::Animator>();
  Manage = engine::findComponent<::Manage>(w, "Manage");
  CoinAudio = engine::findComponent<engine::AudioSource>(w, "Coin-Audio");
  Life = 100;
  ShootTime = w.random().realRange(2.75f, 3.5f);
}

void Boss::update() {
  const float dt = world().time().dt();
  if (Manage && Manage->Lose) {
    setEnemy(0);
    return;
  }
  if (hit) {
    Shooting = false;
    Once = false;
    setEnemy(2);
    // ShootTimer is left alone here, so a hit only pauses the wait: with ShootTime 3 and 2 seconds
    // gathered, 1 second is still due after the reaction.
    HitTimer += dt;
    if (HitTimer >= 0.7f) hit = false;
    return;
  }
  if (Shooting) {
    ShootTimer = 0;
    setEnemy(1);
    if (Once) return;
    startRoutine(ShootArrowNow());
    rotate = world().random().realRange(300, 360);
    if (Manage) Manage->EnemyBowAngleZ = rotate;
    Once = true;
    return;
  }
  Once = false;
  setEnemy(0);
  ShootTimer += dt;
  if (ShootTimer >= ShootTime) Shooting = true;
}

void Boss::onCollision(engine::Object& other) {
  if (other.tag() != "Arrow") return;
  // A killed boss is gone at the end of the frame; later contacts of the frame do not count.
  if (object().removing()) return;

  const float ay = other.position().y;
  const engine::Vec3 at = object().position();
  // Restarting the timer makes a second hit extend a running reaction to a full 0.7 seconds from
  // that hit.
  HitTimer = 0;
  hit = true;
  if (ay >= at.y + HitPosition) {
    if (Manage && Manage->Sound == 0) Manage->PlayHeadShot();
    if (Manage) Manage->Vibrate(kHeadShotVibrationMs);
    enemies::spawnOptional(world(), HeadShotTemplate, {at.x, at.y + 0.6f, at.z});
    Life -= Damage1;
  } else {
    Life -= Damage2;
  }
  if (Life <= 0) die();
  ShowBarlife();
}

void Boss::die() {
  engine::World& w = world();
  const engine::Vec3 at = object().position();
  OutPut = enemies::spawnMoving(w, Coin, at, {0, 6});
  if (Manage) {
    Manage->Coin = engine::addSaturated(Manage->Coin, 1);
    Manage->SaveScore();
    enemies::playIfOn(CoinAudio, Manage->Sound);
  }
  enemies::spawnMoving(w, DeadEnemy, at, {1, 3});
  if (Manage) {
    Manage->Score = engine::addSaturated(Manage->Score, 100);
    Manage->ShowScores();
  }
  object().remove();
}

// Clearing hit before newEnemyArrow() matters, because that method refuses to shoot while hit is
// set.
engine::Routine Boss::ShootArrowNow() {
  co_await engine::seconds(ShootingTime);
  hit = false;  // the release ends a running hit reaction
  shot_force::draw(rotate, world().random(), EnemyForceX, EnemyForceY);
  if (Manage) {
    Manage->EnemyForceX = EnemyForceX;
    Manage->EnemyForceY = EnemyForceY;
  }
  startRoutine(idelNow());
  newEnemyArrow();
}

engine::Routine Boss::idelNow() {
  co_await engine::seconds(0.5);
  if (!hit) setEnemy(0);
  Shooting = false;
  // After a hit during aiming, update() may already be gathering idle time again; this reset makes
  // the next wait start here.
  ShootTimer = 0;
}

void Boss::newEnemyArrow() {
  if (hit || !Arrow) return;
  const engine::Vec3 at = Shootpoint ? Shootpoint->position() : object().position();
  engine::Object& arrow = world().spawn(Arrow, at, 0);
  arrow.setAngle(rotate);
}

void Boss::ShowBarlife() {
  if (Mylife) Mylife->setLocalScale({Life / 100, 1, 1});
  if (barlife) barlife->setActive(true);
  startRoutine(Endshowbarlife());
}

engine::Routine Boss::Endshowbarlife() {
  co_await engine::seconds(0.75);
  // The 0.75 seconds outlast the 0.7 second reaction, so hit is still set here only if a newer hit
  // came, and that hit's own routine hides the bar.
  if (!hit && barlife) barlife->setActive(false);
}
