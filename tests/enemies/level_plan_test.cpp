// The level director over all 40 levels, headless, with a player who never shoots: riders are
// struck in the head as a player arrow would strike them once their platform has grown, and
// everything else (platforms leaving 3 s later, the count, the next wave, balloons, the win)
// runs as in the game. Checked wave by wave against the plan written out in its own notation.
#include <map>
#include <set>
#include <sstream>

#include "fixture.h"

using namespace enemies_test;

namespace {

// The plan as a table of the game's design, one row per band of levels: each wave lists its
// spawns as target ranges ("5-8:0" names the element of the Enemy list when it is not the band's
// own), or "bossN 1-12", "balloons", "empty", or "none" (never reached); "last" ends the plan.
struct PlanRow {
  int first, last, enemy;
  std::array<const char*, 5> waves;
  int copies;
};

constexpr const char* k1_3_5_8 = "1-3 5-8";
constexpr const char* k1_4_5_8 = "1-4 5-8";
constexpr const char* k1_4_to_12 = "1-4 5-8 9-12";
constexpr const char* kAll4 = "1-4 5-8 9-12 13-16";

const PlanRow kPlan[] = {
    {1, 1, 0, {"1-16", "1-16", "1-3 last", "none", "none"}, 3},
    {2, 2, 0, {"1-16", k1_3_5_8, "1-3 5-8 last", "none", "none"}, 5},
    {3, 3, 0, {"1-16", "1-16", k1_3_5_8, k1_3_5_8, k1_3_5_8}, 8},
    {4, 4, 0, {"1-16 5-8", "1-16 5-8", "1-3 5-8 9-12", "1-3 5-8 9-12 last", "none"}, 10},
    {5, 5, 0, {k1_3_5_8, k1_3_5_8, k1_4_to_12, k1_4_to_12, "balloons"}, 10},
    {6, 9, 0, {k1_3_5_8, k1_3_5_8, kAll4, kAll4, "empty"}, 12},
    {10, 10, 0, {k1_3_5_8, k1_3_5_8, kAll4, kAll4, "boss0 1-12"}, 13},
    {11, 14, 1, {"1-3", "1-3", "1-4 5-8:0", "1-4 5-8:0", "empty"}, 6},
    {15, 15, 1, {"1-3", "1-3", "1-4 5-8:0", "1-4 5-8:0", "balloons"}, 6},
    {16, 19, 1, {k1_3_5_8, k1_3_5_8, k1_4_to_12, k1_4_to_12, "empty"}, 10},
    {20, 20, 1, {k1_3_5_8, k1_3_5_8, k1_4_to_12, k1_4_to_12, "boss1 1-12"}, 11},
    {21, 24, 2, {k1_4_5_8, k1_4_5_8, k1_4_to_12, k1_4_to_12, "empty"}, 10},
    {25, 25, 2, {k1_4_5_8, k1_4_5_8, k1_4_to_12, k1_4_to_12, "balloons"}, 10},
    {26, 29, 2, {k1_4_to_12, k1_4_to_12, kAll4, kAll4, "empty"}, 14},
    {30, 30, 2, {k1_4_to_12, k1_4_to_12, kAll4, kAll4, "boss2 1-12"}, 15},
    {31, 34, 3, {k1_4_5_8, k1_4_5_8, kAll4, kAll4, "empty"}, 12},
    {35, 35, 3, {k1_4_5_8, k1_4_5_8, kAll4, kAll4, "balloons"}, 12},
    {36, 39, 3, {k1_4_to_12, k1_4_to_12, kAll4, kAll4, "empty"}, 14},
    {40, 40, 3, {k1_4_to_12, k1_4_to_12, kAll4, kAll4, "boss3 1-12"}, 15},
};

struct ExpectedSpawn {
  int from, to;
  std::string name;  // template of the copy
};
struct ExpectedWave {
  std::string kind;  // "spawn", "balloons", "empty", "none"
  std::vector<ExpectedSpawn> spawns;
  bool last = false;
};

ExpectedWave parse(const char* text, int bandEnemy) {
  ExpectedWave w;
  w.kind = "spawn";
  std::istringstream in(text);
  std::string tok;
  std::string boss;
  while (in >> tok) {
    if (tok == "last") {
      w.last = true;
    } else if (tok == "balloons" || tok == "empty" || tok == "none") {
      w.kind = tok;
    } else if (tok.rfind("boss", 0) == 0) {
      boss = "Boss-" + std::to_string(std::stoi(tok.substr(4)) + 1);
    } else {
      ExpectedSpawn s;
      int enemy = bandEnemy;
      auto colon = tok.find(':');
      if (colon != std::string::npos) enemy = std::stoi(tok.substr(colon + 1));
      s.from = std::stoi(tok.substr(0, tok.find('-')));
      s.to = std::stoi(tok.substr(tok.find('-') + 1, colon));
      s.name = boss.empty() ? "Enemy-" + std::to_string(enemy + 1) : boss;
      w.spawns.push_back(s);
    }
  }
  return w;
}

const PlanRow& rowOf(int level) {
  for (const PlanRow& r : kPlan)
    if (level >= r.first && level <= r.last) return r;
  throw std::logic_error("no row");
}

struct Seen {
  std::uint64_t frame;
  std::string name;
  engine::Vec3 at;
  int countAfter;  // Manage.Enemy at the end of the spawning frame
};

struct LevelRun {
  std::vector<std::vector<Seen>> waves;
  std::vector<std::uint64_t> clearedAt;  // per wave: first frame ending with no platform left
  std::vector<Seen> balloons;
  std::uint64_t winFrame = 0;
  int minCount = 0;
  int directorLevel = 0;
  int lock = 0, storedLock = 0;
  int balloonsAfterWin = 0;
  int countDuringBalloons = 0;
  std::vector<int> out1Slots;  // which OutPut1 element holds each wave's first copy
};

/// Strikes every grown rider in the head as a player arrow would, until it is dead.
void killGrownRiders(EnemyWorld& ew) {
  for (engine::Object* p : ew.with<Move>()) {
    Move* m = p->get<Move>();
    if (m->ChangeScale || p->localScale().x < Move::kFullScale || !m->Enemy) continue;
    engine::Object* rider = m->Enemy.get();
    if (rider->removing()) continue;
    if (Enemy* e = rider->get<Enemy>()) {
      if (!e->started()) continue;
      for (int i = 0; i < 4 && !rider->removing(); ++i) ew.strike(*e, rider->position().y + 0.4f);
    } else if (Boss* b = rider->get<Boss>()) {
      if (!b->started()) continue;
      for (int i = 0; i < 20 && !rider->removing(); ++i)
        ew.strike(*b, rider->position().y + b->HitPosition);
    }
  }
}

LevelRun runLevel(int level) {
  EnemyWorld ew(1000 + static_cast<std::uint64_t>(level));
  ew.manage->Level = level;
  ew.manage->Enemy = 0;
  EnemyController& d = ew.director();
  LevelRun run;
  std::set<std::uint64_t> known;
  std::uint64_t lastSpawnFrame = 0;
  bool platformsAlive = false;
  const int maxFrames = 60 * 200;
  for (int f = 0; f < maxFrames; ++f) {
    ew.frames(1);
    const std::uint64_t frame = ew.w.time().frame();
    killGrownRiders(ew);
    bool anyPlatform = false;
    for (engine::Object* o : ew.w.objects()) {
      if (o->parent()) continue;
      const bool platform = o->get<Move>() != nullptr, balloon = o->get<Balloon>() != nullptr;
      anyPlatform = anyPlatform || platform;
      if (!(platform || balloon) || !known.insert(o->id()).second) continue;
      Seen s{frame, o->name(), o->position(), ew.manage->Enemy};
      if (balloon) {
        run.balloons.push_back(s);
        if (run.winFrame) ++run.balloonsAfterWin;
        continue;
      }
      if (frame != lastSpawnFrame) {
        run.waves.emplace_back();
        run.out1Slots.push_back(d.OutPut1[1] && d.OutPut1[1].get() == o ? 1 : 0);
      }
      lastSpawnFrame = frame;
      run.waves.back().push_back(s);
    }
    if (platformsAlive && !anyPlatform) run.clearedAt.push_back(frame);
    platformsAlive = anyPlatform;
    run.minCount = std::min(run.minCount, ew.manage->Enemy);
    if (d.Balloon) run.countDuringBalloons = std::max(run.countDuringBalloons, ew.manage->Enemy);
    if (ew.manage->Win && !run.winFrame) {
      run.winFrame = frame;
      f = std::max(f, maxFrames - 61);  // one more second, to see that nothing follows
    }
  }
  run.directorLevel = d.Level;
  run.lock = ew.manage->Lock;
  run.storedLock = ew.w.settings().getInt("Lock", -1);
  return run;
}

}  // namespace

