// Enemy platforms (growing, bobbing, the 3 s rider rule) and balloons (rising, paying, leaving).
#include "fixture.h"

using namespace enemies_test;

// Platforms and balloons are stepped frame by frame at 60 per second, so waits in seconds turn
// into exact frame counts. A platform hides, grows and then watches its rider, and it lowers
// Manage.Enemy when it leaves. A balloon changes only the coins, through onTrigger, which the
// tests call directly.
TEST(Platform, HiddenForHalfASecondThenGrowsToFullSize) {
  EnemyWorld ew;
  engine::Object& p = ew.spawnStarted("Enemy-2", {2.5f, 1});
  Move& m = *p.get<Move>();
  EXPECT_EQ(p.localScale(), engine::Vec3(0, 0, 0));
  EXPECT_EQ(m.Collider.get(), p.get<engine::Collider>());
  ew.frames(29);  // 0.5 s after the start frame, less one
  EXPECT_FALSE(m.ChangeScale);
  EXPECT_EQ(ew.countNamed("PlatformPuff"), 0);
  ew.frames(1);
  EXPECT_TRUE(m.ChangeScale);
  EXPECT_EQ(ew.countNamed("PlatformPuff"), 1);
  EXPECT_EQ(p.localScale(), engine::Vec3(0, 0, 0));  // growth starts in the next step
  ew.seconds(0.3);
  // Growth is one unit per second: 18 frames give 0.3, and about 18 more reach 0.6. Depth stays 0
  // until full size, when it becomes 1.
  EXPECT_NEAR(p.localScale().x, 0.3f, 1e-4f);
  EXPECT_NEAR(p.localScale().y, 0.3f, 1e-4f);
  EXPECT_EQ(p.localScale().z, 0);
  int frames = 0;
  while (m.ChangeScale && frames++ < 60) ew.frames(1);
  EXPECT_LE(frames, 19);  // about 0.6 s in all
  EXPECT_EQ(p.localScale(), engine::Vec3(0.6f, 0.6f, 1));
  // The rider grows with it: at full size its waist is 0.75 above the platform.
  EXPECT_NEAR(m.Enemy->position().y, 1 + 0.75f, 1e-5f);
}

TEST(Platform, LowersTheCountExactlyOnceThreeSecondsAfterItsRiderIsGone) {
  EnemyWorld ew;
  ew.manage->Enemy = 1;
  engine::Object& p = ew.spawnStarted("Enemy-1", {0.5f, -0.6f});
  engine::ObjectRef platform = &p;
  Move& m = *p.get<Move>();
  // Two seconds outlast the 0.5 s hidden and the 0.6 s of growth, so the platform is full size and
  // solid before its rider goes.
  ew.seconds(2);
  ASSERT_TRUE(m.Collider->enabled());
  m.Enemy->remove();
  ew.frames(1);  // the rider goes at the end of this frame
  EXPECT_TRUE(m.Collider->enabled());
  ew.frames(1);
  EXPECT_FALSE(m.Collider->enabled());
  const int puffs = ew.countNamed("PlatformPuff");
  // Starts at 1 because the frame that switched the collider off already belongs to the 3 s. At 60
  // frames per second that makes 180, with one more allowed for rounding. The limit of 400 ends
  // the loop if the count never drops.
  int frames = 1;
  while (ew.manage->Enemy == 1 && frames < 400) {
    ew.frames(1);
    ++frames;
  }
  EXPECT_GE(frames, 180);  // 3 s of frames, and not one before
  EXPECT_LE(frames, 181);
  EXPECT_EQ(ew.manage->Enemy, 0);
  EXPECT_EQ(ew.countNamed("PlatformPuff"), puffs + 1);
  EXPECT_FALSE(platform);
  // A second lowering would show here as -1.
  ew.seconds(5);
  EXPECT_EQ(ew.manage->Enemy, 0);
}

TEST(Platform, WithNoRiderFromTheStartItLeavesAfterThreeSeconds) {
  EnemyWorld ew;
  ew.manage->Enemy = 2;
  engine::Object& p = ew.w.create("Bare");
  // Move switches its object's collider off when the rider is gone, so even a bare platform is
  // given one.
  p.add<engine::Collider>();
  p.add<Move>();
  engine::ObjectRef ref = &p;
  // 2.9 s and then 3.1 s bracket the limit: a rider that was never set counts as gone from the
  // start.
  ew.seconds(2.9);
  EXPECT_TRUE(ref);
  ew.seconds(0.2);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ew.manage->Enemy, 1);
}

