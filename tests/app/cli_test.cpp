// The command line and the script runner, through the built binary.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "app/process.h"

using apptest::Child;
using apptest::Result;
using apptest::run;
using apptest::TempDir;
using nlohmann::json;

namespace {

// Runs the built binary as a child process and judges it by exit status, standard output and
// standard error. Most tests pass `run` an argument list and a script, either as text on standard
// input under the name `-` or as a file in a TempDir, and then parse the JSON line that each
// `dump` prints. A refused option or script line is expected to give status 2 with its reason on
// standard error, while standard output is kept for help and dumps. The tests share no state; what
// must outlive a run is passed on through a data folder that the test names itself.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // A final newline adds no empty entry: "a\nb\n" gives two lines and "" gives none, so the size
  // can be compared directly with a number of messages or dumps. A blank line in the middle does
  // count.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(CommandLine, HelpListsEveryOptionAndExitsZero) {
  Result window = run({"--help"});
  EXPECT_EQ(window.status, 0);
  for (const char* opt : {"--seed", "--size", "--data-dir", "--config", "--fullscreen", "--font", "--help"})
    EXPECT_NE(window.out.find(opt), std::string::npos) << opt;
  EXPECT_EQ(window.err, "");

  Result sim = run({"sim", "--help"});
  EXPECT_EQ(sim.status, 0);
  for (const char* opt : {"--seed", "--dt", "--size", "--data-dir", "--config", "SCRIPT", "screenshot"})
    EXPECT_NE(sim.out.find(opt), std::string::npos) << opt;
}

TEST(CommandLine, HelpReadsAsOnePageAndEachCommandHasItsOwn) {
  Result window = run({"--help"});
  ASSERT_EQ(window.status, 0);
  // The first block names every command; no paragraph comes twice.
  const std::string first = window.out.substr(0, window.out.find("\n\n"));
  // The search includes "quiver " so that a word such as "balance" in running prose does not count
  // as naming the command.
  for (const char* cmd : {"sim", "autoplay", "replay", "balance", "notifications"})
    EXPECT_NE(first.find(std::string("quiver ") + cmd), std::string::npos) << cmd;
  std::vector<std::string> paragraphs;
  // Each step jumps over the two newlines that end a paragraph. The last paragraph has none, so
  // `end` becomes the text size, `at` lands two past it and the loop stops.
  for (std::size_t at = 0; at < window.out.size();) {
    std::size_t end = window.out.find("\n\n", at);
    if (end == std::string::npos) end = window.out.size();
    paragraphs.push_back(window.out.substr(at, end - at));
    at = end + 2;
  }
  // With j starting at i + 1, a paragraph is never compared with itself and each pair is looked at
  // once.
  for (std::size_t i = 0; i < paragraphs.size(); ++i)
    for (std::size_t j = i + 1; j < paragraphs.size(); ++j) EXPECT_NE(paragraphs[i], paragraphs[j]);
  // The first and last hits are at the same place only when the phrase is not repeated.
  EXPECT_EQ(window.out.find("Opens the game"), window.out.rfind("Opens the game"));

  for (const char* cmd : {"sim", "autoplay", "replay", "balance", "notifications"}) {
    Result help = run({cmd, "--help"});
    EXPECT_EQ(help.status, 0) << cmd;
    // `rfind(prefix, 0)` may match only at position 0, so comparing it with 0 means "starts with".
    // The same idiom is used for the error prefixes throughout.
    EXPECT_EQ(help.out.rfind(std::string("usage: quiver ") + cmd, 0), 0u) << cmd << ": " << help.out.substr(0, 80);
    EXPECT_EQ(help.out.find("R\"("), std::string::npos) << cmd;  // no source text
    EXPECT_NE(help.out.find("--help"), std::string::npos) << cmd;
  }
}

