// The game manager: start-up and stored progress, the splash's hand-over to "Play", the player's
// shots and the three-arrow count, intense shooting, and the win, game-over and head-shot timing.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "player/fixture.h"

using quiver_test::GameFixture;
using quiver_test::kDt;

namespace {

// Plays the game through its manager component and checks what it stores, spawns, shows and
// sounds, and in which frame. Tests first bring a world to a known point with boot(), startLevel()
// or a scene load, set the manager's public fields directly, call one of its methods and then step
// frames of 1/60 s. Delays are pinned from both sides: nothing may have happened one frame early,
// and the effect must be there in the next. Derived fixtures add a shot point or an
// intense-shooting anchor, which must be set after boot() because they are handed to the manager
// it creates.
class ManageTest : public GameFixture {
 protected:
  /// A hidden stand-in for a screen of "Play", handed to the manager.
  engine::Object& screen(const char* name) {
    engine::Object& o = w.create(name);
    o.setActive(false);
    return o;
  }
};

// An empty storedLock means that the key is not written at all, which is a different case from a
// stored 0.
struct StartCase {
  const char* what;
  std::optional<int> storedLock;
  int lock, level;
};

TEST_F(ManageTest, StartUpReadsProgressAndPicksTheLevel) {
  // Values below 1 are read as 1, and the level follows the lock but stops at 40: a lock of 41
  // stays 41 while the level is 40.
  const StartCase cases[] = {
      {"first launch", std::nullopt, 1, 1},
      {"stored 0 is a first run", 0, 1, 1},
      {"damaged negative value", -3, 1, 1},
      {"level 1 unlocked", 1, 1, 1},
      {"level 39", 39, 39, 39},
      {"level 40", 40, 40, 40},
      {"all won", 41, 41, 40},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    engine::World world;
    world.log().setEcho(false);
    content::registerContent(world);
    // Has to be in place before the scene is loaded, since the manager reads it during start-up.
    if (c.storedLock) world.settings().setInt("Lock", *c.storedLock);
    world.loadScene("Splash");
    // The first frame ends by building the scene; the manager's start-up runs in the second.
    world.frame(kDt);
    world.frame(kDt);
    Manage* m = engine::findComponent<Manage>(world, "Manage");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Lock, c.lock);
    EXPECT_EQ(m->Level, c.level);
    // The unlocked level is written only by a won level.
    EXPECT_EQ(world.settings().has("Lock"), c.storedLock.has_value());
    if (c.storedLock) {
      // The default 99 is not among the cases, so a lost key cannot pass for a stored value.
      EXPECT_EQ(world.settings().getInt("Lock", 99), *c.storedLock);
    }
  }
}

TEST_F(ManageTest, FirstLaunchKeepsTheSceneValuesAndStoredValuesWin) {
  boot();
  Manage& m = *manage();
  EXPECT_EQ(m.NumberOfThreeArrows, 1);
  EXPECT_EQ(m.NumberOfShield, 1);
  EXPECT_EQ(m.NumberOfShootings, 1);
  EXPECT_EQ(m.NumberOfLife, 1);
  EXPECT_EQ(m.Coin, 0);
  // The counts of 1 above come from the scene, so reading a missing key must not write its default
  // back.
  EXPECT_TRUE(w.settings().all().empty()) << "start-up writes nothing";

  // A separate world has its own settings, so the values checked above cannot leak into this half.
  engine::World again;
  again.log().setEcho(false);
  content::registerContent(again);
  again.settings().setInt("NumberOfThreeArrows", 4);
  again.settings().setInt("NumberOfShield", 0);
  again.settings().setInt("NumberOfShootings", 7);
  again.settings().setInt("NumberOfLife", 2);
  again.settings().setInt("Coin", 123);
  again.loadScene("Splash");
  again.frame(kDt);
  again.frame(kDt);
  Manage& n = *engine::findComponent<Manage>(again, "Manage");
  EXPECT_EQ(n.NumberOfThreeArrows, 4);
  // A stored 0 is kept here and not replaced by the scene's 1, unlike a stored lock of 0.
  EXPECT_EQ(n.NumberOfShield, 0);
  EXPECT_EQ(n.NumberOfShootings, 7);
  EXPECT_EQ(n.NumberOfLife, 2);
  EXPECT_EQ(n.Coin, 123);
}