TEST(LevelPlan, EveryLevelRunsItsPlanWaveByWave) {
  for (int level = 1; level <= 40; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const PlanRow& row = rowOf(level);
    std::vector<ExpectedWave> expected;
    for (const char* w : row.waves) expected.push_back(parse(w, row.enemy));

    const LevelRun run = runLevel(level);

    // The waves that spawn, in order, up to the last one.
    std::vector<const ExpectedWave*> spawning;
    bool endsMarked = false, balloons = false, emptyFifth = false;
    for (const ExpectedWave& w : expected) {
      if (w.kind == "spawn") spawning.push_back(&w);
      if (w.kind == "balloons") balloons = true;
      if (w.kind == "empty") emptyFifth = true;
      if (w.last) {
        endsMarked = true;
        break;
      }
    }
    ASSERT_EQ(run.waves.size(), spawning.size());
    int copies = 0;
    for (std::size_t k = 0; k < spawning.size(); ++k) {
      SCOPED_TRACE("wave " + std::to_string(k + 1));
      const auto& seen = run.waves[k];
      const auto& want = spawning[k]->spawns;
      ASSERT_EQ(seen.size(), want.size());
      for (std::size_t s = 0; s < want.size(); ++s) {
        EXPECT_EQ(seen[s].name, want[s].name);
        bool inRange = false;
        for (int n = want[s].from; n <= want[s].to; ++n)
          inRange = inRange || (seen[s].at.xy() == targetPosition(n) && seen[s].at.z == 0);
        EXPECT_TRUE(inRange) << "spawn " << s << " at " << seen[s].at.x << "," << seen[s].at.y
                             << " outside " << want[s].from << "-" << want[s].to;
        EXPECT_EQ(seen[s].countAfter, static_cast<int>(want.size()));
      }
      copies += static_cast<int>(want.size());
      // A wave comes on the first frame the director sees the previous one cleared.
      if (k == 0)
        EXPECT_EQ(seen[0].frame, 1u);
      else
        EXPECT_EQ(seen[0].frame, run.clearedAt[k - 1] + 1);
      // The first copy of waves 1 and 2 of levels 11-15 is kept in OutPut1 element 1.
      EXPECT_EQ(run.out1Slots[k], level >= 11 && level <= 15 && k < 2 ? 1 : 0);
    }
    EXPECT_EQ(copies, row.copies);
    EXPECT_EQ(run.minCount, 0);
    ASSERT_EQ(run.clearedAt.size(), spawning.size());

    // The end: once, with the next level unlocked and stored.
    ASSERT_NE(run.winFrame, 0u);
    EXPECT_EQ(run.lock, level + 1);
    EXPECT_EQ(run.storedLock, level + 1);
    EXPECT_EQ(run.directorLevel, endsMarked ? 6 : 5);
    const std::uint64_t cleared = run.clearedAt.back();
    if (balloons) {
      ASSERT_EQ(run.balloons.size(), 20u);
      EXPECT_EQ(run.balloonsAfterWin, 0);
      EXPECT_EQ(run.countDuringBalloons, 0);  // balloons never touch Manage.Enemy
      std::uint64_t prev = cleared + 1;      // the frame the balloon phase began
      for (const Seen& b : run.balloons) {
        EXPECT_GE(b.at.x, 0);
        EXPECT_LE(b.at.x, 7);
        EXPECT_GE(b.at.y, -8);
        EXPECT_LE(b.at.y, -7);
        EXPECT_EQ(b.at.z, 0);
        EXPECT_GE(b.frame - prev, 15u);  // at least 0.25 s apart
        EXPECT_LE(b.frame - prev, 16u);
        prev = b.frame;
      }
      // EndLevel starts the frame after the 20th balloon and wins 8 s later.
      const std::uint64_t wait = run.winFrame - (run.balloons.back().frame + 1);
      EXPECT_GE(wait, 480u);
      EXPECT_LE(wait, 481u);
    } else {
      EXPECT_TRUE(run.balloons.empty());
      EXPECT_EQ(run.winFrame, cleared + (emptyFifth ? 2u : 1u));
    }
  }
}