TEST(CommandLine, BadOptionsGiveOneLineAndExitTwo) {
  TempDir dir;
  // The script itself is valid, so where a case passes it, the refusal must come from the options
  // around it.
  std::string script = dir.write("ok.txt", "dump\n");
  // Each entry is a whole argument list. They cover options without a value, text where a number
  // belongs, values out of range (the long seed is above the 64-bit maximum of
  // 18446744073709551615), options that belong to another command, and paths that cannot be read
  // as a file.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--seed"},
      {"--seed", "abc"},
      {"--seed", "-3"},
      {"--seed", "99999999999999999999999"},
      {"--size", "1280"},
      {"--size", "0x720"},
      {"--size", "1280x-1"},
      {"--size", "axb"},
      {"stray"},
      {"--dt", "0.1"},  // the window has no frame-time option
      {"sim"},
      {"sim", script, script},
      {"sim", "--dt", "0", script},
      {"sim", "--dt", "-0.5", script},
      {"sim", "--dt", "fast", script},
      {"sim", "--dt", "nan", script},
      {"sim", "--dt", script},
      {"sim", "--fullscreen", script},
      {"autoplay", "--busy-level"},  // the bot plays levels of its own
      {"sim", "--frame-stats=yes", script},
      {"autoplay", "--frame-stats"},
      {"sim", "--unknown", script},
      {"sim", (dir.path() / "missing.txt").string()},
      {"sim", dir.path().string()},  // a folder is not a script
      {"sim", "--font", (dir.path() / "missing.ttf").string(), script},
      {"sim", "--config", (dir.path() / "missing.cfg").string(), script},
  };
  for (const auto& args : cases) {
    std::string shown;
    // Joined only for the failure messages, which would otherwise not tell which argument list
    // failed.
    for (const auto& a : args) shown += a + " ";
    Result r = run(args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    // Exactly one line is wanted, so a usage page printed along with the error would fail. ASSERT
    // leaves the whole test at the first offender, so the later cases are then not tried.
    ASSERT_EQ(lines(r.err).size(), 1u) << shown << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("quiver: ", 0), 0u) << shown << r.err;
  }
}

TEST(CommandLine, NoDisplayIsReportedNotACrash) {
  // An X11 driver with no display to talk to, and the offscreen driver, which shows nothing.
  for (const auto& env : std::vector<std::vector<std::string>>{
           {"SDL_VIDEODRIVER=x11", "DISPLAY=", "WAYLAND_DISPLAY="},
           {"SDL_VIDEODRIVER=offscreen"}}) {
    // An empty argument list asks for the window, which is what needs a display. `env[0]` labels
    // the failure, so the driver setting should stay first in each list.
    Result r = run({}, "", env);
    EXPECT_EQ(r.status, 2) << env[0];
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("quiver: ", 0), 0u) << r.err;
  }
}

TEST(CommandLine, DataFolderThatCannotBeMadeIsAnError) {
  TempDir dir;
  std::string file = dir.write("plain-file", "x");
  std::string script = dir.write("s.txt", "dump\n");
  // A plain file stands where the parent folder should be, so making "sub" below it fails whatever
  // rights the user running the tests has.
  Result r = run({"sim", "--data-dir", file + "/sub", script});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("data folder"), std::string::npos) << r.err;
}

