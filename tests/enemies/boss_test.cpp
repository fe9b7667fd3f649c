// The boss: its two zones, its pay-out, and the hit that does not cancel its shot.
#include "fixture.h"

using namespace enemies_test;

namespace {

// Plain pointers, as with the archers: once a frame has run after the death, only an
// engine::ObjectRef can still be asked about the rider.
struct BossRider {
  engine::Object* rider;
  Boss* boss;
};

BossRider spawnBoss(EnemyWorld& ew, int n) {
  engine::Object& p = ew.spawnStarted(("Boss-" + std::to_string(n)).c_str(), {2.5f, -0.6f});
  ew.seconds(1.2);
  engine::Object* r = p.get<Move>()->Enemy.get();
  return {r, r->get<Boss>()};
}

}  // namespace

TEST(Boss, TwoZonesSplitAtHitPosition) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE("Boss-" + std::to_string(n));
    EnemyWorld ew;
    ew.manage->Sound = 0;
    BossRider b = spawnBoss(ew, n);
    Boss& boss = *b.boss;
    EXPECT_FLOAT_EQ(boss.Life, 100);
    EXPECT_GE(boss.ShootTime, 2.75f);
    EXPECT_LE(boss.ShootTime, 3.5f);
    // Read once for both strikes: no frame runs between them, so the boss cannot move off the line
    // being tested.
    const float by = b.rider->position().y;
    ew.strike(boss, by + boss.HitPosition);  // exactly at the line: the head
    EXPECT_FLOAT_EQ(boss.Life, 100 - boss.Damage1);
    EXPECT_EQ(ew.countNamed("HeadShotMark"), 1);
    // The nearest float below the line, so the two strikes sit on either side of it with nothing
    // between. Both count although they fall in the same frame.
    ew.strike(boss, std::nextafter(by + boss.HitPosition, -10.0f));
    EXPECT_FLOAT_EQ(boss.Life, 100 - boss.Damage1 - boss.Damage2);
    EXPECT_EQ(ew.countNamed("HeadShotMark"), 1);
    EXPECT_TRUE(boss.hit);
    EXPECT_TRUE(boss.barlife->activeSelf());
    ew.seconds(0.6);
    EXPECT_TRUE(EnemyWorld::has(ew.played(), "HeadShot-Audio"));
  }
}

TEST(Boss, DiesWithOneCoinAndAHundredPoints) {
  EnemyWorld ew;
  ew.manage->Sound = 0;
  ew.manage->Coin = 3;
  BossRider b = spawnBoss(ew, 2);
  engine::ObjectRef rider = b.rider;
  int hits = 0;
  while (!b.rider->removing() && hits < 30) {
    ew.strike(*b.boss, b.rider->position().y + 1);  // head hits only
    ++hits;
  }
  // The last hit may overshoot, hence the rounding up: a Damage1 of 40 would take 100 / 40 = 2.5,
  // so 3 hits. The limit of 30 above only stops a boss that does not die.
  EXPECT_EQ(hits, static_cast<int>(std::ceil(100 / b.boss->Damage1)));
  // One coin even though every hit was to the head; an archer killed after a headshot pays two.
  EXPECT_EQ(ew.manage->Coin, 4);
  EXPECT_EQ(ew.manage->Score, 100);
  EXPECT_EQ(ew.countNamed("Coin"), 1);
  ASSERT_TRUE(b.boss->OutPut);
  EXPECT_EQ(b.boss->OutPut->get<engine::Body>()->velocity(), engine::Vec2(0, 6));
  EXPECT_EQ(ew.countNamed("DeadBoss-2"), 1);
  EXPECT_TRUE(EnemyWorld::has(ew.played(), "Coin-Audio"));
  EXPECT_EQ(ew.w.settings().getInt("Coin", -1), 4);
  ew.strike(*b.boss, b.rider->position().y + 1);  // too late: it is already dead
  EXPECT_EQ(ew.manage->Score, 100);
  ew.frames(1);
  EXPECT_FALSE(rider);
}

TEST(Boss, AHitWhileAimingDoesNotStopTheShot) {
  EnemyWorld ew(31);
  BossRider b = spawnBoss(ew, 1);  // ShootingTime 1 s
  Boss& boss = *b.boss;
  boss.ShootTimer = boss.ShootTime;
  ew.frames(2);  // shooting, then the shot's first frame
  ASSERT_TRUE(boss.Once);
  EXPECT_EQ(boss.Anim->getInteger("Enemy"), 1);
  EXPECT_EQ(ew.manage->EnemyBowAngleZ, boss.rotate);
  ew.seconds(0.2);
  ew.strike(boss, b.rider->position().y);
  ew.frames(1);
  // The hit clears Shooting, as it does for an archer, but here the release already under way
  // still comes. Shooting alone therefore does not tell whether an arrow is due.
  EXPECT_FALSE(boss.Shooting);
  EXPECT_EQ(boss.Anim->getInteger("Enemy"), 2);
  ew.seconds(0.4);
  ew.strike(boss, b.rider->position().y);  // and again: this reaction would run past the release
  ew.seconds(0.3);
  EXPECT_EQ(ew.countNamed("BossArrow"), 0);
  // Since the shot's first frame 12 + 1 + 24 + 18 = 55 frames have run, at 60 a second. Five more
  // make 60, the full second of ShootingTime, so neither hit delayed the release.
  int frames = 0;
  while (ew.countNamed("BossArrow") == 0 && frames++ < 20) ew.frames(1);
  EXPECT_EQ(frames, 5);  // exactly 1 s after the shot began
  ASSERT_EQ(ew.countNamed("BossArrow"), 1);
  EXPECT_FALSE(boss.hit);  // the release ended the reaction
  // Boss arrows carry the same EnemyArrow component as the archers' arrows; the name and the tag
  // set them apart.
  engine::Object* arrow = ew.with<EnemyArrow>().front();
  EXPECT_EQ(arrow->tag(), "BossArrow");
  EXPECT_FLOAT_EQ(arrow->angle(), boss.rotate);
  EXPECT_EQ(ew.manage->EnemyForceX, boss.EnemyForceX);
  EXPECT_EQ(ew.manage->EnemyForceY, boss.EnemyForceY);
  ew.seconds(0.5);
  EXPECT_FALSE(boss.Shooting);
  EXPECT_EQ(boss.Anim->getInteger("Enemy"), 0);
}

TEST(Boss, WhileTheLevelIsLostItStandsIdleButAPendingReleaseComes) {
  EnemyWorld ew(32);
  BossRider b = spawnBoss(ew, 4);  // ShootingTime 0.55 s
  Boss& boss = *b.boss;
  boss.ShootTimer = boss.ShootTime;
  ew.frames(2);
  // The loss comes after the shot has begun; set before the two frames above, it would test a
  // different thing.
  ew.manage->Lose = true;
  ew.frames(1);
  EXPECT_EQ(boss.Anim->getInteger("Enemy"), 0);
  ew.seconds(0.6);
  EXPECT_EQ(ew.countNamed("BossArrow"), 1);
  // Idling takes at most 3.5 s and aiming 0.55 s, about 4 s together, so 5 s would show a second
  // arrow if the boss went on shooting.
  ew.seconds(5);
  EXPECT_EQ(ew.countNamed("BossArrow"), 1);
}