// --- the director's own rules, one level at a time -------------------------------------------

TEST(LevelPlan, WavesKeepComingAfterALossButTheLevelIsNeverWon) {
  EnemyWorld ew(7);
  ew.manage->Level = 1;
  EnemyController& d = ew.director();
  ew.frames(1);
  ASSERT_EQ(ew.manage->Enemy, 1);
  ew.manage->Lose = true;
  ew.manage->Enemy = 0;  // as if the wave had left
  ew.frames(1);
  EXPECT_EQ(ew.manage->Enemy, 1);  // wave 2 all the same
  ew.manage->Enemy = 0;
  ew.frames(1);
  EXPECT_EQ(d.Level, 6);
  ew.manage->Enemy = 0;
  ew.frames(5);
  EXPECT_FALSE(ew.manage->Win);
  EXPECT_FALSE(d.Once);
  EXPECT_EQ(ew.manage->Lock, 0);  // SaveLevel never ran
}

TEST(LevelPlan, ACountBelowZeroStillStartsTheNextWave) {
  EnemyWorld ew(3);
  ew.manage->Level = 3;
  EnemyController& d = ew.director();
  ew.frames(1);
  ASSERT_EQ(d.Level, 1);
  ew.manage->Enemy = -2;
  ew.frames(1);
  EXPECT_EQ(d.Level, 2);
  EXPECT_EQ(ew.manage->Enemy, -1);  // one copy added to the count in one step
}

