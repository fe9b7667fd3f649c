// The balance report: the autoplayer's extra figures, the rows of a tiny run, the page, sweeps cut
// into shards and merged, and level plans read from files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/app.h"
#include "app/process.h"
#include "tools/autoplay.h"
#include "tools/balance.h"
#include "tools/balance_plan.h"

namespace {

using apptest::TempDir;

// Cuts a string at each separator and keeps empty pieces, so column positions stay right. "a,b,"
// gives three pieces, the last one empty, and an empty string gives none at all.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cell;
  std::istringstream in(s);
  while (std::getline(in, cell, sep)) out.push_back(cell);
  // getline ends without a piece when nothing follows the last separator, so the empty one there
  // is added by hand. Without this a row with an empty last column would come out one cell short.
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

// Plays one level in a fresh headless app, so two calls share no game state and differ only by
// their arguments. A run that ends in an error is reported here, and the test goes on because a
// function with a return value can't use ASSERT.
app::LevelResult play(int level, app::AutoplayProfile profile, std::uint64_t seed) {
  app::AppSetup setup;
  setup.kind = app::AppSetup::Kind::Sim;
  setup.seed = seed;
  std::unique_ptr<app::App> a = app::buildApp(setup);
  a->world().log().setEcho(false);
  app::AutoplaySettings s;
  // The range is a single level, which is why the result is read from the first entry below.
  // Should the run give no entry, at(0) throws and the test fails instead of reading past the end.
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
  // Adds up the wave times, each of which must be above zero, to hold them against the time of the
  // whole level.
  double waves = 0;
  for (double w : bot.waves) {
    EXPECT_GT(w, 0);
    waves += w;
  }
  // The waves may take less than the level but not more. The small margin is for rounding in the
  // sum.
  EXPECT_LE(waves, bot.time + 1e-6);

  // Two separate apps with the same level and seed: the beginner's play has to depend on the seed
  // alone, or sweeps could not be repeated.
  const app::LevelResult a = play(3, app::AutoplayProfile::Beginner, 2), b = play(3, app::AutoplayProfile::Beginner, 2);
  EXPECT_EQ(app::formatFigures(a), app::formatFigures(b));
  // Same level and seed as the beginner above, so the profile is the only thing that differs in
  // the two comparisons.
  const app::LevelResult exact = play(3, app::AutoplayProfile::Bot, 2);
  EXPECT_GT(a.time, exact.time) << "the beginner takes its time";
  EXPECT_GE(a.shots, exact.shots);
  // The figures line is what the report's processes hand back: it reads back whole.
  std::optional<app::LevelResult> back = app::parseFigures(app::formatFigures(a));
  ASSERT_TRUE(back);
  // Text is compared with text, so digits that the printed form drops from a time don't count as a
  // difference.
  EXPECT_EQ(app::formatFigures(*back), app::formatFigures(a));
}

// The refused lines are an empty one, the autoplayer's readable line, one that stops before its
// waves, one with a time that is no number, and one with an empty piece in the wave list. The
// parser must give no result for them rather than a partly filled one.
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
  // The final newline, checked just before, is cut off first, or split would add an empty fourth
  // piece. What is left is the header and one row for each of the two profiles.
  std::vector<std::string> lines = split(r.out.substr(0, r.out.size() - 1), '\n');
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], "plan,profile,level,seed,won,time,shots,hits,damage,powerups,coins,waves");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> all = split(lines[i], ',');
    ASSERT_EQ(all.size(), 12u) << lines[i];
    EXPECT_EQ(all[0], app::planHash(level_plan::builtIn())) << "the rows say which plan they played";
    // Dropping the plan column moves the indexes down by one against the header: cells[0] is the
    // profile, cells[4] the time, cells[9] the coins and cells[10] the waves.
    const std::vector<std::string> cells(all.begin() + 1, all.end());
    EXPECT_EQ(cells[0], i == 1 ? "bot" : "beginner");
    EXPECT_EQ(cells[1], "1");
    EXPECT_EQ(cells[2], "1");
    EXPECT_EQ(cells[3], "1") << "level 1 is won by both: " << lines[i];
    EXPECT_GT(std::stod(cells[4]), 0);
    EXPECT_GE(std::stoi(cells[5]), 3);  // three archers
    EXPECT_GE(std::stoi(cells[6]), 3);
    EXPECT_GT(std::stoi(cells[9]), 0);
    // Wave times are joined with semicolons, so the whole list stays within one comma-separated
    // cell.
    EXPECT_EQ(split(cells[10], ';').size(), 3u) << "three waves: " << cells[10];
  }
  std::ifstream f(dir.path() / "out" / "report.html");
  std::stringstream page;
  page << f.rdbuf();
  for (const char* part : {"<svg", "Difficulty along the levels", "Coins earned against prices",
                           "Time to clear each wave", "Levels: bot", "Levels: beginner", "win rate"})
    EXPECT_NE(page.str().find(part), std::string::npos) << part;
}

