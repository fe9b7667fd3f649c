// The enemy archer: zones and damage, death and its pay-out, the shot cycle and what cancels it.
#include <climits>

#include "fixture.h"

using namespace enemies_test;

namespace {

// Plain pointers, good only while the objects live. A test that runs frames after the killing hit
// needs an engine::ObjectRef to the rider, which turns false once it is removed.
struct Archer {
  engine::Object* platform;
  engine::Object* rider;
  Enemy* enemy;
};

/// An archer from its template, started, with its platform grown to full size.
Archer spawnArcher(EnemyWorld& ew, int level, engine::Vec2 at = {2.5f, 1.0f}) {
  engine::Object& p = ew.spawnStarted(("Enemy-" + std::to_string(level)).c_str(), at);
  ew.seconds(1.2);
  engine::Object* r = p.get<Move>()->Enemy.get();
  return {&p, r, r->get<Enemy>()};
}

// Despite the name this is any height relative to the archer's own y: 0.4 is the head, 0.1 the
// body, -0.4 the legs. It reads the position at the call, so take it anew for each strike; an
// archer may be bobbing.
float headY(const Archer& a, float dy) { return a.rider->position().y + dy; }

}  // namespace

TEST(Archer, ZonesAndDamageByDifficulty) {
  struct Case {
    int level;
    float dy;  // arrow height above the archer's own y
    float life;
    int zone;
  };
  // A small step off the boundary, yet big enough not to be lost to float rounding when added to
  // the archer's y.
  const float just = 1e-4f;
  // Life starts at 100, so the third column also gives the damage: a head hit at level 3 leaves 25
  // and so costs 75, a body hit at level 1 leaves 50 and costs 50.
  const Case cases[] = {
      // exactly 0.3 above is the head; exactly 0.1 below is the body
      {1, 0.3f, -1, 2},          {2, 0.3f, -1, 2},   {3, 0.3f, 25, 2},   {4, 0.3f, 40, 2},
      {1, 0.3f - just, 50, 1},   {2, 0.2f, 55, 1},   {3, 0, 60, 1},      {4, -0.1f, 65, 1},
      {1, -0.1f - just, 70, 0},  {2, -0.5f, 75, 0},  {3, -0.3f, 80, 0},  {4, -0.6f, 85, 0},
      // a difficulty outside 1-4 takes no damage but still reacts
      {7, 0.5f, 100, 2},         {0, 0, 100, 1},     {5, -0.4f, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " dy " + std::to_string(c.dy));
    EnemyWorld ew;
    Archer a = spawnArcher(ew, 1);
    // Set after spawning, so levels outside 1-4 can be tried on an ordinary level 1 archer.
    a.enemy->EnemyLevel = c.level;
    const float ey = a.rider->position().y;
    ew.arrow->setLocalPosition({a.rider->position().x, ey + c.dy, 0});
    a.enemy->onCollision(*ew.arrow);
    EXPECT_FLOAT_EQ(a.enemy->Life, c.life);
    EXPECT_EQ(a.enemy->hitNumber, c.zone);
    EXPECT_TRUE(a.enemy->hit);
    EXPECT_EQ(a.enemy->HeadShot, c.zone == 2);
    EXPECT_EQ(a.rider->removing(), c.life <= 0);
  }
}