TEST(CommandLine, ConfigFileIsParsedStrictly) {
  TempDir dir;
  std::string script = dir.write("s.txt", "dump\n");
  std::string good = dir.write("good.cfg",
                               "# deployment\n\nads.banner = unit-1/2\npromo.url.other = "
                               "https://example.test/a#b\nads.test_device =\n");
  Result ok = run({"sim", "--config", good, script});
  // A doubtful value only warns: the run still succeeds and prints its one dump.
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(lines(ok.out).size(), 1u);
  // An ad unit of another form runs, with a warning at its line naming the key.
  EXPECT_NE(ok.err.find("warning: " + good + ":3: ads.banner 'unit-1/2' is not an ad unit identifier"),
            std::string::npos)
      << ok.err;

  // Each pair is the text of a config file and a fragment its error must contain.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"no equals sign\n", "expected"},
      {" = value\n", "missing key"},
      {"bad key = 1\n", "bad key"},
      {"ads.banner = 1\nads.banner = 2\n", "twice"},
      {"ads.baner = 1\n", "unknown key 'ads.baner'"},
      {"promo.enabled = yes please\n", "promo.enabled must be true or false, not 'yes please'"},
      {"geolocation.url = file:///etc/passwd\n", "geolocation.url must be an http or https address"},
  };
  for (const auto& [text, reason] : bad) {
    std::string cfg = dir.write("bad.cfg", "# header\n" + text);
    Result r = run({"sim", "--config", cfg, script});
    EXPECT_EQ(r.status, 2) << text;
    EXPECT_EQ(r.out, "");
    int line = text.rfind("ads.banner = 2") != std::string::npos ? 3 : 2;
    EXPECT_EQ(r.err.rfind(cfg + ":" + std::to_string(line) + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
  }
}

// --- the script runner ---------------------------------------------------------------------

TEST(Script, BadLinesStopTheRunWithScriptLineReason) {
  TempDir dir;
  // Each bad line comes third, after a comment and a blank line, so line numbers count every
  // line of the file.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"jump 3", "unknown command"},
      {"frames", "missing"},
      {"frames x", "frames"},
      {"frames -1", "frames"},
      {"frames 2.5", "frames"},
      {"frames 1 2", "too many"},
      {"wait", "missing"},
      {"wait -1", "wait"},
      {"wait soon", "wait"},
      {"wait inf", "wait"},
      {"press 1", "missing"},
      {"press a 2", "X"},
      {"move 1 b", "Y"},
      {"release 1 2 3", "too many"},
      {"tap", "missing"},
      {"tap NoSuchObject", "NoSuchObject"},
      {"pause maybe", "true or false"},
      {"pause", "missing"},
      {"set Level", "missing"},
      {"setting", "missing"},
      {"setting float K 1", "int, text or delete"},
      {"setting int K", "missing"},
      {"setting int K x", "whole number"},
      {"setting int K 99999999999", "whole number"},
      {"setting text", "missing"},
      {"setting delete", "missing"},
      {"spawn NoSuchTemplate 0 0", "NoSuchTemplate"},
      {"spawn Arrow 0", "missing"},
      {"load NoSuchScene", "NoSuchScene"},
      {"load", "missing"},
      {"dump now", "too many"},
      {"screenshot", "missing"},
  };
  // Only EXPECT is used here, so one wrong message does not hide the cases after it. No command
  // runs ahead of the bad line, which is why the error must open standard error; tests that run
  // frames first have to allow for log lines before it.
  for (const auto& [bad, reason] : cases) {
    std::string path = dir.write("bad.txt", "# a comment\n\n" + bad + "\ndump\n");
    Result r = run({"sim", path});
    EXPECT_EQ(r.status, 2) << bad;
    EXPECT_EQ(r.out, "") << bad;  // the run stopped before the dump
    EXPECT_EQ(r.err.rfind(path + ":3: ", 0), 0u) << bad << " -> " << r.err;
    EXPECT_NE(r.err.find(reason), std::string::npos) << bad << " -> " << r.err;
  }
}

