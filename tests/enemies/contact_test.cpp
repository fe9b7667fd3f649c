// Enemy arrows in the physics world, against the player side's real "Player" and shield: each
// contact arrives once, a stuck arrow stays put, the shield's glance does not repeat, and the
// archers' shots from every target position reach the player's side.
#include <map>
#include <set>

#include "fixture.h"

using namespace enemies_test;

namespace {

engine::Object& fire(EnemyWorld& ew, const char* name, engine::Vec2 at, engine::Vec2 force) {
  ew.manage->EnemyForceX = force.x;
  ew.manage->EnemyForceY = force.y;
  return ew.w.spawn(name, {at, 0}, 180);
}

engine::Object* shieldOf(EnemyWorld& ew) {
  for (engine::Object* o : ew.w.objects())
    if (o->name() == "Shield") return o;
  return nullptr;
}

int count(const std::vector<std::string>& sounds, const std::string& s) {
  return static_cast<int>(std::count(sounds.begin(), sounds.end(), s));
}

}  // namespace

TEST(EnemyArrowContact, StrikesThePlayerOnceAndStaysWhereItStruck) {
  EnemyWorld ew(1, EnemyWorld::With::RealPlayer);
  ew.manage->Sound = 0;
  ew.frames(1);
  engine::Object& a = fire(ew, "EnemyArrow", {-5.0f, -1.4f}, {-3, 0.3f});
  EnemyArrow& arrow = *a.get<EnemyArrow>();
  std::vector<std::string> sounds;
  int frames = 0;
  while (!arrow.hasHit && frames++ < 60) {
    ew.frames(1);
    for (auto& s : ew.played()) sounds.push_back(s);
  }
  ASSERT_TRUE(arrow.hasHit);
  EXPECT_LT(ew.manage->Life, 100);  // the player's own handler took its life
  const float life = ew.manage->Life;
  const engine::Vec3 stuck = a.position();
  EXPECT_LT(stuck.x, -5.8f);
  ew.seconds(1);
  for (auto& s : ew.played()) sounds.push_back(s);
  EXPECT_EQ(count(sounds, "Hit-Audio-1"), 1);
  EXPECT_EQ(count(sounds, "Arrow-Audio"), 1);
  EXPECT_EQ(ew.countNamed("EnemyArrowBlood"), 0);  // its burst is over
  EXPECT_EQ(a.position(), stuck);
  EXPECT_EQ(ew.manage->Life, life);
  EXPECT_FALSE(a.get<engine::Collider>()->enabled());
}

TEST(EnemyArrowContact, StopsInTheGroundWithTheRockSound) {
  EnemyWorld ew(2, EnemyWorld::With::RealPlayer);
  ew.manage->Sound = 0;
  engine::Object& a = fire(ew, "EnemyArrow", {0, -3.5f}, {0, 0});
  EnemyArrow& arrow = *a.get<EnemyArrow>();
  std::vector<std::string> sounds;
  for (int i = 0; i < 90; ++i) {
    ew.frames(1);
    for (auto& s : ew.played()) sounds.push_back(s);
  }
  ASSERT_TRUE(arrow.hasHit);
  EXPECT_EQ(count(sounds, "Rock-Audio"), 1);
  EXPECT_NEAR(arrow.BloodPoint->position().y, -4.2f, 0.4f);  // its point in the ground
  EXPECT_NEAR(a.angle(), -90, 1);                            // pointing down
}

TEST(EnemyArrowContact, AtTheRaisedShieldOneArrowGlancesOffAndFallsAway) {
  EnemyWorld ew(3, EnemyWorld::With::RealPlayer);
  ew.manage->Sound = 0;
  engine::Object* shield = shieldOf(ew);
  ASSERT_TRUE(shield);
  shield->setActive(true);
  ew.frames(1);
  engine::ObjectRef a = &fire(ew, "FireArrow", {-4.5f, -1.5f}, {-3, 0.3f});
  std::set<std::uint64_t> secondaries;
  std::vector<std::string> sounds;
  engine::ObjectRef secondary;
  for (int i = 0; i < 150; ++i) {
    ew.frames(1);
    for (auto& s : ew.played()) sounds.push_back(s);
    for (engine::Object* o : ew.w.objects())
      if (o->name() == "SecondaryArrow" && secondaries.insert(o->id()).second) secondary = o;
  }
  EXPECT_FALSE(a);
  EXPECT_EQ(secondaries.size(), 1u);
  EXPECT_EQ(count(sounds, "Shield-Audio"), 1);
  EXPECT_EQ(count(sounds, "Hit-Audio-1"), 0);
  EXPECT_EQ(count(sounds, "Rock-Audio"), 1);  // the glancing arrow lands
  EXPECT_FLOAT_EQ(ew.manage->Life, 100);
  ew.seconds(0.5);
  EXPECT_FALSE(secondary);  // gone soon after
}