TEST_F(ManageTest, SplashHandsOverToPlayAfterThreeSecondsAndTheManagerSurvives) {
  w.loadScene("Splash");
  frames(1);
  engine::Object* root = w.find("Manage");
  ASSERT_NE(root, nullptr);
  // Set between the building of the scene and the manager's start-up, so that finding it false
  // afterwards proves start-up cleared it.
  root->get<Manage>()->ResumeGame = true;
  frames(1);  // start-up
  Manage& m = *manage();
  EXPECT_FALSE(m.ResumeGame);
  ASSERT_TRUE(m.HeadShot);
  EXPECT_EQ(m.HeadShot->object().name(), "HeadShot-Audio");
  ASSERT_EQ(m.Arrow.size(), 3u);
  EXPECT_EQ(m.Arrow[0], w.findTemplate("Arrow"));
  EXPECT_EQ(m.Arrow[1], w.findTemplate("IntenseArrow"));
  EXPECT_EQ(m.Arrow[2], w.findTemplate("TripleArrow"));
  EXPECT_EQ(m.EnemyArrow, w.findTemplate("EnemyArrow"));
  EXPECT_NE(m.EnemyArrow, nullptr);

  // Started in frame 2: "Play" is built at the end of the frame 3 s of game time later.
  frames(179);
  EXPECT_EQ(w.sceneName(), "Splash");
  frames(1);
  EXPECT_EQ(w.sceneName(), "Play");
  // Compares addresses: a manager rebuilt with the same values would not be enough.
  EXPECT_EQ(manage(), &m) << "the same manager carries on";
  EXPECT_EQ(w.find("SplashTitle"), nullptr);
  ASSERT_NE(w.find("HeadShot-Audio"), nullptr);
  EXPECT_TRUE(m.HeadShot);
}

TEST(ManageSaveLevel, UnlocksTheNextLevelAndShowsTheWinScreenThreeSecondsLater) {
  struct Case {
    int level, lock, lockAfter;
  };
  // The lock becomes the larger of itself and level + 1: level 7 with lock 10 gives 8, so 10
  // stays, while level 12 with lock 10 gives 13.
  const Case cases[] = {{7, 10, 10}, {10, 10, 11}, {12, 10, 13}, {40, 40, 41}, {40, 41, 41}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " lock " << c.lock);
    // A new game for each case, so that no stored lock or pending win screen carries over.
    quiver_test::Game g;
    g.startLevel();
    Manage& m = *g.manage();
    engine::Object& win = g.w.create("WinMenu");
    win.setActive(false);
    m.WinMenu = win.ref();
    m.Level = c.level;
    m.Lock = c.lock;
    m.SaveLevel();
    EXPECT_EQ(m.Lock, c.lockAfter);
    // The default -1 makes a missing key fail, even in the cases where the lock does not change.
    EXPECT_EQ(g.w.settings().getInt("Lock", -1), c.lockAfter) << "stored even when unchanged";
    // 3 s are 180 frames, so after 179 the screen must still be hidden.
    g.frames(179);
    EXPECT_FALSE(win.activeSelf());
    g.frames(1);
    EXPECT_TRUE(win.activeSelf());
  }
}

TEST_F(ManageTest, LosegameStoresAtOnceAndShowsTheGameOverScreenThreeSecondsLater) {
  startLevel();
  Manage& m = *manage();
  engine::Object& again = screen("AgainMenu");
  m.AgainMenu = again.ref();
  // The numbers all differ, so a count stored under another one's key would show.
  m.Coin = 42;
  m.NumberOfThreeArrows = 3;
  m.NumberOfShield = 0;
  m.NumberOfShootings = 5;
  m.NumberOfLife = 2;
  m.Level = 9;
  m.Lock = 12;
  m.Losegame();
  EXPECT_TRUE(m.Lose);
  engine::Settings& s = w.settings();
  // Read before a frame has run: storing must not wait for the delayed screen.
  EXPECT_EQ(s.getInt("Coin", -1), 42);
  EXPECT_EQ(s.getInt("NumberOfThreeArrows", -1), 3);
  EXPECT_EQ(s.getInt("NumberOfShield", -1), 0);
  EXPECT_EQ(s.getInt("NumberOfShootings", -1), 5);
  EXPECT_EQ(s.getInt("NumberOfLife", -1), 2);
  EXPECT_FALSE(s.has("Lock")) << "the level and the lock are not part of the score";
  EXPECT_FALSE(s.has("Level"));
  frames(179);
  EXPECT_FALSE(again.activeSelf());
  frames(1);
  EXPECT_TRUE(again.activeSelf());
}

