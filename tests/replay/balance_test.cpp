// The balance report: the autoplayer's extra figures, the rows of a tiny run, and the page.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/app.h"
#include "app/process.h"
#include "tools/autoplay.h"
#include "tools/balance.h"

namespace {

using apptest::TempDir;

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cell;
  std::istringstream in(s);
  while (std::getline(in, cell, sep)) out.push_back(cell);
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

app::LevelResult play(int level, app::AutoplayProfile profile, std::uint64_t seed) {
  app::AppSetup setup;
  setup.kind = app::AppSetup::Kind::Sim;
  setup.seed = seed;
  std::unique_ptr<app::App> a = app::buildApp(setup);
  a->world().log().setEcho(false);
  app::AutoplaySettings s;
  s.firstLevel = s.lastLevel = level;
  s.maxTries = 1;
  s.profile = profile;
  s.powerUps = 1;
  app::AutoplaySummary sum = app::autoplay(*a, s);
  EXPECT_EQ(sum.error, "");
  return sum.levels.at(0);
}

TEST(Balance, FiguresOfALevelAddUpAndTheBeginnerIsTheSameForASeed) {
  // Level 5: waves of archers, then balloons; both pay coins.
  const app::LevelResult bot = play(5, app::AutoplayProfile::Bot, 1);
  EXPECT_TRUE(bot.won);
  EXPECT_GT(bot.coins, 0);
  EXPECT_GE(bot.waves.size(), 3u);
  double waves = 0;
  for (double w : bot.waves) {
    EXPECT_GT(w, 0);
    waves += w;
  }
  EXPECT_LE(waves, bot.time + 1e-6);

  const app::LevelResult a = play(3, app::AutoplayProfile::Beginner, 2), b = play(3, app::AutoplayProfile::Beginner, 2);
  EXPECT_EQ(app::formatFigures(a), app::formatFigures(b));
  const app::LevelResult exact = play(3, app::AutoplayProfile::Bot, 2);
  EXPECT_GT(a.time, exact.time) << "the beginner takes its time";
  EXPECT_GE(a.shots, exact.shots);
  // The figures line is what the report's processes hand back: it reads back whole.
  std::optional<app::LevelResult> back = app::parseFigures(app::formatFigures(a));
  ASSERT_TRUE(back);
  EXPECT_EQ(app::formatFigures(*back), app::formatFigures(a));
}

TEST(Balance, FiguresLinesThatAreNotWholeAreRefused) {
  for (const char* line : {"", "level 7: won  time 20.0 s  shots 19  hits 19  tries 1",
                           "figures level 7 won 1 time 20.0 shots 19 hits 19 damage 0.0 powerups 0 coins 3",
                           "figures level 7 won 1 time x shots 19 hits 19 damage 0.0 powerups 0 coins 3 waves -",
                           "figures level 7 won 1 time 2 shots 19 hits 19 damage 0.0 powerups 0 coins 3 waves 1,,2"})
    EXPECT_FALSE(app::parseFigures(line)) << line;
}

TEST(Balance, TinyRunGivesOneCsvRowPerProfileAndWritesTheReport) {
  TempDir dir;
  apptest::Result r = apptest::run(
      {"balance", "--levels", "1", "--seeds", "1", "--out", (dir.path() / "out").string(), "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(r.out.empty());
  ASSERT_EQ(r.out.back(), '\n');
  std::vector<std::string> lines = split(r.out.substr(0, r.out.size() - 1), '\n');
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "profile,level,seed,won,time,shots,hits,damage,powerups,coins,waves");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells = split(lines[i], ',');
    ASSERT_EQ(cells.size(), 11u) << lines[i];
    EXPECT_EQ(cells[0], i == 1 ? "bot" : "beginner");
    EXPECT_EQ(cells[1], "1");
    EXPECT_EQ(cells[2], "1");
    EXPECT_EQ(cells[3], "1") << "level 1 is won by both: " << lines[i];
    EXPECT_GT(std::stod(cells[4]), 0);
    EXPECT_GE(std::stoi(cells[5]), 3);  // three archers
    EXPECT_GE(std::stoi(cells[6]), 3);
    EXPECT_GT(std::stoi(cells[9]), 0);
    EXPECT_EQ(split(cells[10], ';').size(), 3u) << "three waves: " << cells[10];
  }
  std::ifstream f(dir.path() / "out" / "report.html");
  std::stringstream page;
  page << f.rdbuf();
  for (const char* part : {"<svg", "Difficulty along the levels", "Coins earned against prices",
                           "Time to clear each wave", "Levels: bot", "Levels: beginner", "win rate"})
    EXPECT_NE(page.str().find(part), std::string::npos) << part;
}

TEST(Balance, BadCommandLinesAreRefused) {
  TempDir dir;
  const std::string out = (dir.path() / "o").string();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"balance"},
           {"balance", "--out", out, "--seeds", "0"},
           {"balance", "--out", out, "--levels", "41"},
           {"balance", "--out", out, "--seed", "3"},
           {"balance", "--out", out, "extra"},
           {"autoplay", "--profile", "expert"},
           {"sim", "--seeds", "2", "-"}}) {
    apptest::Result r = apptest::run(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