TEST(LevelPlan, NothingHappensOnceThePlayerIsGone) {
  EnemyWorld ew(4);
  ew.manage->Level = 2;
  EnemyController& d = ew.director();
  ew.frames(1);
  ASSERT_EQ(d.Level, 1);
  ew.player->remove();
  ew.frames(1);
  ew.manage->Enemy = 0;
  ew.frames(30);
  EXPECT_EQ(d.Level, 1);
  EXPECT_EQ(ew.manage->Enemy, 0);
}

TEST(LevelPlan, ALevelOutsideThePlanIsWonOnTheSixthFrame) {
  for (int level : {0, 41, -3}) {
    EnemyWorld ew(5);
    ew.manage->Level = level;
    ew.manage->Lock = 50;
    EnemyController& d = ew.director();
    ew.frames(5);
    EXPECT_FALSE(ew.manage->Win) << level;
    EXPECT_EQ(d.Level, 5);
    ew.frames(1);
    EXPECT_TRUE(ew.manage->Win) << level;
    EXPECT_EQ(ew.manage->Enemy, 0);
    EXPECT_EQ(ew.w.settings().getInt("Lock", -1), 50);  // stored again, unchanged
  }
}

TEST(LevelPlan, StartClearsWinAndFindsTheTargets) {
  EnemyWorld ew(6);
  ew.manage->Win = true;
  EnemyController& d = ew.director();
  ew.frames(1);
  EXPECT_FALSE(ew.manage->Win);
  ASSERT_EQ(d.Targets.size(), 17u);
  EXPECT_FALSE(d.Targets[0]);
  for (int n = 1; n <= 16; ++n) {
    ASSERT_TRUE(d.Targets[static_cast<std::size_t>(n)]);
    EXPECT_EQ(d.Targets[static_cast<std::size_t>(n)]->name(), "Targer-position-" + std::to_string(n));
  }
  EXPECT_EQ(d.Player.get(), ew.player);
}

TEST(LevelPlan, TheBalloonPhaseStopsSpawningOnceTheLevelIsWon) {
  EnemyWorld ew(8);
  ew.manage->Level = 5;
  EnemyController& d = ew.director();
  ew.frames(1);
  d.Level = 4;  // straight to the balloon entry
  ew.manage->Enemy = 0;
  ew.frames(1);
  ASSERT_TRUE(d.Balloon);
  ew.seconds(1);
  ASSERT_GT(d.Count, 0);
  ew.manage->Win = true;  // e.g. declared by another path
  const int spawned = d.Count;
  ew.seconds(2);
  EXPECT_EQ(d.Count, spawned);
}