TEST(Script, EdgesOfTheRunnerAreRefusedWithScriptLine) {
  // `options` go between "sim" and "-", and `reason` starts at the colon after the script name, so
  // the wanted text is "-" followed by it.
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string script;
    std::string reason;
  };
  // With doubles, 1 / 1e-320 is above the largest value of about 1.8e308 and becomes infinite. For
  // the forces, 1e39 does not fit a float, whose limit is about 3.4e38; 3e38 fits, but the sum of
  // two does not; -1e7 fits easily and is refused for its size alone.
  const std::vector<Case> cases = {
      // A tiny frame time makes S/dt infinite: the run must not pass it as 0 frames.
      {"wait with a tiny dt", {"--dt", "1e-320"}, "wait 1\n", ":1: wait asks for more than"},
      {"force beyond the world", {}, "frames 1\nset force 1e39,0\n", ":2: force is a pair"},
      {"force whose sum overflows", {}, "frames 1\nset force 3e38,3e38\n", ":2: force is a pair"},
      {"force far too large", {}, "frames 1\nset force 0,-1e7\n", ":2: force is a pair"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args{"sim"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("-");
    Result r = run(args, c.script + "dump\n");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    // Log lines of the run may come before it; the error is a line of its own.
    const std::string want = "-" + c.reason;
    // Accepts the message at the very start or right after a newline, so the same text in the
    // middle of some other line does not count.
    EXPECT_TRUE(r.err.rfind(want, 0) == 0 || r.err.find("\n" + want) != std::string::npos) << r.err;
  }
  // A sound force still goes through.
  Result ok = run({"sim", "-"}, "frames 1\nset force 5.5,-2\ndump\n");
  // The script runs a frame before `set` because that frame builds the first scene and with it the
  // manager; without a live manager `set` is refused for another reason. The same holds for the
  // force cases above.
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(json::parse(ok.out)["manage"]["force"], json::parse("[5.5, -2.0]"));
}

TEST(Script, ErrorMessagesQuoteScriptTextEscapedAndCut) {
  // `token` holds the raw bytes sent to the runner; `shown` holds the quoted form, including its
  // quotes and any cut mark.
  struct Case {
    const char* what;
    std::string token;
    std::string shown;  // what the message quotes
  };
  // In the raw literals `\x1b` is four visible characters, not one byte. The bytes c2 9b are
  // well-formed UTF-8 but encode a control character, so they are escaped too, and e2 82 is the
  // start of a three-byte character that never ends. The long token keeps its first 64 bytes and
  // then states its full length.
  const std::vector<Case> cases = {
      {"terminal controls", "\x1b[2J\x07X\x7f", R"('\x1b[2J\x07X\x7f')"},
      {"quotes and backslashes", R"(a'b\c)", R"('a\'b\\c')"},
      {"bytes that are not UTF-8, and a C1 control", "\xff\xfe-\xc2\x9b-\xe2\x82", R"('\xff\xfe-\xc2\x9b-\xe2\x82')"},
      {"UTF-8 stays readable", "Niveau-\xc3\xa9t\xc3\xa9", "'Niveau-\xc3\xa9t\xc3\xa9'"},
      {"a 20 MB token", std::string(20'000'000, 'A'), "'" + std::string(64, 'A') + "'... (20000000 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // No frame has run, so no object exists and every name fails the lookup, which makes the
    // message quote it.
    Result r = run({"sim", "-"}, "tap " + c.token + "\n");
    EXPECT_EQ(r.status, 2);
    // The whole of standard error is compared, so a single byte passed through unescaped or an
    // extra line fails the test.
    EXPECT_EQ(r.err, "-:1: tap: no live object named " + c.shown + "\n");
  }
}

TEST(Script, AByteOrderMarkAtTheStartIsSkipped) {
  TempDir dir;
  // The literal is split after \xBF because a hex escape takes every hex digit that follows:
  // joined up, the "f" of "frames" would become part of the escape. Keep the gap when editing.
  std::string path = dir.write("bom.txt", "\xEF\xBB\xBF" "frames 2\ndump\n");
  Result r = run({"sim", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["frame"], 2);
  // Only at the very start: elsewhere it is a stray byte sequence in a command.
  Result later = run({"sim", "-"}, "frames 1\n\xEF\xBB\xBF" "frames 1\n");
  EXPECT_EQ(later.status, 2);
  EXPECT_TRUE(later.err.rfind("-:2: unknown command", 0) == 0 ||
              later.err.find("\n-:2: unknown command") != std::string::npos)
      << later.err;
}

TEST(Script, StandardInputErrorsAreNamedDash) {
  // The first line succeeds, so the error must carry the number of the second and not just of the
  // first line read.
  Result r = run({"sim", "-"}, "frames 1\nbogus\n");
  EXPECT_EQ(r.status, 2);
  // Log lines of the run may come before it; the error is a line of its own.
  EXPECT_TRUE(r.err.rfind("-:2: ", 0) == 0 || r.err.find("\n-:2: ") != std::string::npos) << r.err;
}

TEST(Script, OnlyDumpsReachStandardOutput) {
  TempDir dir;
  std::string path = dir.write("s.txt",
                               "frames 5   # trailing comments are fine\n"
                               "load Play\nframes 5\ndump\nframes 3\ndump\n");
  Result r = run({"sim", path});
  ASSERT_EQ(r.status, 0) << r.err;
  auto ls = lines(r.out);
  // Three commands run frames, one loads a scene and two dump, yet exactly two lines come out.
  // ASSERT also keeps a wrong count from passing through the loop below, which would accept an
  // empty list.
  ASSERT_EQ(ls.size(), 2u);
  // `accept` only checks the syntax and does not throw, so a stray log line shows up as a failure
  // that quotes it.
  for (const auto& l : ls) EXPECT_TRUE(json::accept(l)) << l;
}

TEST(Script, FrameStatsLineGoesToStandardErrorAtTheEnd) {
  // The figures are wall-clock times: they must never reach standard output or the game.
  Result plain = run({"sim", "-"}, "frames 30\ndump\n");
  Result timed = run({"sim", "--frame-stats", "-"}, "frames 30\ndump\n");
  ASSERT_EQ(timed.status, 0) << timed.err;
  // Compared byte for byte with the run without the option, so timing can neither leak into the
  // dump nor change the game's state in it.
  EXPECT_EQ(timed.out, plain.out);
  auto ls = lines(timed.err);
  ASSERT_FALSE(ls.empty());
  // Log lines may come earlier on standard error, so the figures are taken from the last line. The
  // reference stays valid as long as `ls` is not changed.
  const std::string& l = ls.back();
  EXPECT_EQ(l.rfind("frame-stats: frames=30 frame p50=", 0), 0u) << l;
  // The spaces on both sides matter: " frame " does not match the "frames=" that opens the
  // figures.
  for (const char* part : {" frame ", " update ", " draw ", " present "})
    EXPECT_NE(l.find(part), std::string::npos) << part << " in " << l;
  // A bad line ends the run, and the figures so far are still printed.
  Result bad = run({"sim", "--frame-stats", "-"}, "frames 3\nbogus\n");
  EXPECT_EQ(bad.status, 2);
  // The bad line is not counted as a frame. The text is searched for anywhere, so the test does
  // not fix whether the figures come before or after the error.
  EXPECT_NE(bad.err.find("frame-stats: frames=3 "), std::string::npos) << bad.err;
}

TEST(Script, BusyLevelFillsLevelOneAndKeepsItFull) {
  // The window's measuring driver, headless: the script's frames run it.
  Result r = run({"sim", "--busy-level", "-"}, "frames 300\ndump\nframes 100\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto ls = lines(r.out);
  ASSERT_EQ(ls.size(), 2u);
  // The dumps are taken at frames 300 and 400 and held to the same floors, which shows that the
  // level is kept full and not just filled once.
  for (const auto& l : ls) {
    json j = json::parse(l);
    EXPECT_EQ(j["scene"], "Play");
    // Indexing a map with an absent name gives 0, so a kind of object that is missing altogether
    // fails its floor below instead of throwing.
    std::map<std::string, int> live;
    for (const auto& o : j["objects"])
      if (o["active"] == true) ++live[o["name"].get<std::string>()];
    // The replacements of those that stuck or left come in a share at a time.
    EXPECT_GE(live["Arrow"], 250);
    EXPECT_GE(live["EnemyArrow"], 40);
    EXPECT_GE(live["Balloon-1"], 15);
    EXPECT_FALSE(j["manage"]["Lose"].get<bool>());
  }
  // The same run twice is the same run.
  EXPECT_EQ(run({"sim", "--busy-level", "-"}, "frames 300\ndump\nframes 100\ndump\n").out, r.out);
}

TEST(Script, WaitRunsSecondsOverDtRoundedUp) {
  // An empty `dt` leaves the option out, which tests the default step of 1/60 s; `frames` is the
  // expected number of steps.
  struct Case {
    std::string dt, wait;
    int frames;
  };
  // 0.25 / 0.1 is 2.5 and rounds up to 3. In doubles 0.3 / 0.1 comes out just below 3 and still
  // gives 3. 0.001 s is 0.06 of a default frame and costs a whole one, while a wait of 0 runs
  // none.
  const std::vector<Case> cases = {
      {"", "0.5", 30},   // 0.5 / (1/60) is 30 but for rounding: it stays 30
      {"", "1", 60},
      {"", "0.001", 1},
      {"", "0", 0},
      {"0.1", "0.25", 3},
      {"0.1", "0.3", 3},
      {"0.02", "0.1", 5},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"sim"};
    if (!c.dt.empty()) args.insert(args.end(), {"--dt", c.dt});
    args.push_back("-");
    Result r = run(args, "wait " + c.wait + "\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The frame counter starts at 0 and nothing else in the script advances it, so it equals the
    // frames that `wait` ran.
    EXPECT_EQ(json::parse(r.out)["frame"], c.frames) << "dt " << c.dt << " wait " << c.wait;
  }
}

TEST(Script, DumpHasItsKeysInOrder) {
  Result r = run({"sim", "-"}, "frames 2\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  json j = json::parse(r.out);
  std::vector<std::string> keys;
  // Plain `json` sorts its keys, which would hide the order they were printed in; `ordered_json`
  // keeps it.
  nlohmann::ordered_json oj = nlohmann::ordered_json::parse(r.out);
  for (auto it = oj.begin(); it != oj.end(); ++it) keys.push_back(it.key());
  std::vector<std::string> want{"frame", "time", "timeScale", "scene", "manage",
                                "objects", "settings", "log", "sounds"};
  ASSERT_GE(keys.size(), want.size());
  // Only the first nine keys are fixed, since further sections may follow them. The 9 is the size
  // of `want`, and the ASSERT before it keeps the range within `keys`; a new base key means
  // changing both.
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 9), want);
  EXPECT_EQ(j["frame"], 2);
  EXPECT_EQ(j["scene"], "Splash");  // the first frame built the first scene
  // Two frames of 1/60 s print as a short, rounded clock.
  EXPECT_NE(r.out.find("\"time\":0.033333,"), std::string::npos) << r.out.substr(0, 80);
}

TEST(Script, SettingsWrittenBeforeTheFirstFrameAreInPlace) {
  Result r = run({"sim", "-"},
                 "setting int Coin 42\n"
                 "setting text Greeting   hello there # not a comment  \n"
                 "setting int Gone 1\n"
                 "setting delete Gone\n"
                 "frames 2\n"
                 "dump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  json j = json::parse(r.out);
  EXPECT_EQ(j["frame"], 2);
  EXPECT_EQ(j["settings"]["Coin"], 42);
  // `setting text` takes the rest of the line, trimmed at both ends, and a `#` in it is part of
  // the value. After `frames 5` the same sign starts a comment.
  EXPECT_EQ(j["settings"]["Greeting"], "hello there # not a comment");
  // A deleted setting must be absent, not present with null or 0.
  EXPECT_FALSE(j["settings"].contains("Gone"));
  // The game manager read its stored coins when it started.
  EXPECT_EQ(j["manage"]["Coin"], 42);
}

TEST(Script, CommandsReachTheGame) {
  Result r = run({"sim", "-"},
                 "frames 2\n"
                 "set Level 7\n"
                 "set Life 0.1\n"
                 "spawn Arrow 1 2 30\n"
                 "tap Manage\n"
                 "dump\n"
                 "load Play\n"
                 "frames 1\n"
                 "dump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto ls = lines(r.out);
  ASSERT_EQ(ls.size(), 2u);
  json first = json::parse(ls[0]);
  EXPECT_EQ(first["frame"], 4);  // tap runs two frames
  EXPECT_EQ(first["manage"]["Level"], 7);
  // This looks at the printed text because the parsed number would not show the difference: 0.1f
  // widened to a double prints as 0.10000000149011612.
  EXPECT_NE(ls[0].find("\"Life\":0.1,"), std::string::npos);  // a float prints short
  int arrows = 0;
  for (const auto& o : first["objects"])
    if (o["name"] == "Arrow") ++arrows;
  EXPECT_EQ(arrows, 1);
  EXPECT_EQ(json::parse(ls[1])["scene"], "Play");
}

TEST(Script, StoredSettingsPersistInTheDataFolder) {
  TempDir dir;
  std::string data = (dir.path() / "data").string();
  // The two runs are separate processes, so the second can know the values only from the folder.
  // The test does not make "data" itself; the run has to.
  Result first = run({"sim", "--data-dir", data, "-"}, "setting int Lock 7\nsetting text Name x\n");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "settings.db"));
  // No frame runs here: stored settings are already in the dump before the first one.
  Result second = run({"sim", "--data-dir", data, "-"}, "dump\n");
  ASSERT_EQ(second.status, 0) << second.err;
  json j = json::parse(second.out);
  EXPECT_EQ(j["settings"]["Lock"], 7);
  EXPECT_EQ(j["settings"]["Name"], "x");
  // Without --data-dir nothing is kept.
  Result memory = run({"sim", "-"}, "dump\n");
  EXPECT_FALSE(json::parse(memory.out)["settings"].contains("Lock"));
}

TEST(Script, SameSeedAndScriptGiveIdenticalOutput) {
  TempDir dir;
  // Mixes stored settings, waiting, a drag with the pointer and a pause, with a dump after each
  // stage, so a difference shows close to where it starts.
  std::string path = dir.write("s.txt",
                               "setting int Lock 3\n"
                               "frames 10\ndump\n"
                               "wait 3.5\ndump\n"
                               "press 0 0\nframes 3\nmove 1 1\nframes 3\nrelease 1 1\nframes 30\ndump\n"
                               "pause true\nframes 2\npause false\nwait 2\ndump\n");
  Result a = run({"sim", "--seed", "77", path});
  Result b = run({"sim", "--seed", "77", path});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  // Without this count, two runs that printed nothing would pass as identical.
  EXPECT_EQ(lines(a.out).size(), 4u);
  EXPECT_EQ(a.out, b.out);
}

TEST(Script, ShotsAreLoggedOnlyWithVerbose) {
  // `tap` needs a live object, so the first wait must last until PlayButton exists. The two
  // identical drags from (-5, 0) to (-7.5, -1) are what make the two shots counted below; changing
  // their number changes that count.
  const std::string script =
      "wait 3.5\ntap PlayButton\nwait 1.5\n"
      "press -5 0\nframes 3\nmove -7.5 -1\nframes 3\nrelease -7.5 -1\nframes 2\n"
      "press -5 0\nframes 3\nmove -7.5 -1\nframes 3\nrelease -7.5 -1\nframes 2\ndump\n";
  // Works only while the script has a single dump, since all of standard output is parsed as one
  // JSON value.
  auto shots = [](const Result& r) {
    const json log = json::parse(r.out)["log"];
    return std::vector<std::string>(log.begin(), log.end());
  };
  Result quiet = run({"sim", "-"}, script);
  Result verbose = run({"sim", "--verbose", "-"}, script);
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  std::vector<std::string> q = shots(quiet), v = shots(verbose);
  EXPECT_EQ(std::count(q.begin(), q.end(), "arrow shot"), 0);
  EXPECT_EQ(std::count(v.begin(), v.end(), "arrow shot"), 2) << verbose.out;
  EXPECT_EQ(quiet.err.find("arrow shot"), std::string::npos);
  EXPECT_NE(verbose.err.find("debug: arrow shot"), std::string::npos) << verbose.err;
  EXPECT_EQ(run({"sim", "--verbose", "-"}, script).out, verbose.out);  // the same every time
}

TEST(Script, StandardInputIsAnsweredLineByLine) {
  Child c({"sim", "-"});
  c.write("frames 2\ndump\n");
  // Standard input is still open here, so a runner that read its whole script first, or held its
  // output in a buffer, would not have answered yet.
  auto [got, line] = c.readLine();
  ASSERT_TRUE(got) << "no dump before the next line was sent; stderr: " << c.err;
  EXPECT_EQ(json::parse(line)["frame"], 2);
  // The driver decides its next command from what it read.
  int next = json::parse(line)["frame"].get<int>() + 3;
  c.write("frames 3\ndump\n");
  auto [got2, line2] = c.readLine();
  ASSERT_TRUE(got2);
  EXPECT_EQ(json::parse(line2)["frame"], next);
  Result r = c.finish();
  EXPECT_EQ(r.status, 0) << r.err;
  // Both dumps were already taken by `readLine`, so nothing may be left over.
  EXPECT_EQ(r.out, "");
}

TEST(Script, ScreenshotWritesAPngOfTheGivenSize) {
  TempDir dir;
  std::string png = (dir.path() / "shot.png").string();
  Result r = run({"sim", "--size", "320x180", "-"}, "frames 2\nscreenshot " + png + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(png, std::ios::binary);
  // The extra parentheses around the first iterator keep the line from being read as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A PNG starts with an 8-byte signature, a 4-byte length and a 4-byte chunk type, followed by
  // width and height of 4 bytes each, 24 in all. Checking this first keeps the indexing below
  // within the text.
  ASSERT_GE(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Reads four bytes, highest first. The cast to unsigned char comes before widening because a
  // plain char may be signed, and a byte of 0x80 or more would then fill the upper bits. For 320
  // the bytes are 0, 0, 1, 64, which is 256 + 64.
  auto be32 = [&](std::size_t at) {
    return (unsigned(static_cast<unsigned char>(bytes[at])) << 24) |
           (unsigned(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (unsigned(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           unsigned(static_cast<unsigned char>(bytes[at + 3]));
  };
  EXPECT_EQ(be32(16), 320u);  // IHDR width
  EXPECT_EQ(be32(20), 180u);  // IHDR height

  // A file that cannot be written is a bad line, not a silent success.
  Result bad = run({"sim", "-"}, "screenshot " + (dir.path() / "no" / "such" / "x.png").string() + "\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err.rfind("-:1: ", 0), 0u) << bad.err;
}

}  // namespace