// The counts follow from the damage per zone, and a life of exactly 0 is dead. Level 2 legs cost
// 25, so the fourth hit reaches 0 and kills; level 4 legs cost 15, so six hits leave 10 and the
// seventh kills. The zone index here runs from head to legs, the reverse of hitNumber.
TEST(Archer, HitsToKillByZoneAndDifficulty) {
  // head, body, legs
  const int hits[4][3] = {{1, 2, 4}, {1, 3, 4}, {2, 3, 5}, {2, 3, 7}};
  const float dy[3] = {0.4f, 0.1f, -0.4f};
  for (int level = 1; level <= 4; ++level)
    for (int zone = 0; zone < 3; ++zone) {
      SCOPED_TRACE("level " + std::to_string(level) + " zone " + std::to_string(zone));
      EnemyWorld ew;
      ew.manage->Coin = 10;
      Archer a = spawnArcher(ew, level);
      engine::ObjectRef rider = a.rider;
      int n = 0;
      while (rider && !rider->removing() && n < 10) {
        ew.strike(*a.enemy, headY(a, dy[zone]));
        ++n;
        // No frame runs after the killing hit, so the checks below see the pay-out as it was made
        // at the moment of the strike, with the rider still present.
        if (!rider->removing()) ew.frames(1);
      }
      EXPECT_EQ(n, hits[level - 1][zone]);
      const bool headshot = zone == 0;
      EXPECT_EQ(ew.manage->Coin, 10 + (headshot ? 2 : 1));
      EXPECT_EQ(ew.manage->Score, 25);
      EXPECT_EQ(ew.countNamed("Coin"), headshot ? 2 : 1);
      EXPECT_EQ(ew.countNamed("DeadEnemy-" + std::to_string(level)), 1);
      EXPECT_EQ(ew.w.settings().getInt("Coin", -1), ew.manage->Coin);  // SaveScore ran
      ew.frames(1);
      EXPECT_FALSE(rider);  // removed in the frame of the killing hit
    }
}

TEST(Archer, DeathPaysOutAndFlingsTheCoinsAndBody) {
  EnemyWorld ew;
  // Sound 0 means sound on, and 1 means off.
  ew.manage->Sound = 0;
  Archer a = spawnArcher(ew, 3);
  ew.strike(*a.enemy, a.rider->position().y + 0.5f);  // head: 75
  ew.frames(1);
  // Taking the sounds played so far empties the list, so the coin sound found below must come from
  // the killing hit.
  ew.played();
  const engine::Vec3 at = a.rider->position();
  // Life goes from 25 to -15. The earlier head hit still counts although the last arrow struck the
  // body, hence two coins and not one.
  ew.strike(*a.enemy, at.y);  // body: 40, dead with a headshot behind it
  ASSERT_TRUE(a.rider->removing());
  EXPECT_EQ(ew.manage->Coin, 2);
  std::vector<engine::Vec2> velocities;
  for (engine::Object* o : ew.w.objects()) {
    if (o->name() == "Coin") {
      EXPECT_EQ(o->position(), at);
      velocities.push_back(o->get<engine::Body>()->velocity());
    }
    if (o->name() == "DeadEnemy-3") {
      EXPECT_EQ(o->position(), at);
      EXPECT_EQ(o->get<engine::Body>()->velocity(), engine::Vec2(1, 3));
    }
  }
  // The two coins part to the right and left. The order is that of the world's object list, so
  // spawning them the other way round would fail here.
  EXPECT_EQ(velocities, (std::vector<engine::Vec2>{{1, 6}, {-1, 6}}));
  EXPECT_TRUE(EnemyWorld::has(ew.played(), "Coin-Audio"));
  // A second arrow in the same frame does not kill it again.
  ew.strike(*a.enemy, at.y);
  EXPECT_EQ(ew.manage->Coin, 2);
  EXPECT_EQ(ew.manage->Score, 25);
}

TEST(Archer, HeadshotMarkerAndDelayedSoundOnlyWithSoundOn) {
  for (int sound : {0, 1}) {
    EnemyWorld ew;
    ew.manage->Sound = sound;
    Archer a = spawnArcher(ew, 4);
    const engine::Vec3 at = a.rider->position();
    ew.played();
    // A level 4 head hit costs 60 and leaves 40, so the archer survives and only the marker and
    // the sound are at stake. The marker stands 0.6 above the archer's y, not at the arrow's
    // height of 0.45.
    ew.strike(*a.enemy, at.y + 0.45f);
    bool marker = false;
    for (engine::Object* o : ew.w.objects())
      if (o->name() == "HeadShotMark") marker = o->position() == engine::Vec3(at.x, at.y + 0.6f, at.z);
    EXPECT_TRUE(marker);
    // The two checks pin the delay of the sound to between 0.5 and 0.6 s after the hit.
    ew.seconds(0.5);
    EXPECT_FALSE(EnemyWorld::has(ew.played(), "HeadShot-Audio"));
    ew.seconds(0.1);
    EXPECT_EQ(EnemyWorld::has(ew.played(), "HeadShot-Audio"), sound == 0) << sound;
  }
}