// The tuning of the arrows' mass against the force bands: shots from every target position
// cross to the player's side, and a fair share strike the player.
TEST(EnemyArrowContact, ShotsFromEveryPositionReachThePlayersSide) {
  EnemyWorld ew(4, EnemyWorld::With::RealPlayer);
  ew.manage->Life = 1e9f;  // the player stands however often it is struck
  constexpr int kShots = 24;
  struct Tally {
    int across = 0, player = 0;
  };
  std::map<int, Tally> tally;
  std::map<std::uint64_t, int> arrowFrom;  // arrow id -> target position
  std::set<std::uint64_t> settled;
  for (int n = 1; n <= 16; ++n) {
    engine::Object& p = ew.spawnStarted("Enemy-1", targetPosition(n));
    p.get<Move>()->Enemy->get<Enemy>()->ShootTime = 1e9f;  // shots only when told
  }
  ew.seconds(1.2);
  auto settle = [&] {
    for (engine::Object* o : ew.w.objects()) {
      EnemyArrow* a = o->get<EnemyArrow>();
      if (!a || o->name() != "EnemyArrow") continue;
      auto from = arrowFrom.find(o->id());
      if (from == arrowFrom.end()) continue;
      if (settled.count(o->id())) continue;
      const engine::Vec3 at = o->position();
      const bool past = at.x < -9.5f;
      if (!a->hasHit && !past) continue;
      settled.insert(o->id());
      Tally& t = tally[from->second];
      if (past || at.x < -5.0f) ++t.across;
      if (a->hasHit && at.y > -3.4f && at.x < -5.5f) ++t.player;
    }
  };
  for (int shot = 0; shot < kShots; ++shot) {
    for (engine::Object* p : ew.with<Move>()) {
      Enemy* e = p->get<Move>()->Enemy->get<Enemy>();
      e->ShootTimer = e->ShootTime;
    }
    for (int f = 0; f < 66; ++f) {  // one shot cycle
      ew.frames(1);
      for (engine::Object* p : ew.with<Move>()) {
        // Arrows appear at their archer's shoot point; note where each came from.
        const engine::Vec2 base = p->position().xy();
        for (engine::Object* o : ew.w.objects())
          if (o->name() == "EnemyArrow" && !arrowFrom.count(o->id()) &&
              std::fabs(o->position().x - base.x) < 1 && std::fabs(o->position().y - base.y - 1) < 1) {
            for (int n = 1; n <= 16; ++n)
              if (targetPosition(n) == base) arrowFrom[o->id()] = n;
          }
      }
      settle();
    }
  }
  ew.seconds(4);
  settle();
  int shots = 0, players = 0;
  for (auto& [n, t] : tally) {
    SCOPED_TRACE("position " + std::to_string(n));
    int fromHere = 0;
    for (auto& [id, from] : arrowFrom) fromHere += from == n;
    EXPECT_EQ(fromHere, kShots);
    EXPECT_GE(t.across, fromHere / 2) << "too few cross to the player's side";
    shots += fromHere;
    players += t.player;
  }
  EXPECT_EQ(tally.size(), 16u);
  EXPECT_GE(players * 10, shots) << players << " of " << shots << " strike the player";
  EXPECT_LE(players * 10, shots * 4);
}

// The glancing arrow does not meet the shield it came from again, but it still reacts to the
// player and the ground like any other arrow.
TEST(EnemyArrowContact, TheGlancingArrowMeetsThePlayerButNotTheShield) {
  EnemyWorld ew(5, EnemyWorld::With::RealPlayer);
  ew.manage->Sound = 0;
  engine::Object* shield = shieldOf(ew);
  ASSERT_TRUE(shield);
  shield->setActive(true);
  ew.frames(1);
  ew.played();
  const engine::Vec3 body = ew.w.find("BowController")->position() + engine::Vec3{0, -0.2f, 0};
  engine::Object& atShield = ew.w.spawn("SecondaryArrow", shield->position());
  engine::Object& atPlayer = ew.w.spawn("SecondaryArrow", body);
  ew.frames(3);
  EXPECT_FALSE(atShield.get<EnemyArrow>()->hasHit);
  EXPECT_TRUE(atPlayer.get<EnemyArrow>()->hasHit);
  EXPECT_EQ(ew.countNamed("SecondaryArrow"), 2) << "no glance off the shield again";
  EXPECT_EQ(ew.countNamed("EnemyArrowBlood"), 0) << "the glancing arrow carries no blood";
  EXPECT_EQ(count(ew.played(), "Hit-Audio-1"), 1);
  EXPECT_FLOAT_EQ(ew.manage->Life, 100) << "only enemy and boss arrows take life";
}
