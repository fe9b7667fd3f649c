// The autoplayer: it wins levels through the finger alone, retries lost levels through the
// game-over screen and the main menu, gives up after its tries, and is the same for a seed.
#include "tools/autoplay.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "app/process.h"
#include "game/manage.h"

namespace {

// Each call builds a new simulated app, so a test starts with no progress from another one. The
// seed is what the runs compared below have in common.
std::unique_ptr<app::App> freshApp(std::uint64_t seed = 1) {
  app::AppSetup setup;
  setup.kind = app::AppSetup::Kind::Sim;
  setup.seed = seed;
  return app::buildApp(setup);
}

// Both ends are included: levels(2, 3) asks for two levels, and levels(5, 5) for one.
app::AutoplaySettings levels(int first, int last) {
  app::AutoplaySettings s;
  s.firstLevel = first;
  s.lastLevel = last;
  return s;
}

::Manage& manage(engine::World& w) {
  ::Manage* m = engine::findComponent<::Manage>(w, "Manage");
  // Throwing lets the callers use a reference without a null check; gtest reports an uncaught
  // exception as a failure of the running test.
  if (!m) throw std::runtime_error("no Manage");
  return *m;
}

// Plain levels, the first balloon level and the first boss level, each from a fresh start at
// that level: the game itself must have declared the win (the next level is unlocked and the
// level-complete screen is up), and every archer and the boss must have been struck.
class WinsLevel : public testing::TestWithParam<int> {};

TEST_P(WinsLevel, ToTheWinScreen) {
  const int level = GetParam();
  auto a = freshApp();
  app::AutoplaySummary s = app::autoplay(*a, levels(level, level));
  // The error comes first because its text explains a short result, and the size check after it
  // guards levels[0].
  ASSERT_EQ(s.error, "");
  ASSERT_EQ(s.levels.size(), 1u);
  const app::LevelResult& r = s.levels[0];
  EXPECT_TRUE(r.won);
  EXPECT_EQ(r.level, level);
  EXPECT_GE(r.tries, 1);
  // The 13 for level 10 is its 12 archers plus the boss. The check below is a lower bound, so hits
  // beyond one for each rider are accepted.
  EXPECT_GT(r.time, 0);
  // Kills: level 1 has 3 archers, level 5 has 10 (and balloons), level 10 has 12 and a boss.
  const int riders = level == 1 ? 3 : level == 5 ? 10 : 13;
  EXPECT_GE(r.hits, riders);
  EXPECT_GE(r.shots, 1);

  engine::World& w = a->world();
  EXPECT_TRUE(manage(w).Win);
  EXPECT_EQ(manage(w).Level, level);
  // Winning a level unlocks the one after it: after level 5 the store must hold 6. The default of
  // 0 cannot pass for that, so a win that was never stored fails here.
  EXPECT_EQ(w.settings().getInt("Lock", 0), level + 1);
  ASSERT_NE(w.find("WinMenu"), nullptr);
  EXPECT_NE(w.find("NextLevelButton"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Levels, WinsLevel, testing::Values(1, 5, 10));

TEST(Autoplay, GoesOnThroughTheNextLevelButtonAndIsTheSameForASeed) {
  // Joins the level lines, the summary and the error into one text, so a single comparison covers
  // them all and an error shows up in the failure message. Times are compared as they are printed.
  auto run = [](std::uint64_t seed) {
    auto a = freshApp(seed);
    app::AutoplaySummary s = app::autoplay(*a, levels(2, 3));
    std::string text;
    for (const app::LevelResult& r : s.levels) text += app::formatLevel(r) + "\n";
    return text + app::formatSummary(s, levels(2, 3)) + s.error;
  };
  const std::string first = run(7);
  // The second run has an app of its own, so equal texts mean that the seed settles the outcome
  // and that nothing carries over from the first run.
  EXPECT_EQ(first, run(7));
  EXPECT_NE(first.find("level 2: won"), std::string::npos) << first;
  EXPECT_NE(first.find("level 3: won"), std::string::npos) << first;
  EXPECT_NE(first.find("levels 2-3: won 2 of 2"), std::string::npos) << first;
}

/// Kills the player of the first `tries` tries: enemy arrows spawned on the player until it
/// dies (two body hits do it), whatever the autoplayer does.
struct Killer {
  int tries;
  int killed = 0;
  double nextArrow = 0;
  bool dead = false;
  // Runs after each frame. While the player exists and the level is not won, it spawns an arrow
  // every 0.3 s of game time until enough tries are lost. Once the player is gone and Lose is set,
  // it counts the death.
  void operator()(engine::World& w) {
    ::Manage& m = manage(w);
    engine::Object* player = w.find("BowController");
    if (!player || m.Win) {
      // Lose stays set for many frames after a death, so `dead` makes one death count once. The
      // flag is cleared when a player is back in an unwon level, which is the next try.
      if (m.Lose && !dead) {
        dead = true;
        ++killed;
      }
      return;
    }
    dead = false;
    // With tries = 1 the arrows stop after the first death, and the second try is left to the
    // autoplayer alone.
    if (killed >= tries || w.time().now() < nextArrow) return;
    nextArrow = w.time().now() + 0.3;
    w.spawn("EnemyArrow", player->position() + engine::Vec3{0, -0.1f, 0});
  }
};

TEST(Autoplay, RetriesALostLevelThroughTheGameOverScreenAndTheMainMenu) {
  auto a = freshApp();
  app::AutoplaySettings s = levels(3, 3);
  Killer killer{1};
  // std::ref passes this very killer and not a copy, so `killed` can be read after the run. The
  // killer must therefore outlive the autoplay call.
  s.afterFrame = std::ref(killer);
  app::AutoplaySummary out = app::autoplay(*a, s);
  ASSERT_EQ(out.error, "");
  ASSERT_EQ(out.levels.size(), 1u);
  EXPECT_TRUE(out.levels[0].won);
  EXPECT_EQ(out.levels[0].tries, 2);
  EXPECT_EQ(killer.killed, 1);
  EXPECT_TRUE(out.allWon(s));
}

TEST(Autoplay, GivesUpALevelAfterItsTriesAndStops) {
  auto a = freshApp();
  app::AutoplaySettings s = levels(2, 4);
  s.maxTries = 2;
  // A hundred deaths are far more than the two tries allowed, so the killer never lets up and the
  // level cannot be won.
  Killer killer{100};
  s.afterFrame = std::ref(killer);
  app::AutoplaySummary out = app::autoplay(*a, s);
  ASSERT_EQ(out.error, "");
  // Levels 2 to 4 were asked for, but the run ends with level 2 lost, so there is one result. The
  // summary still counts against the three asked for and names 3-4 as not played.
  ASSERT_EQ(out.levels.size(), 1u);
  EXPECT_FALSE(out.levels[0].won);
  EXPECT_EQ(out.levels[0].tries, 2);
  EXPECT_FALSE(out.allWon(s));
  // rfind with position 0 can match just at the start, so this tests how the line begins.
  EXPECT_EQ(app::formatLevel(out.levels[0]).rfind("level 2: lost  time ", 0), 0u);
  EXPECT_NE(app::formatSummary(out, s).find("won 0 of 3"), std::string::npos);
  EXPECT_NE(app::formatSummary(out, s).find("levels 3-4 not played"), std::string::npos);
}

TEST(Autoplay, LeavesALevelThatMakesNoProgressThroughTheHomeButton) {
  auto a = freshApp();
  app::AutoplaySettings s = levels(6, 6);
  s.maxTries = 2;
  s.maxTrySeconds = 2;  // far too short for any level
  app::AutoplaySummary out = app::autoplay(*a, s);
  ASSERT_EQ(out.error, "");
  ASSERT_EQ(out.levels.size(), 1u);
  EXPECT_FALSE(out.levels[0].won);
  EXPECT_EQ(out.levels[0].tries, 2);
  // Both tries must have ended by the time limit, which is counted apart from a player's death.
  EXPECT_EQ(out.levels[0].stuckTries, 2);
  EXPECT_FALSE(manage(a->world()).Win);
}

// --- the command line -------------------------------------------------------------------------

TEST(AutoplayCommand, PrintsOneLinePerLevelThenTheSummary) {
  apptest::Result r = apptest::run({"autoplay", "--levels", "1-2", "--seed", "4"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Two levels and the summary make three lines; any other text on standard output would break the
  // count.
  ASSERT_EQ(lines.size(), 3u) << r.out;
  const std::regex level(R"(level (\d+): won  time \d+\.\d s  shots \d+  hits \d+  tries \d+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines[0], m, level)) << lines[0];
  EXPECT_EQ(m[1], "1");
  ASSERT_TRUE(std::regex_match(lines[1], m, level)) << lines[1];
  EXPECT_EQ(m[1], "2");
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(levels 1-2: won 2 of 2  time .* tries \d+)")))
      << lines[2];
}

TEST(AutoplayCommand, BadOptionsSayWhyAndExitTwo) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"autoplay", "--levels", "0-3"}, "--levels needs A-B"},
      {{"autoplay", "--levels", "5-2"}, "--levels needs A-B"},
      {{"autoplay", "--levels", "41"}, "--levels needs A-B"},
      {{"autoplay", "--levels", "1-x"}, "--levels needs A-B"},
      {{"autoplay", "--tries", "0"}, "--tries needs a whole number"},
      {{"autoplay", "--dt", "0"}, "--dt needs"},
      {{"autoplay", "--data-dir", "somewhere"}, "keeps its settings in memory"},
      {{"autoplay", "--size", "100x100"}, "--size is only for"},
      {{"autoplay", "--fullscreen"}, "--fullscreen is only for the window"},
      {{"autoplay", "level5"}, "unexpected argument 'level5'"},
      {{"autoplay", "--speed", "2"}, "unknown option '--speed' (see quiver autoplay --help)"},
      {{"--levels", "1-2"}, "--levels is only for quiver autoplay"},
      {{"sim", "--tries", "2", "-"}, "--tries is only for quiver autoplay"},
  };
  // Each case must exit with 2, keep standard output empty and give its reason on standard error.
  // The reason is matched as a part of the text, so the wording around it may change.
  for (const auto& [args, reason] : cases) {
    apptest::Result r = apptest::run(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(r.out, "") << args.back();
    EXPECT_NE(r.err.find(reason), std::string::npos) << args.back() << ": " << r.err;
  }
  apptest::Result help = apptest::run({"autoplay", "--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* opt : {"--levels", "--seed", "--dt", "--tries", "--trace", "level 7: won  time"})
    EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
}

}  // namespace