TEST(Archer, LifeBarShowsTheLifeLeftAndHidesAfterTheReaction) {
  EnemyWorld ew;
  Archer a = spawnArcher(ew, 4);
  ASSERT_FALSE(a.enemy->barlife->activeSelf());
  ew.strike(*a.enemy, headY(a, 0.1f));  // body: 35
  EXPECT_TRUE(a.enemy->barlife->activeSelf());
  // The bar's x scale is life over 100: 100 less 35 gives 0.65.
  EXPECT_FLOAT_EQ(a.enemy->Mylife->localScale().x, 0.65f);
  ew.seconds(0.7);
  EXPECT_TRUE(a.enemy->barlife->activeSelf());
  ew.seconds(0.1);
  EXPECT_FALSE(a.enemy->barlife->activeSelf());
}

TEST(Archer, IdleTimeAndBobbingByDifficulty) {
  const float lo[4] = {4, 3, 2, 2}, hi[4] = {6, 5, 4, 4};
  for (int level = 1; level <= 4; ++level) {
    // RandomMoveUp is 0 or 1, so the sum counts the bobbing archers. The seeds are fixed, so the
    // count does not change from run to run.
    int bobbing = 0;
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
      EnemyWorld ew(seed);
      engine::Object& p = ew.spawnStarted(("Enemy-" + std::to_string(level)).c_str(), {0.5f, 1});
      Enemy* e = p.get<Move>()->Enemy->get<Enemy>();
      EXPECT_GE(e->ShootTime, lo[level - 1]);
      EXPECT_LE(e->ShootTime, hi[level - 1]);
      EXPECT_FLOAT_EQ(e->Life, 100);
      EXPECT_EQ(p.get<Move>()->Loop, e->RandomMoveUp == 1);
      bobbing += e->RandomMoveUp;
    }
    if (level <= 2)
      EXPECT_EQ(bobbing, 0);
    else
      EXPECT_TRUE(bobbing > 0 && bobbing < 24) << level;  // about half of them
  }
}