TEST_F(ManageTest, ShowScoresWritesTheThreeLabels) {
  boot();
  Manage& m = *manage();
  auto label = [&](const char* name) {
    return engine::Ref<engine::Label>(&w.create(name).add<engine::Label>());
  };
  m.ShowScore = label("ScoreLabel");
  m.ShowLevel = label("LevelLabel");
  m.ShowCoin = label("CoinLabel");
  m.Score = 275;
  m.Level = 12;
  m.Coin = 0;
  m.ShowScores();
  EXPECT_EQ(m.ShowScore->text, "Score : 275");
  EXPECT_EQ(m.ShowLevel->text, "Level : 12");
  // Zero coins are still written out and do not leave the label empty.
  EXPECT_EQ(m.ShowCoin->text, "Coin Score : 0");
}

TEST_F(ManageTest, ShieldSwitchShowsAndHidesOnlyAnExistingShield) {
  boot();
  Manage& m = *manage();
  m.defend();  // no shield set: nothing happens
  m.NoDefense();
  engine::Object& shield = screen("Shield");
  m.Shield = shield.ref();
  m.defend();
  EXPECT_TRUE(shield.activeSelf());
  m.NoDefense();
  EXPECT_FALSE(shield.activeSelf());
  shield.remove();
  // Removal is carried out at the end of a frame, so the manager's reference only becomes empty
  // after this step.
  frames(1);
  m.defend();  // gone: nothing happens
  EXPECT_FALSE(m.Shield);
}

TEST_F(ManageTest, HeadShotsPlayEachOnce055SecondsAfterTheirCall) {
  boot();
  Manage& m = *manage();
  std::vector<int> playedAt;
  m.PlayHeadShot();
  for (int f = 1; f <= 60; ++f) {
    // Called after six frames have run, so it is due at 6 + 33 = 39. The first call keeps its own
    // deadline of 33, so the two waits run side by side.
    if (f == 7) m.PlayHeadShot();  // 6 frames, 0.1 s, after the first
    // Empties the list first, so the names read after the step belong to this frame.
    w.audio().takePlayed();
    frames(1);
    for (const auto& name : w.audio().takePlayed())
      if (name == "HeadShot-Audio") playedAt.push_back(f);
  }
  // 0.55 s is 33 frames after each call.
  EXPECT_EQ(playedAt, (std::vector<int>{33, 39}));
}

// --- shots ---------------------------------------------------------------------------------

class ShotTest : public GameFixture {
 protected:
  void SetUp() override {
    boot();
    Manage& m = *manage();
    engine::Object& sp = w.create("TestShotPoint");
    sp.setPosition({-6.4f, -1.4f, 0.5f});
    m.shotpoint = sp.ref();
  }
  /// The name of the template the next shot spawns, and that copy.
  engine::Object* shoot() {
    // New objects go to the end of the list, so the old size is the index of the first one the
    // shot adds. No frame runs in between, so the copy is returned before its start().
    std::size_t before = w.objects().size();
    manage()->newArrow();
    return w.objects().size() > before ? w.objects()[before] : nullptr;
  }
};

TEST_F(ShotTest, OrdinaryShotSpawnsAtTheShotPointTurnedToTheBow) {
  Manage& m = *manage();
  m.AngleZ = 33;
  // Starts above zero so that the reset by an ordinary shot can be seen.
  m.Count = 2;
  engine::Object* a = shoot();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name(), "Arrow");
  EXPECT_FLOAT_EQ(a->angle(), 33);
  EXPECT_FLOAT_EQ(a->position().x, -6.4f);
  EXPECT_FLOAT_EQ(a->position().y, -1.4f);
  EXPECT_FLOAT_EQ(a->position().z, 0.5f);
  EXPECT_FALSE(a->get<Arrow>()->started()) << "turned before its own start";
  EXPECT_EQ(m.Count, 0);
}