TEST(Platform, BobbingTurnsAtThreeAndMinusThree) {
  EnemyWorld ew;
  engine::Object& p = ew.w.create("Bobbing");
  p.setLocalPosition({1, 3.5f, 0});
  engine::Object& rider = ew.w.create("Rider", &p);
  rider.setLocalPosition({0, 1, 0});
  Move& m = p.add<Move>();
  m.Loop = true;
  m.up = true;
  // Without a rider the 3 s rule would remove the platform in the middle of this run, which lasts
  // over six seconds.
  m.Enemy = &rider;
  ew.frames(1);  // starts and takes one step up, then turns
  EXPECT_FLOAT_EQ(p.position().y, 3.5f + float(kDt));
  EXPECT_FALSE(m.up);
  ew.frames(1);
  EXPECT_FLOAT_EQ(p.position().y, 3.5f);
  // Down to -3 and back: 6.5 units at 1 unit per second.
  float lowest = 10;
  // The way down takes about 390 frames, so 420 leave some room. Stopping at the first frame with
  // up set makes lowest the turning point, which may pass -3 by no more than two steps, about
  // 0.033.
  for (int i = 0; i < 60 * 7; ++i) {
    ew.frames(1);
    lowest = std::min(lowest, p.position().y);
    if (m.up) break;
  }
  EXPECT_TRUE(m.up);
  EXPECT_LE(lowest, -3);
  EXPECT_GT(lowest, -3 - 2 * float(kDt));
  ew.frames(1);
  EXPECT_GT(p.position().y, lowest);
  EXPECT_EQ(rider.position().x, 1);  // the rider goes with its platform
}

// --- balloons ---------------------------------------------------------------------------------

TEST(Balloon, RisesAtItsOwnSpeed) {
  EnemyWorld ew(21);
  engine::Object& b = ew.spawnStarted("Balloon-2", {3, -7.5f});
  const float speed = b.get<Balloon>()->Speed;
  EXPECT_GE(speed, 1.5f);
  EXPECT_LE(speed, 2.5f);
  const float y0 = b.position().y;
  ew.frames(30);
  EXPECT_NEAR(b.position().y - y0, speed * 0.5f, 1e-3f);
  EXPECT_EQ(b.position().x, 3);
}

TEST(Balloon, AnArrowPopsItForExactlyOneCoin) {
  for (int sound : {0, 1}) {
    SCOPED_TRACE("sound " + std::to_string(sound));
    EnemyWorld ew(22);
    ew.manage->Sound = sound;
    ew.manage->Coin = 4;
    ew.manage->Enemy = 3;
    engine::Object& b = ew.spawnStarted("Balloon-3", {5, -7.2f});
    // Moved after its start to a depth of 0.5, so the checks below can tell that coin and burst
    // take their depth from the balloon. The coin appears at the target's x and y, the burst at
    // the balloon's own position.
    b.setLocalPosition({5, 1, 0.5f});
    Balloon& balloon = *b.get<Balloon>();
    const engine::Vec3 target = balloon.Target->position();
    ew.played();
    balloon.onTrigger(*ew.arrow);
    // The balloon is already marked for removal but still exists, so this call must pay nothing: 4
    // coins become 5, not 6.
    balloon.onTrigger(*ew.arrow);  // a second arrow of the same step
    EXPECT_TRUE(b.removing());
    EXPECT_EQ(ew.manage->Coin, 5);
    // The coin is stored at once; -1 would mean that nothing was written.
    EXPECT_EQ(ew.w.settings().getInt("Coin", -1), 5);
    EXPECT_EQ(ew.manage->Enemy, 3);
    EXPECT_EQ(EnemyWorld::has(ew.played(), "Balloon-Audio"), sound == 0);
    int coins = 0, bursts = 0;
    for (engine::Object* o : ew.w.objects()) {
      if (o->name() == "Coin") {
        ++coins;
        EXPECT_EQ(o->position(), engine::Vec3(target.x, target.y, 0.5f));
      }
      if (o->name() == "BalloonBurst-3") {
        ++bursts;
        EXPECT_EQ(o->position(), engine::Vec3(5, 1, 0.5f));
      }
    }
    EXPECT_EQ(coins, 1);
    EXPECT_EQ(bursts, 1);
  }
}

TEST(Balloon, IgnoresAnythingButPlayerArrows) {
  EnemyWorld ew;
  engine::Object& b = ew.spawnStarted("Balloon-1", {1, -7});
  engine::Object& other = ew.w.create("EnemyArrow");
  // Player arrows carry the tag "Arrow", so this one must neither pop the balloon nor pay.
  other.setTag("EnemyArrow");
  b.get<Balloon>()->onTrigger(other);
  EXPECT_FALSE(b.removing());
  EXPECT_EQ(ew.manage->Coin, 0);
}

TEST(Balloon, OneThatLeavesTheTopOfTheViewUnhitIsRemoved) {
  EnemyWorld ew;
  engine::Object& b = ew.spawnStarted("Balloon-1", {1, 4});
  engine::ObjectRef ref = &b;
  // Replaces the balloon's own speed so the height can be worked out: 4 + 2 * 1.2 is 6.4, and 0.1
  // s more brings it to about 6.6, past the removal height.
  b.get<Balloon>()->Speed = 2;
  ew.seconds(1.2);  // y 6.4: still just above the view
  EXPECT_TRUE(ref);
  ew.seconds(0.1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ew.manage->Coin, 0);
}
