/*
 * Drives an archer that waits, aims for half a second, shoots and rests for another half second,
 * with a hit breaking off the shot. update() ranks the states: a lost level first, then a hit,
 * then a shot, then idling. The waits live in routines that are not cancelled, so they test hit
 * again when they wake. onCollision() sorts a contact into head, body or leg by height, and the
 * pose follows from hitNumber in the next update().
 */
#include "enemies/enemy.h"

#include "enemies/move.h"
#include "enemies/shot_force.h"
#include "enemies/spawn.h"

void Enemy::start() {
  engine::World& w = world();
  Anim = object().get<engine::Animator>();
  BowAnim = Bow ? Bow->get<engine::Animator>() : nullptr;
  Manage = engine::findComponent<::Manage>(w, "Manage");
  CoinAudio = engine::findComponent<engine::AudioSource>(w, "Coin-Audio");
  if (!Fire) {
    // The shared enemy arrow; a manager without one leaves the template's own in place.
    if (Manage && Manage->EnemyArrow) Arrow = Manage->EnemyArrow;
  } else {
    // An archer with a Fire object keeps the Arrow of its template, and its flame stays hidden
    // until a shot begins.
    Fire->setActive(false);
  }
  Life = 100;
  // Higher levels draw shorter waits. The value is drawn once and reused for each shot, so a
  // ShootTime of 4 gives about 5 seconds from one aim to the next, counting the two half-second
  // routines.
  switch (EnemyLevel) {
    case 3:
    case 4:
      RandomMoveUp = w.random().intRange(0, 2);
      if (RandomMoveUp == 1 && Ground)
        if (auto* platform = Ground->get<Move>()) platform->Loop = true;
      ShootTime = w.random().realRange(2, 4);
      break;
    case 2:
      ShootTime = w.random().realRange(3, 5);
      break;
    case 1:
      ShootTime = w.random().realRange(4, 6);
      break;
    default:
      break;  // the template's ShootTime stands
  }
}

void Enemy::update() {
  const float dt = world().time().dt();
  if (Manage && Manage->Lose) {
    setEnemy(5);
    return;
  }
  if (hit) {
    hideFire();
    showBow(false);
    setBow(0);
    Shooting = false;
    Once = false;
    // A hit discards the idle time gathered so far, so the full ShootTime is due again after the
    // reaction.
    ShootTimer = 0;
    setEnemy(hitNumber == 2 ? 4 : hitNumber == 1 ? 2 : 3);
    HitTimer += dt;
    if (HitTimer >= 0.7f) hit = false;
    return;
  }
  if (Shooting) {
    ShootTimer = 0;
    setEnemy(1);
    showBow(true);
    if (Once) return;
    setBow(0);
    // The routine waits before it reads rotate, so drawing the angle just below is still in time
    // for this shot.
    startRoutine(ShootArrowNow());
    if (Fire) Fire->setActive(true);
    rotate = world().random().realRange(300, 360);
    if (Manage) Manage->EnemyBowAngleZ = rotate;
    // The bow is drawn half a turn round inside BowRotate, so 300-360 aims up and to the left.
    if (BowRotate) BowRotate->setAngle(rotate);
    // Shooting stays true over many frames; without this flag each of them would start another
    // routine and draw a new angle.
    Once = true;
    return;
  }
  Once = false;
  showBow(false);
  setEnemy(0);
  ShootTimer += dt;
  if (ShootTimer >= ShootTime) Shooting = true;
}

void Enemy::onCollision(engine::Object& other) {
  if (other.tag() != "Arrow") return;
  // A killed archer is gone at the end of the frame; later contacts of the frame do not count.
  if (object().removing()) return;

  const float ay = other.position().y;
  const engine::Vec3 at = object().position();
  const float ey = at.y;
  // A level outside 1 to 4 has no damage row: the hit still shows its reaction, but Life is
  // unchanged.
  const bool known = EnemyLevel >= 1 && EnemyLevel <= 4;
  const std::size_t row = known ? static_cast<std::size_t>(EnemyLevel - 1) : 0;

  HitTimer = 0;
  hit = true;
  if (ay >= ey + kHeadLine) {
    if (Manage && Manage->Sound == 0) Manage->PlayHeadShot();
    if (Manage) Manage->Vibrate(kHeadShotVibrationMs);
    enemies::spawnOptional(world(), HeadShotTemplate, {at.x, at.y + 0.6f, at.z});
    HeadShot = true;
    // Table entries are added to Life, so an entry has to be negative to take life away.
    if (known) Life += kHeadDamage[row];
    hitNumber = 2;
  } else if (ay >= ey + kLegLine) {
    if (known) Life += kBodyDamage[row];
    hitNumber = 1;
  } else {
    if (known) Life += kLegDamage[row];
    hitNumber = 0;
  }
  if (Life <= 0) die();
  ShowBarlife();
}

void Enemy::die() {
  engine::World& w = world();
  const engine::Vec3 at = object().position();
  if (HeadShot) {
    OutPut = enemies::spawnMoving(w, Coin, at, {1, 6});
    OutPut = enemies::spawnMoving(w, Coin, at, {-1, 6});
    // The count matches the two coins thrown left and right, and is raised before SaveScore() runs
    // below.
    if (Manage) Manage->Coin = engine::addSaturated(Manage->Coin, 2);
  } else {
    OutPut = enemies::spawnMoving(w, Coin, at, {0, 6});
    if (Manage) Manage->Coin = engine::addSaturated(Manage->Coin, 1);
  }
  if (Manage) {
    Manage->SaveScore();
    enemies::playIfOn(CoinAudio, Manage->Sound);
  }
  enemies::spawnMoving(w, DeadEnemy, at, {1, 3});
  if (Manage) {
    Manage->Score = engine::addSaturated(Manage->Score, 25);
    Manage->ShowScores();
  }
  object().remove();
}

// A hit 0.2 seconds into the aim has run for only about 0.3 of its 0.7 seconds when this wakes, so
// hit is still set: no force is drawn and newEnemyArrow() spawns nothing.
engine::Routine Enemy::ShootArrowNow() {
  co_await engine::seconds(0.5);
  if (!hit) shot_force::draw(rotate, world().random(), EnemyForceX, EnemyForceY);
  if (Manage) {
    Manage->EnemyForceX = EnemyForceX;
    Manage->EnemyForceY = EnemyForceY;
  }
  setBow(1);
  startRoutine(idelNow());
  newEnemyArrow();
}

engine::Routine Enemy::idelNow() {
  co_await engine::seconds(0.5);
  if (!hit) setEnemy(0);
  showBow(false);
  Shooting = false;
  // update() also holds the timer at zero while Shooting is set, so the next wait counts from the
  // end of this rest.
  ShootTimer = 0;
}

void Enemy::newEnemyArrow() {
  if (hit) return;
  hideFire();
  if (!Arrow) return;
  const engine::Vec3 at = Shootpoint ? Shootpoint->position() : object().position();
  engine::Object& arrow = world().spawn(Arrow, at, 0);
  arrow.setAngle(rotate);
}

void Enemy::ShowBarlife() {
  // The fill is a fraction of the starting 100: a Life of 75 gives an x scale of 0.75.
  if (Mylife) Mylife->setLocalScale({Life / 100, 1, 1});
  if (barlife) barlife->setActive(true);
  startRoutine(Endshowbarlife());
}

engine::Routine Enemy::Endshowbarlife() {
  co_await engine::seconds(0.75);
  if (!hit && barlife) barlife->setActive(false);
}