// Each line must end with status 2 and exactly one line on the error stream. Shards count from 1,
// so 0/3 and 4/3 are both outside, and a bare 3 lacks the total. Some options are good only for
// another command or mode: a merge takes no level range, and sim takes no plan.
TEST(Balance, BadCommandLinesAreRefused) {
  TempDir dir;
  const std::string out = (dir.path() / "o").string();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"balance"},
           {"balance", "--out", out, "--seeds", "0"},
           {"balance", "--out", out, "--levels", "41"},
           {"balance", "--out", out, "--seed", "3"},
           {"balance", "--out", out, "extra"},
           {"balance", "--out", out, "--shard", "0/3"},
           {"balance", "--out", out, "--shard", "4/3"},
           {"balance", "--out", out, "--shard", "3"},
           {"balance", "--out", out, "--merge"},
           {"balance", "--out", out, "--merge", out, "--levels", "1-2"},
           {"balance", "--write-plan", out, "--out", out},
           {"sim", "--plan", out, "-"},
           {"autoplay", "--profile", "expert"},
           {"sim", "--seeds", "2", "-"}}) {
    apptest::Result r = apptest::run(args);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Gives the whole file as one string. A file that can't be opened gives an empty string, not an
// error.
std::string readAll(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(BalanceShards, ThreeShardsMergedAreTheWholeSweepAndAMergeRefusesWhatIsNotOneSweep) {
  TempDir dir;
  const std::vector<std::string> sweep{"balance", "--levels", "1-6", "--seeds", "3"};
  // Adds arguments to a copy of the common ones, so the whole run and the three shards are sure to
  // name the same levels and seeds. A merge refuses shards whose sweeps differ.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = sweep;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  const std::string whole = (dir.path() / "whole").string();
  apptest::Result one = apptest::run(with({"--out", whole, "--csv"}));
  ASSERT_EQ(one.status, 0) << one.err;
  std::vector<std::string> shardDirs;
  for (int k = 1; k <= 3; ++k) {
    shardDirs.push_back((dir.path() / ("s" + std::to_string(k))).string());
    apptest::Result r = apptest::run(with({"--shard", std::to_string(k) + "/3", "--out", shardDirs.back()}));
    ASSERT_EQ(r.status, 0) << r.err;
    // A shard has only part of the rows, so it leaves its shard file and no page; the page comes
    // from the merge.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(shardDirs.back()) / "report.html"));
  }
  // Given in any order.
  const std::string merged = (dir.path() / "merged").string();
  // The folders go in as 3, 1, 2, yet the rows must come out in the order of the unsplit run, so
  // the merge can't simply join the files as given.
  apptest::Result m = apptest::run({"balance", "--merge", shardDirs[2], shardDirs[0], shardDirs[1], "--out", merged, "--csv"});
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(m.out, one.out);
  // One header line and 6 levels x 2 profiles x 3 seeds = 36 rows, 37 lines in all.
  EXPECT_EQ(std::count(m.out.begin(), m.out.end(), '\n'), 1 + 6 * 2 * 3);
  // The pages must match to the last character, so anything in them that varies from run to run,
  // such as the output folder or the time of day, would break this.
  EXPECT_EQ(readAll(std::filesystem::path(merged) / "report.html"), readAll(std::filesystem::path(whole) / "report.html"));

  // A fourth folder holding a second copy of shard 2, and a shard of a sweep over other levels.
  const std::filesystem::path copy = dir.path() / "copy", other = dir.path() / "other";
  // The copy keeps its file name and so needs a folder of its own.
  std::filesystem::create_directories(copy);
  std::filesystem::copy_file(std::filesystem::path(shardDirs[1]) / "shard-2-of-3.txt", copy / "shard-2-of-3.txt");
  // This one is shard 3/3 on purpose: put with the real shards 1 and 2 it makes the set complete,
  // and only its level range can be the reason for the refusal.
  ASSERT_EQ(apptest::run({"balance", "--levels", "1-2", "--seeds", "3", "--shard", "3/3", "--out", other.string()}).status, 0);
  // A shard file cut short, as by a node that died writing it.
  const std::filesystem::path cut = dir.path() / "cut";
  std::filesystem::create_directories(cut);
  {
    const std::string text = readAll(std::filesystem::path(shardDirs[0]) / "shard-1-of-3.txt");
    // The unnamed stream is closed at the end of this statement, so the half file is on disk
    // before a merge reads it.
    std::ofstream(cut / "shard-1-of-3.txt") << text.substr(0, text.size() / 2);
  }
  struct Case {
    std::vector<std::string> dirs;
    std::string says;
  };
  for (const Case& c : std::vector<Case>{
           {{shardDirs[1], shardDirs[2]}, "shard 1/3 missing"},
           {{shardDirs[1]}, "shards 1/3, 3/3 missing"},
           {{shardDirs[0], shardDirs[1], shardDirs[2], copy.string()}, "shard 2/3 given twice"},
           {{shardDirs[0], shardDirs[1], other.string()}, "from another sweep"},
           {{cut.string(), shardDirs[1], shardDirs[2]}, "not a whole shard"},
           {{(dir.path() / "empty-or-missing").string()}, "is not a folder"},
       }) {
    std::vector<std::string> args{"balance", "--merge"};
    args.insert(args.end(), c.dirs.begin(), c.dirs.end());
    // All the cases name the same output folder, and none of them may leave a page in it.
    const std::string out = (dir.path() / "refused").string();
    args.insert(args.end(), {"--out", out, "--csv"});
    apptest::Result r = apptest::run(args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "no rows from a refused merge";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(out) / "report.html")) << c.says;
  }
}

// Takes the built-in plan through text and back, first by function calls and then through the
// command line, and expects the same fields, the same text and the same rows.
TEST(BalancePlan, TheBuiltInPlanReadsBackFromItsFileAndPlaysTheSameRows) {
  const std::string text = app::writePlan(level_plan::builtIn());
  std::string error;
  std::optional<level_plan::Plan> back = app::readPlan(text, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(app::writePlan(*back), text);
  ASSERT_EQ(back->size(), level_plan::builtIn().size());
  // Equal text alone is not enough: a field that the writer left out would be missing from both
  // texts. So the fields are compared as well, over all five waves of a band and all four spawn
  // places of a wave, including places the wave doesn't use.
  for (std::size_t b = 0; b < back->size(); ++b)
    for (std::size_t w = 0; w < 5; ++w) {
      const level_plan::Wave &x = (*back)[b].waves[w], &y = level_plan::builtIn()[b].waves[w];
      EXPECT_TRUE(x.kind == y.kind && x.count == y.count && x.boss == y.boss && x.firstOut == y.firstOut &&
                  x.last == y.last)
          << "band " << b << " wave " << w;
      for (std::size_t k = 0; k < 4; ++k)
        EXPECT_TRUE(x.spawns[k].from == y.spawns[k].from && x.spawns[k].to == y.spawns[k].to &&
                    x.spawns[k].enemy == y.spawns[k].enemy);
    }

  TempDir dir;
  const std::string file = (dir.path() / "plan.txt").string();
  ASSERT_EQ(apptest::run({"balance", "--write-plan", file}).status, 0);
  EXPECT_EQ(readAll(file), text);
  // The list ends with --out, so the folder has to be the next argument added to either copy.
  const std::vector<std::string> sweep{"balance", "--levels", "9-10", "--seeds", "2", "--csv", "--out"};
  std::vector<std::string> builtIn = sweep, fromFile = sweep;
  builtIn.push_back((dir.path() / "a").string());
  fromFile.insert(fromFile.end(), {(dir.path() / "b").string(), "--plan", file});
  apptest::Result a = apptest::run(builtIn), b = apptest::run(fromFile);
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  // The rows include the plan's hash, so the plan read from the file must also hash to the same
  // value as the built-in one.
  EXPECT_EQ(a.out, b.out);
}

TEST(BalancePlan, BadPlanFilesAreRefusedWithTheirLineAndReason) {
  const std::string good = app::writePlan(level_plan::builtIn());
  // Changes the first match only, in a copy of the good plan. The text looked for must be there:
  // if it is not, replace throws. The newline at the end of the wave text keeps it from matching a
  // wave with more spawns after 1-16.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Case {
    std::string text, says;
  };
  // Line 3 is the first band, line 4 its first wave.
  for (const Case& c : std::vector<Case>{
           {"", "line 0: no 'plan 1' line"},
           {"band 1 enemy 0\n", "line 1: a plan file starts with 'plan 1'"},
           {replace("plan 1", "plan 2"), "line 2: this program reads plan format 1"},
           {replace("wave enemies 1-16\n", "wave enemies 1-17\n"), "line 4: '1-17' is not a spawn"},
           {replace("wave enemies 1-16\n", "wave enemies 1-16:4\n"), "line 4: '1-16:4': the archer"},
           {replace("wave enemies 1-16\n", "wave enemies\n"), "line 4: an enemies wave needs at least one spawn"},
           {replace("wave enemies 1-16\n", "wave enemies 1-2 3-4 5-6 7-8 9-10\n"), "line 4: a wave has at most 4 spawns"},
           {replace("wave enemies 1-16\n", "wave dragons\n"), "line 4: unknown wave kind 'dragons'"},
           {replace("wave enemies 1-16\n", "wave empty 1-3\n"), "line 4: an empty wave takes no spawns"},
           {replace("wave enemies 1-16\n", "wave enemies 1-16 out 2\n"), "line 4: 'out' needs a place"},
           {replace("wave enemies 1-16\n", "wave enemies 1-16 last last\n"), "line 4: unexpected 'last'"},
           {replace("wave boss 0 1-12", "wave boss 4 1-12"), "a boss wave needs the boss, 0 to 3"},
           {replace("wave empty\nband 2", "band 2"), "line 8: the band of line 3 has 4 waves, not 5"},
           {replace("wave empty\nband 2", "wave empty\nwave empty\nband 2"), "line 9: a band has five waves"},
           {replace("band 2 enemy 0", "band 3 enemy 0"), "line 9: the band starts at level 3; the next band must start at 2"},
           {replace("band 2 enemy 0", "band 2 enemy 7"), "line 9: the band's archer must be 0 to 3"},
           {good.substr(0, good.find("band 40")), "level 40 has no band"},
       }) {
    // A new string for each case, so a message left by an earlier one can't satisfy the check.
    std::string error;
    EXPECT_FALSE(app::readPlan(c.text, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << "expected '" << c.says << "', got '" << error << "'";
  }
  // Comments, blank lines and spaces are free.
  std::string error;
  // The good plan with a comment and a blank line in front, extra spaces inside a wave, and a
  // comment at the end of that wave's line.
  EXPECT_TRUE(app::readPlan("# a variant\n\n" + replace("wave enemies 1-16\n", "  wave   enemies 1-16   # first\n"), error)) << error;

  // On the command line: refused with its file and line before any run starts.
  TempDir dir;
  const std::filesystem::path bad = dir.path() / "bad.plan";
  std::ofstream(bad) << replace("wave enemies 1-16\n", "wave enemies 1-17\n");
  const std::filesystem::path out = dir.path() / "out";
  apptest::Result r = apptest::run({"balance", "--levels", "1", "--seeds", "1", "--plan", bad.string(), "--out", out.string(), "--csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(bad.string() + ": line 4: '1-17' is not a spawn"), std::string::npos) << r.err;
  // Not even the header row is printed, which shows that the plan is read before any output
  // starts.
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(out / "report.html"));
  apptest::Result missing = apptest::run({"balance", "--plan", (dir.path() / "none").string(), "--out", out.string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read the plan file"), std::string::npos) << missing.err;
}

TEST(BalancePlan, VariantsArePlayedAndSetSideBySide) {
  TempDir dir;
  const std::string good = app::writePlan(level_plan::builtIn());
  const std::filesystem::path base = dir.path() / "base.plan", harder = dir.path() / "harder.plan";
  std::ofstream(base) << good;
  // Level 2's second wave: four archers of the strongest kind instead of two of the first.
  std::string h = good;
  // The band line is part of the text looked for, because the wave lines alone could match in
  // another band. The check below guards the replace, which would throw if the text were not
  // found.
  const std::string from = "band 2 enemy 0\nwave enemies 1-16\nwave enemies 1-3 5-8\n";
  ASSERT_NE(h.find(from), std::string::npos);
  h.replace(h.find(from), from.size(), "band 2 enemy 3\nwave enemies 1-16\nwave enemies 1-4 5-8 9-12 13-16\n");
  std::ofstream(harder) << h;
  apptest::Result r = apptest::run({"balance", "--levels", "2", "--seeds", "2", "--plan", base.string(), "--plan",
                                    harder.string(), "--out", (dir.path() / "out").string(), "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = split(r.out, '\n');
  // One header, 2 plans x 2 profiles x 2 seeds = 8 rows, and the empty last piece: 10 in all.
  ASSERT_EQ(lines.size(), 1u + 2 * 2 * 2 + 1) << r.out;  // header, rows, the empty piece after the last newline
  std::string error;
  const std::string baseHash = app::planHash(level_plan::builtIn()), hardHash = app::planHash(*app::readPlan(h, error));
  // Rows are grouped by plan in the order of the command line: 1 to 4 are the base plan's, 5 to 8
  // the harder one's.
  for (std::size_t i = 1; i <= 8; ++i)
    EXPECT_EQ(split(lines[i], ',')[0], i <= 4 ? baseHash : hardHash) << lines[i];
  // Rows 1 and 5 are the first of each plan, with the same profile, level and seed. The first 17
  // characters, the hash and its comma, are skipped, as they differ anyway and would make this
  // pass without any change in play.
  EXPECT_NE(lines[1].substr(17), lines[5].substr(17)) << "the harder variant plays differently";
  const std::string page = readAll(dir.path() / "out" / "report.html");
  // The page names a variant by its file name, without the folder, and shows its hash, which ties
  // it to the rows.
  for (const std::string& part : {std::string("Variants side by side"), std::string("<b>base.plan</b>"),
                                  std::string("<b>harder.plan</b>"), hardHash, std::string("harder.plan: Levels: beginner")})
    EXPECT_NE(page.find(part), std::string::npos) << part;

  // The same plan twice is refused: rows are told apart by the plan's hash, so the two sets could
  // not be kept separate.
  apptest::Result same = apptest::run({"balance", "--plan", base.string(), "--plan", base.string(), "--out",
                                       (dir.path() / "o2").string()});
  EXPECT_EQ(same.status, 2);
  EXPECT_NE(same.err.find("is the same plan as"), std::string::npos) << same.err;
}

}  // namespace