TEST(Archer, ShotCycleAimsReleasesAndReturnsToIdle) {
  EnemyWorld ew(11);
  ew.manage->Sound = 0;
  Archer a = spawnArcher(ew, 2);
  Enemy& e = *a.enemy;
  EXPECT_EQ(e.Arrow, ew.manage->EnemyArrow);  // the shared arrow
  EXPECT_FALSE(e.Bow->activeSelf());
  // 600 frames are 10 s at 60 frames a second, well past the longest idle of 5 s at level 2, so a
  // shot that never starts fails the assertion instead of hanging the test.
  int guard = 0;
  while (!e.Shooting && guard++ < 600) ew.frames(1);
  ASSERT_TRUE(e.Shooting);
  ew.frames(1);  // first frame of the shot
  EXPECT_TRUE(e.Bow->activeSelf());
  EXPECT_EQ(e.Anim->getInteger("Enemy"), 1);
  EXPECT_EQ(e.BowAnim->getInteger("Bow"), 0);
  EXPECT_GE(e.rotate, 300);
  EXPECT_LE(e.rotate, 360);
  EXPECT_EQ(ew.manage->EnemyBowAngleZ, e.rotate);
  EXPECT_FLOAT_EQ(e.BowRotate->angle(), e.rotate);
  // The bow is drawn half a turn round: 300-360 reads as aiming up and to the left.
  const engine::Vec2 aim = e.Bow->right();
  EXPECT_LT(aim.x, 0);
  EXPECT_GE(aim.y, -1e-4f);
  EXPECT_EQ(ew.countNamed("EnemyArrow"), 0);

  ew.seconds(0.5);
  ASSERT_EQ(ew.countNamed("EnemyArrow"), 1);
  EXPECT_EQ(e.BowAnim->getInteger("Bow"), 1);
  EXPECT_EQ(ew.manage->EnemyForceX, e.EnemyForceX);
  EXPECT_EQ(ew.manage->EnemyForceY, e.EnemyForceY);
  // The force goes with the aim: near 360 the bow is almost level and the lift is small, near 300
  // it is steep and the lift is larger. x is negative throughout, toward the player's side.
  if (e.rotate > 340) {
    EXPECT_TRUE(e.EnemyForceX >= -7 && e.EnemyForceX <= -3 && e.EnemyForceY >= 0.5f && e.EnemyForceY <= 1.5f);
  } else if (e.rotate > 320) {
    EXPECT_TRUE(e.EnemyForceX >= -7 && e.EnemyForceX <= -3 && e.EnemyForceY >= 1.5f && e.EnemyForceY <= 2.5f);
  } else if (e.rotate > 300) {
    EXPECT_TRUE(e.EnemyForceX >= -7 && e.EnemyForceX <= -4 && e.EnemyForceY >= 2 && e.EnemyForceY <= 4);
  }
  engine::Object* arrow = ew.with<EnemyArrow>().front();
  // The arrow has not moved yet: it is launched in the next frame, which is why its speed and
  // sound are looked at only after one more.
  EXPECT_EQ(arrow->position(), e.Shootpoint->position());
  EXPECT_FLOAT_EQ(arrow->angle(), e.rotate);
  ew.played();
  ew.frames(1);  // the arrow starts (an impulse of twice the force on a body of mass 1.1), then falls a step
  EXPECT_NEAR(EnemyArrow::shapeMass(*arrow), 1.1f, 1e-4f);
  const engine::Vec2 v = arrow->get<engine::Body>()->velocity();
  // A force of -4.4, for example, gives 2 * -4.4 / 1.1 = -8.
  EXPECT_NEAR(v.x, 2 * e.EnemyForceX / 1.1f, 1e-3f);
  EXPECT_NEAR(v.y, 2 * e.EnemyForceY / 1.1f - kOneStepOfGravity, 1e-3f);
  EXPECT_TRUE(EnemyWorld::has(ew.played(), "Arrow-Audio"));

  ew.seconds(0.5);
  EXPECT_FALSE(e.Shooting);
  EXPECT_FALSE(e.Bow->activeSelf());
  EXPECT_EQ(e.Anim->getInteger("Enemy"), 0);
  EXPECT_LT(e.ShootTimer, 0.05f);
}

TEST(Archer, AHitWhileAimingCancelsThatShot) {
  EnemyWorld ew(12);
  Archer a = spawnArcher(ew, 4);
  Enemy& e = *a.enemy;
  // Values planted to be recognised: if the cancelled shot still drew a force, they would be
  // overwritten and the checks below would see it.
  e.EnemyForceX = -4.25f;
  e.EnemyForceY = 1.25f;
  // Filling the timer skips the idle time: the next frame starts the shot and the one after is its
  // first.
  e.ShootTimer = e.ShootTime;
  ew.frames(2);  // shooting, then the shot's first frame
  ASSERT_TRUE(e.Once);
  ew.seconds(0.25);
  ew.strike(e, headY(a, -0.4f));  // legs
  ew.frames(1);
  EXPECT_FALSE(e.Shooting);
  EXPECT_FALSE(e.Bow->activeSelf());
  EXPECT_FALSE(e.Fire->activeSelf());
  EXPECT_EQ(e.Anim->getInteger("Enemy"), 3);
  ew.seconds(0.4);  // the release falls inside the reaction
  EXPECT_EQ(ew.countNamed("FireArrow"), 0);
  EXPECT_EQ(e.EnemyForceX, -4.25f);  // no new force drawn, the old one handed over
  EXPECT_EQ(ew.manage->EnemyForceX, -4.25f);
  EXPECT_EQ(ew.manage->EnemyForceY, 1.25f);
  ew.seconds(0.4);
  EXPECT_FALSE(e.hit);
  EXPECT_EQ(e.Anim->getInteger("Enemy"), 0);
  // The idle time starts afresh after the reaction, so the archer does not shoot at once to make
  // up for the lost shot.
  EXPECT_LT(e.ShootTimer, 0.2f);
}