TEST_F(ShotTest, ThreeArrowShotCountsAcrossArmings) {
  Manage& m = *manage();
  // Armed with no three-arrow shot since the last ordinary one: three shots, then ordinary.
  m.Three = true;
  std::vector<std::string> names;
  std::vector<int> counts;
  for (int i = 0; i < 4; ++i) {
    names.push_back(shoot()->name());
    counts.push_back(m.Count);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"TripleArrow", "TripleArrow", "TripleArrow", "Arrow"}));
  // The count rises before the limit is checked: the third shot makes it 3 and disarms, and the
  // ordinary shot after it sets it back to 0.
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_FALSE(m.Three);

  // Armed again right after a third three-arrow shot: only one more.
  m.Three = true;
  for (int i = 0; i < 3; ++i) shoot();
  m.Three = true;
  EXPECT_EQ(shoot()->name(), "TripleArrow");
  // Arming does not reset the count, so it goes from 3 to 4, is past the limit at once and disarms
  // after a single shot.
  EXPECT_EQ(m.Count, 4);
  EXPECT_FALSE(m.Three);
  EXPECT_EQ(shoot()->name(), "Arrow");
  EXPECT_EQ(m.Count, 0);
}

// --- intense shooting ----------------------------------------------------------------------

class IntenseTest : public GameFixture {
 protected:
  engine::Object* anchor = nullptr;
  void SetUp() override {
    boot();
    anchor = &w.create("IntenseShootingPosition");
    anchor->setPosition({-5, 3, 0.25f});
    manage()->IntenseShootingPosition = anchor->ref();
    manage()->Shoting = true;
  }
  // Grows with each call of spawnFrames() and is not cleared between calls.
  std::vector<engine::Vec3> spawnedAt;  // where each arrow was, in the frame it was spawned
  /// Frames (from now, 1-based) in which an intense-shooting arrow was spawned.
  std::vector<int> spawnFrames(int n, const std::function<void(int)>& before = {}) {
    std::vector<int> out;
    for (int f = 1; f <= n; ++f) {
      // Runs ahead of the step, so a field it changes for f already holds in frame f.
      if (before) before(f);
      std::size_t had = named("IntenseArrow").size();
      frames(1);
      auto now = named("IntenseArrow");
      if (now.size() > had) {
        out.push_back(f);
        // Positions are taken right after the spawning frame, before later frames can move the
        // arrow away.
        for (std::size_t i = had; i < now.size(); ++i) spawnedAt.push_back(now[i]->position());
      }
    }
    return out;
  }
};

TEST_F(IntenseTest, OneArrowEveryFifthOfASecondAroundTheAnchor) {
  // A fifth of a second is 12 frames, and the first arrow waits a full interval too.
  EXPECT_EQ(spawnFrames(48), (std::vector<int>{12, 24, 36, 48}));
  ASSERT_EQ(spawnedAt.size(), 4u);
  bool anyOff = false;
  for (engine::Vec3 p : spawnedAt) {
    // Within 2 units either side of the anchor, at its height and depth.
    EXPECT_LE(std::fabs(p.x + 5), 2.0f);
    EXPECT_FLOAT_EQ(p.y, 3);
    EXPECT_FLOAT_EQ(p.z, 0.25f);
    anyOff = anyOff || std::fabs(p.x + 5) > 1e-3f;
  }
  EXPECT_TRUE(anyOff) << "the offset is drawn at random";
  for (engine::Object* a : named("IntenseArrow")) EXPECT_EQ(a->get<Arrow>()->IntenseShooting, true);
}

TEST_F(IntenseTest, TimeBeyondTheIntervalIsDropped) {
  // Frames of 0.15 s: 0.15, 0.30 -> spawn and back to 0, 0.15, 0.30 -> spawn, ...
  std::vector<int> out;
  for (int f = 1; f <= 6; ++f) {
    std::size_t had = named("IntenseArrow").size();
    w.frame(0.15);
    if (named("IntenseArrow").size() > had) out.push_back(f);
  }
  // If the 0.1 s left over in frame 2 were carried on, frame 3 would reach 0.25 and spawn as well.
  EXPECT_EQ(out, (std::vector<int>{2, 4, 6}));
}

TEST_F(IntenseTest, StopsAtOnceOnLossAndGoesOnAfterAWin) {
  Manage& m = *manage();
  // The win is set from frame 5 on, before the first arrow is due, and both arrows still come.
  EXPECT_EQ(spawnFrames(30, [&](int f) { m.Win = f >= 5; }), (std::vector<int>{12, 24}));
  // Six frames after the last arrow the timer stands near 0.1, so both a reset and further
  // counting would show.
  float timer = m.Timer;
  m.Lose = true;
  // Sixty frames would be time for five arrows.
  EXPECT_TRUE(spawnFrames(60).empty());
  EXPECT_FLOAT_EQ(m.Timer, timer) << "the clock stands still too";
}

}  // namespace