TEST(Archer, FireArchersShowTheFlameWhileAimingAndShootTheirOwnArrow) {
  EnemyWorld ew(13);
  Archer a = spawnArcher(ew, 4);
  Enemy& e = *a.enemy;
  ASSERT_TRUE(e.Fire);
  EXPECT_EQ(e.Arrow, ew.w.findTemplate("FireArrow"));
  EXPECT_FALSE(e.Fire->activeSelf());
  e.ShootTimer = e.ShootTime;
  ew.frames(2);
  EXPECT_TRUE(e.Fire->activeSelf());
  ew.seconds(0.5);
  EXPECT_FALSE(e.Fire->activeSelf());
  EXPECT_EQ(ew.countNamed("FireArrow"), 1);
  EXPECT_EQ(ew.countNamed("EnemyArrow"), 0);
}

TEST(Archer, WhileTheLevelIsLostArchersCheerAndStartNoShot) {
  EnemyWorld ew(14);
  Archer a = spawnArcher(ew, 3);  // idles 2-4 s: without the loss it would shoot again within 5 s
  Enemy& e = *a.enemy;
  e.ShootTimer = e.ShootTime;
  ew.frames(2);  // a shot is under way
  ew.manage->Lose = true;
  ew.frames(1);
  EXPECT_EQ(e.Anim->getInteger("Enemy"), 5);
  ew.seconds(0.5);
  EXPECT_EQ(ew.countNamed("EnemyArrow"), 1);  // the pending release still comes
  // After the release come up to 0.5 s to finish the shot, 4 s of idling and 0.5 s of aiming, 5 s
  // in all, so another arrow would have shown by now.
  ew.seconds(5.3);
  EXPECT_EQ(ew.countNamed("EnemyArrow"), 1);  // and no other
  EXPECT_EQ(e.Anim->getInteger("Enemy"), 5);
}

TEST(Archer, OnlyPlayerArrowsCount) {
  EnemyWorld ew;
  Archer a = spawnArcher(ew, 1);
  engine::Object& rock = ew.w.create("Rock");
  rock.setTag("Ground");
  // Placed where an arrow would score a body hit, so only the tag can be the reason that nothing
  // happens.
  rock.setLocalPosition(a.rider->position());
  a.enemy->onCollision(rock);
  EXPECT_FALSE(a.enemy->hit);
  EXPECT_FLOAT_EQ(a.enemy->Life, 100);
}

TEST(Archer, KillsAtTheTopOfTheCountersHoldThereInsteadOfWrapping) {
  for (bool headshot : {false, true}) {
    SCOPED_TRACE(headshot ? "head" : "body");
    EnemyWorld ew;
    // Room for one more coin and ten more points. A body kill pays 1 and lands exactly on INT_MAX,
    // a headshot pays 2 and would pass it; the 25 points pass it either way.
    ew.manage->Coin = INT_MAX - 1;
    ew.manage->Score = INT_MAX - 10;
    Archer a = spawnArcher(ew, 1);
    ew.strike(*a.enemy, headY(a, headshot ? 0.4f : 0.1f));
    // At level 1 a head hit kills outright, so this loop runs only for the body case, which needs
    // a second hit.
    while (!a.rider->removing()) {
      ew.frames(1);
      ew.strike(*a.enemy, headY(a, 0.1f));
    }
    EXPECT_EQ(ew.manage->Coin, INT_MAX);
    EXPECT_EQ(ew.manage->Score, INT_MAX);
    EXPECT_EQ(ew.w.settings().getInt("Coin", -1), INT_MAX);
  }
}
