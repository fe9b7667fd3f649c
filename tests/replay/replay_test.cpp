// Replays: a recorded session played back ends in the same state; damaged and other-version
// files are refused in one line; the replays folder keeps the newest files.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "app/app.h"
#include "app/process.h"
#include "engine/render.h"
#include "engine/files.h"
#include "engine/replay.h"
#include "engine/video.h"
#include "platform/sdl_window.h"
#include "tools/dump.h"
#include "tools/replay.h"
#include "tools/sim.h"
#include "web/loopback_server.h"

namespace {

namespace fs = std::filesystem;
using apptest::TempDir;

std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::unique_ptr<app::App> simApp(std::uint64_t seed) {
  app::AppSetup setup;
  setup.kind = app::AppSetup::Kind::Sim;
  setup.seed = seed;
  std::unique_ptr<app::App> a = app::buildApp(setup);
  a->world().log().setEcho(false);
  return a;
}

std::string lasting(engine::World& w) { return app::replayableState(w).dump(); }

using Answers = std::map<std::uint64_t, std::vector<std::pair<std::string, std::string>>>;

/// A short session driven like the script runner, with the odd cases a window can produce:
/// frame times and positions off the grids, pauses, and service answers on two channels.
struct ShortSession {
  TempDir dir;
  std::unique_ptr<app::App> app = simApp(7);
  Answers answers;  // by frame
  fs::path file;

  ShortSession() {
    engine::World& w = app->world();
    w.settings().setInt("Coin", 40);  // stored before the launch: the replay starts from it
    app::SessionRecorder recorder(*app, dir.path() / "replays", 640, 360);
    app::ScriptRunner run(*app, {}, stdout);
    for (const char* line : {"wait 3.5", "tap PlayButton", "wait 1.5", "press -5 0", "move -6 -0.5",
                             "frames 5", "move -7.5 -1", "frames 3", "release -7.5 -1", "wait 2",
                             "pause true", "frames 10", "pause false", "press -5 0.3", "move -8 -1.2"})
      run.runLine(line);
    w.input().pushMove({-8.0001234f, -1.3333333f});
    w.frame(0.0123456789);
    w.frame(0.0123456789);
    run.runLine("release -8 -1.2");
    for (int i = 0; i < 240; ++i) {
      w.frame(i % 3 == 0 ? 17.0 / 960 : 16.0 / 960);
      // Answers handed over in the frame that just ran, as a service's handover point does.
      auto answer = [&](std::string channel, std::string payload) {
        w.replay().record(channel, payload);
        answers[w.time().frame()].emplace_back(std::move(channel), std::move(payload));
      };
      if (i == 10 || i == 100) {
        answer("first", "{\"status\":200,\"i\":" + std::to_string(i) + "}");
        answer("second", std::string("fill\0bytes", 10));
      }
      if (i == 100) answer("first", "a second answer in one frame");
    }
    file = recorder.save(true);
  }
};

TEST(Replay, ShortSessionPlaysBackToTheSameStateWithItsServiceAnswers) {
  ShortSession s;
  ASSERT_FALSE(s.file.empty());
  app::LoadedReplay r = app::loadReplay(s.file.string());
  EXPECT_TRUE(r.file.finished);
  EXPECT_EQ(r.file.frames, s.app->world().time().frame());

  std::unique_ptr<app::App> b = app::buildReplayApp(r);
  b->world().log().setEcho(false);
  EXPECT_EQ(b->world().settings().getInt("Coin", 0), 40);
  app::ReplayPlayer player(*b, r);
  Answers seen;
  while (player.step()) {
    engine::World& w = b->world();
    for (const char* channel : {"first", "second"})
      for (std::string& p : w.replay().take(channel)) seen[w.time().frame()].emplace_back(channel, p);
    EXPECT_TRUE(w.replay().take("first").empty()) << "an answer is given out once";
  }
  EXPECT_EQ(player.framesPlayed(), r.file.frames);
  EXPECT_EQ(lasting(b->world()), lasting(s.app->world()));
  EXPECT_EQ(app::stateFingerprint(b->world()), r.header["state"].get<std::string>());
  // take() hands out per channel: sort each frame's answers the same way to compare.
  for (auto* m : {&seen, &s.answers})
    for (auto& [f, list] : *m) std::stable_sort(list.begin(), list.end(), [](auto& x, auto& y) { return x.first < y.first; });
  EXPECT_EQ(seen, s.answers);
}

TEST(Replay, TheBackKeyIsPartOfTheRecording) {
  // The map is left with the back key: played back without it, the replay would stay on the map.
  TempDir dir;
  std::unique_ptr<app::App> a = simApp(3);
  app::SessionRecorder recorder(*a, dir.path() / "replays", 640, 360);
  app::ScriptRunner run(*a, {}, stdout);
  for (const char* line : {"wait 3.5", "tap LevelsButton", "wait 1", "key Escape", "wait 1"}) run.runLine(line);
  ASSERT_NE(a->world().find("MainMenu"), nullptr);
  fs::path file = recorder.save(true);

  app::LoadedReplay r = app::loadReplay(file.string());
  std::unique_ptr<app::App> b = app::buildReplayApp(r);
  b->world().log().setEcho(false);
  app::ReplayPlayer player(*b, r);
  while (player.step()) {
  }
  EXPECT_NE(b->world().find("MainMenu"), nullptr);
  EXPECT_EQ(lasting(b->world()), lasting(a->world()));
}

TEST(Replay, HeadlessCommandPrintsTheFinalDumpAndChecksTheSavedState) {
  ShortSession s;
  apptest::Result r = apptest::run({"replay", "--headless", s.file.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
  app::Json dump = app::Json::parse(r.out);
  app::Json want = app::dumpLasting(s.app->world());
  for (const auto& [key, value] : want.items()) EXPECT_EQ(dump[key], value) << key;
  EXPECT_NE(r.err.find("ends in the state the session saved"), std::string::npos) << r.err;

  // The same recording with another saved state: the difference is reported, exit 1.
  app::LoadedReplay loaded = app::loadReplay(s.file.string());
  loaded.header["state"] = "0000000000000000";
  TempDir dir;
  std::string other = dir.write("other.qvr", s.app->world().replay().save(loaded.header.dump(), true));
  r = apptest::run({"replay", "--headless", other});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ends in another state"), std::string::npos) << r.err;
}

TEST(Replay, FrameTimesAndPositionsComeBackBitForBit) {
  // On the grids, off them, and the zeros whose sign a grid would lose.
  const double dts[] = {0.0, -0.0, 1.0 / 60, 17.0 / 960, 0.0123456789, 1.0 / 60, 0.1, 1e-9, 0.0};
  const float positions[] = {0.0f, -0.0f, 1.0f / 256, -3.5f, 1.23456f, 1.0e7f, -1.0e-30f, 8.88f, -5.0f};
  engine::Replay r;
  r.startRecording();
  for (std::size_t i = 0; i < std::size(dts); ++i) {
    std::vector<engine::Input::Event> in;
    in.push_back({engine::Input::Event::Press, {positions[i], positions[(i + 3) % std::size(positions)]}});
    in.push_back({engine::Input::Event::Release, {positions[(i + 1) % std::size(positions)], positions[i]}});
    r.beginFrame(dts[i], in, {});
    r.beginFrame(dts[i], {}, {});  // and a frame with nothing new
  }
  std::string why;
  std::optional<engine::ReplayFile> f = engine::Replay::parse(r.save("{}", true), &why);
  ASSERT_TRUE(f) << why;
  engine::ReplayReader reader(*f);
  engine::ReplayFrame frame;
  auto bits = [](auto v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof v);
    return b;
  };
  for (std::size_t i = 0; i < std::size(dts); ++i) {
    ASSERT_TRUE(reader.next(frame));
    EXPECT_EQ(bits(frame.dt), bits(dts[i])) << i;
    ASSERT_EQ(frame.input.size(), 2u);
    EXPECT_EQ(bits(frame.input[0].at.x), bits(positions[i])) << i;
    EXPECT_EQ(bits(frame.input[0].at.y), bits(positions[(i + 3) % std::size(positions)])) << i;
    EXPECT_EQ(bits(frame.input[1].at.x), bits(positions[(i + 1) % std::size(positions)])) << i;
    ASSERT_TRUE(reader.next(frame));
    EXPECT_EQ(bits(frame.dt), bits(dts[i])) << i;
    EXPECT_TRUE(frame.input.empty());
  }
  EXPECT_FALSE(reader.next(frame));
}

TEST(Replay, PressesThatWaitForALaterFrameWaitTheSameWayWhenPlayedBack) {
  // A recording keeps only the last move of each frame's pushes; the presses that a bunched frame
  // holds back must still come back in the same frames and at the same pointer.
  using E = engine::Input::Event;
  const std::vector<std::vector<E>> pushes = {
      {{E::Press, {1, 1}}},
      {{E::Move, {2, 2}}, {E::Release, {3, 3}}, {E::Move, {4, 4}}, {E::Press, {5, 5}}, {E::Move, {6, 6}}},
      {{E::Release, {7, 7}}, {E::Move, {8, 8}}, {E::Press, {9, 9}}, {E::Move, {1.5f, 1.5f}}},
      {},
      {{E::Move, {2.5f, 2.5f}}, {E::Release, {3.5f, 3.5f}}, {E::Move, {4.5f, 4.5f}}},
      {},
  };
  auto push = [](engine::World& w, const std::vector<E>& events) {
    for (const E& e : events) {
      if (e.kind == E::Press) w.input().pushPress(e.at);
      else if (e.kind == E::Move) w.input().pushMove(e.at);
      else w.input().pushRelease(e.at);
    }
  };
  auto seen = [](engine::World& w) {
    const engine::Input& in = w.input();
    return std::to_string(in.pressed()) + std::to_string(in.released()) + std::to_string(in.held()) + " " +
           std::to_string(in.pointer().x) + "," + std::to_string(in.pointer().y);
  };
  engine::World a;
  a.replay().startRecording();
  std::vector<std::string> recorded;
  std::size_t pushed = 0;
  for (const std::vector<E>& p : pushes) {
    push(a, p);
    pushed += p.size();
    a.frame(1.0 / 60);
    recorded.push_back(seen(a));
  }
  EXPECT_EQ(recorded[1], "010 3.000000,3.000000");  // the re-aim waited for the next frame
  EXPECT_EQ(recorded[2], "110 7.000000,7.000000");
  EXPECT_EQ(recorded[3], "101 1.500000,1.500000");

  std::string why;
  std::optional<engine::ReplayFile> f = engine::Replay::parse(a.replay().save("{}", true), &why);
  ASSERT_TRUE(f) << why;
  engine::ReplayReader reader(*f);
  engine::ReplayFrame frame;
  engine::World b;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pushes.size(); ++i) {
    ASSERT_TRUE(reader.next(frame));
    kept += frame.input.size();
    push(b, frame.input);
    b.frame(frame.dt);
    EXPECT_EQ(seen(b), recorded[i]) << "frame " << i;
  }
  EXPECT_LT(kept, pushed) << "the recording should have dropped the moves in between";
}

TEST(Replay, WindowFrameTimesHoldSteadyAndTheGameClockFollowsTheRealOne) {
  // Measured frame times of a window: vsync with a little jitter, deadlines with late wakes
  // on a loaded machine, a 144 Hz display, and slow frames with stalls.
  struct Case {
    const char* name;
    double (*measured)(int i);
    int mostChanges;  // frames out of 3600 whose dt differs from the frame before
  } cases[] = {
      {"vsync", [](int i) { return 1.0 / 60 + ((i * 7919) % 11 - 5) * 0.00004; }, 10},
      {"late wakes", [](int i) { return 1.0 / 60 + (i % 97 == 0 ? 0.003 : 0) - (i % 97 == 1 ? 0.003 : 0); }, 10},
      {"59.94 Hz", [](int) { return 1001.0 / 60000; }, 40},
      {"144 Hz", [](int) { return 1.0 / 144; }, 3600},
      {"slow and stalling", [](int i) { return i % 500 == 0 ? 0.1 : 0.02 + ((i * 31) % 7) * 0.001; }, 3600},
  };
  for (const Case& c : cases) {
    engine::Replay::DtGrid grid;
    double real = 0, game = 0, previous = -1;
    int changes = 0;
    for (int i = 0; i < 3600; ++i) {
      const double m = c.measured(i);
      const double dt = grid.next(m);
      real += m;
      game += dt;
      EXPECT_EQ(std::round(dt * engine::Replay::kDtTicksPerSecond), dt * engine::Replay::kDtTicksPerSecond)
          << c.name << ": off the grid";
      EXPECT_LE(std::abs(game - real), (engine::Replay::DtGrid::kHoldTicks + 0.5) / engine::Replay::kDtTicksPerSecond)
          << c.name << " at frame " << i;
      changes += i > 0 && dt != previous;
      previous = dt;
    }
    EXPECT_LE(changes, c.mostChanges) << c.name;
  }
}

// --- damaged files ----------------------------------------------------------------------------

std::string withChecksum(std::string content) {
  std::uint32_t c = engine::Replay::checksum(content);
  content.append(reinterpret_cast<const char*>(&c), 4);
  return content;
}

TEST(Replay, DamagedAndOtherVersionFilesAreRefusedInOneLineWithStatus2) {
  ShortSession s;
  const std::string good = readFile(s.file);
  ASSERT_TRUE(engine::Replay::parse(good, nullptr));
  std::string otherVersion = good;
  otherVersion[4] = char(engine::Replay::kVersion + 1);
  std::string flipped = good;
  flipped[good.size() / 2] ^= 0x20;
  std::string notJson = withChecksum(std::string("QVRP") + char(engine::Replay::kVersion) + char(3) + "abc");
  std::string eventsAfterEnd = good.substr(0, good.size() - 4);
  eventsAfterEnd.push_back(char(1 << 3));  // one more frame after the end
  eventsAfterEnd = withChecksum(eventsAfterEnd);

  // Small files whose length fields claim far more than the file holds: a header of 2^62
  // bytes, and a service answer of 2^62 bytes after a frame.
  const std::string huge = "\x80\x80\x80\x80\x80\x80\x80\x80\x40";
  std::string hugeHeader = withChecksum(std::string("QVRP") + char(engine::Replay::kVersion) + huge + "{}");
  std::string hugeAnswer = withChecksum(std::string("QVRP") + char(engine::Replay::kVersion) + char(2) + "{}" +
                                        char(1 << 3) + char(0 << 3 | 6) + char(3) + "web" + huge + "x");

  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"huge header length", hugeHeader, "header is cut short"},
      {"huge answer length", hugeAnswer, "answer is cut short"},
      {"empty", "", "not a replay file"},
      {"text", "level 7: won\n", "not a replay file"},
      {"other version", otherVersion, "version"},
      {"cut in half", good.substr(0, good.size() / 2), "checksum"},
      {"last byte missing", good.substr(0, good.size() - 1), "checksum"},
      {"one bit changed", flipped, "checksum"},
      {"junk after it", good + "junk", "checksum"},
      {"header not JSON", notJson, "header"},
      {"records after the end", eventsAfterEnd, "follow the end"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(engine::Replay::parse(c.bytes, &why)) << c.name;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
    std::string path = dir.write("bad.qvr", c.bytes);
    for (bool headless : {true, false}) {
      std::vector<std::string> args{"replay"};
      if (headless) args.push_back("--headless");
      args.push_back(path);
      apptest::Result r = apptest::run(args);
      EXPECT_EQ(r.status, 2) << c.name;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
      EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
      EXPECT_TRUE(r.out.empty());
    }
  }
  apptest::Result r = apptest::run({"replay", "--headless", (dir.path() / "missing.qvr").string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  // Past the size cap, a file is refused after reading one byte more than the cap: an endless
  // device, and a file just over it (sparse, so it costs no disk).
  fs::path big = dir.path() / "big.qvr";
  { std::ofstream(big, std::ios::binary) << good; }
  fs::resize_file(big, engine::Replay::kMaxFileBytes + 1);
  for (const std::string& path : {std::string("/dev/zero"), big.string()}) {
    r = apptest::run({"replay", "--headless", path});
    EXPECT_EQ(r.status, 2) << path;
    EXPECT_EQ(r.err, "quiver: " + path + ": " + engine::Replay::tooLarge() + "\n");
  }
  std::string why;
  EXPECT_FALSE(engine::Replay::parse(std::string(engine::Replay::kMaxFileBytes + 1, 'Q'), &why));
  EXPECT_EQ(why, engine::Replay::tooLarge());
  // A whole file whose header is JSON but not a session's, its fields of the wrong kind.
  for (std::string header : {R"({"game":1,"seed":1,"settings":{}})", R"({"game":null})", R"({"seed":1})"}) {
    std::string bytes = withChecksum(std::string("QVRP") + char(engine::Replay::kVersion) +
                                     char(header.size()) + header);
    ASSERT_TRUE(engine::Replay::parse(bytes, nullptr)) << header;
    std::string path = dir.write("header.qvr", bytes);
    apptest::Result h = apptest::run({"replay", "--headless", path});
    EXPECT_EQ(h.status, 2) << header << ": " << h.err;
    EXPECT_NE(h.err.find("not a session's"), std::string::npos) << h.err;
  }
}

TEST(Replay, ReaderSurvivesDamageThatTheChecksumDoesNotCatch) {
  // Damage written with a valid checksum (a buggy writer, a hostile file) reaches the body
  // decoder itself: it must refuse or decode, never crash or run away.
  ShortSession s;
  const std::string good = readFile(s.file);
  const std::string content = good.substr(0, good.size() - 4);
  std::mt19937 rng(12345);
  int refused = 0, accepted = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string c = content;
    if (i % 3 == 0) {
      c.resize(5 + rng() % (c.size() - 5));  // cut anywhere after the version
    } else {
      int n = 1 + int(rng() % 4);
      for (int k = 0; k < n; ++k) c[5 + rng() % (c.size() - 5)] = char(rng());
    }
    std::string why;
    std::optional<engine::ReplayFile> f = engine::Replay::parse(withChecksum(c), &why);
    if (!f) {
      ++refused;
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(why.find('\n'), std::string::npos);
      continue;
    }
    ++accepted;
    engine::ReplayReader reader(*f);
    engine::ReplayFrame frame;
    std::uint64_t n = 0;
    while (n <= f->frames && reader.next(frame)) {
      ++n;
      for (const auto& e : frame.input) ASSERT_TRUE(std::isfinite(e.at.x) && std::isfinite(e.at.y));
      ASSERT_TRUE(std::isfinite(frame.dt) && frame.dt >= 0);
    }
    EXPECT_EQ(n, f->frames);
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(accepted, 0);
}

// --- the replays folder -----------------------------------------------------------------------

TEST(Replay, FolderKeepsTheNewestTwentyReplaysAndTheSessionsOwn) {
  TempDir dir;
  fs::path folder = dir.path() / "replays";
  fs::create_directories(folder);
  auto name = [](int i) {
    char b[64];
    std::snprintf(b, sizeof b, "20260101-0000%02d-100.qvr", i);
    return std::string(b);
  };
  for (int i = 0; i < 25; ++i) std::ofstream(folder / name(i)) << "x";
  std::ofstream(folder / "notes.txt") << "kept";

  // A session that starts leaves room for its own file: with it, 20.
  std::unique_ptr<app::App> a = simApp(1);
  app::SessionRecorder recorder(*a, folder, 640, 360);
  a->world().frame(1.0 / 60);
  ASSERT_FALSE(recorder.save(false).empty());
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".qvr") left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  ASSERT_EQ(left.size(), 20u);
  EXPECT_EQ(left.front(), name(6));  // the six oldest went
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
  EXPECT_TRUE(fs::exists(recorder.sessionFile()));

  // F9 files count too, and never push out the running session's file.
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(recorder.saveSnapshot().empty());
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder)) n += e.path().extension() == ".qvr";
  EXPECT_EQ(n, 20u);
  EXPECT_TRUE(fs::exists(recorder.sessionFile()));
  EXPECT_FALSE(fs::exists(folder / name(8)));
}

TEST(Replay, RunningSessionIsOnDiskAndPlayableBeforeItEnds) {
  // What a crash would leave: the file brought up to date every so many frames.
  TempDir dir;
  std::unique_ptr<app::App> a = simApp(4);
  app::SessionRecorder recorder(*a, dir.path() / "replays", 640, 360);
  app::ScriptRunner run(*a, {}, stdout);
  for (std::uint64_t i = 0; i < app::SessionRecorder::kSaveEvery + 5; ++i) {
    if (i == 250) run.runLine("tap PlayButton");
    a->world().frame(1.0 / 60);
    recorder.afterFrame();
  }
  app::LoadedReplay r = app::loadReplay(recorder.sessionFile().string());
  EXPECT_FALSE(r.file.finished);
  EXPECT_EQ(r.file.frames, app::SessionRecorder::kSaveEvery);
  EXPECT_FALSE(r.header.contains("state"));
  std::unique_ptr<app::App> b = app::buildReplayApp(r);
  b->world().log().setEcho(false);
  app::ReplayPlayer player(*b, r);
  while (player.step()) {
  }
  EXPECT_EQ(player.framesPlayed(), app::SessionRecorder::kSaveEvery);
}

// --- services that answer from outside ---------------------------------------------------------

/// A headless session against the demo services on loopback (country lookup, promo file and
/// pictures, the video it plays), recorded; the server is gone once it returns.
struct ServedSession {
  TempDir dir;
  fs::path file;
  std::string state;
  app::Json settings;
  bool videoShown = false;

  explicit ServedSession(std::uint64_t seed) {
    app::AppSetup setup;
    setup.kind = app::AppSetup::Kind::Sim;
    setup.seed = seed;
    setup.dataDir = (dir.path() / "data").string();
    setup.demo.on = true;
    std::unique_ptr<app::App> a = app::buildApp(setup);
    a->world().log().setEcho(false);
    app::SessionRecorder recorder(*a, dir.path() / "replays", 640, 360);
    app::ScriptRunner run(*a, {}, stdout);
    for (const char* line : {"wait 5", "tap ConsentAcceptButton", "wait 8"}) run.runLine(line);
    file = recorder.save(true);
    app::Json j = app::replayableState(a->world());
    settings = j["settings"];
    for (const app::Json& o : j["objects"])
      if (o["name"] == "PromoVideoFrame") videoShown = o["active"].get<bool>();
    state = app::sharedState(a->world()).dump();
  }
};

TEST(Replay, WebAnswersAndVideoStatesArePlayedBackWithNoNetwork) {
  ServedSession s(21);
  ASSERT_FALSE(s.file.empty());
  // The answers came in: the country is stored and the promo's picture was fetched.
  EXPECT_EQ(s.settings["CountryCode"], "DE");
  EXPECT_EQ(s.settings["PictureID"].get<std::string>().rfind("promo-", 0), 0u);
  EXPECT_TRUE(s.videoShown) << "the promo's video was prepared";
  std::cout << "served session: replay file " << fs::file_size(s.file) << " bytes\n";

  app::LoadedReplay r = app::loadReplay(s.file.string());
  std::unique_ptr<app::App> b = app::buildReplayApp(r);
  b->world().log().setEcho(false);
  app::ReplayPlayer player(*b, r);
  while (player.step()) {
  }
  EXPECT_EQ(lasting(b->world()), s.state);
  EXPECT_EQ(app::stateFingerprint(b->world()), r.header["state"].get<std::string>());
  EXPECT_EQ(b->world().web().inFlight(), 0u);

  // A file with no record of the web (from before it was recorded) plays as a run with no
  // network: the lookup fails, and the promo's video does not open.
  app::LoadedReplay old = app::loadReplay(s.file.string());
  old.header.erase("services");
  std::unique_ptr<app::App> c = app::buildReplayApp(old);
  c->world().log().setEcho(false);
  app::ReplayPlayer oldPlayer(*c, old);
  while (oldPlayer.step()) {
  }
  std::string log;
  for (const std::string& line : c->world().log().take()) log += line + "\n";
  EXPECT_NE(log.find("consent: the country lookup failed (connection error"), std::string::npos) << log;
}

TEST(Replay, ASharedReplayHoldsNoSecretOrPersonalValueAndStillReplays) {
  // A deployment with tokens in its addresses and its own ad identifiers, a country lookup
  // that answers a city, a provider and a position, and a city stored by an earlier session.
  LoopbackServer server;
  server.server.Get("/geo", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"status\":\"success\",\"country\":\"Germany\",\"countryCode\":\"DE\",\"city\":\"Bad "
                    "M\\u00fcnstereifel\",\"isp\":\"Acme Cable GmbH\",\"lat\":50.5535,\"lon\":-6.7643,"
                    "\"zip\":\"53902\",\"query\":\"198.51.100.23\",\"nested\":{\"as\":[\"AS64500 Acme\"]}}",
                    "application/json");
  });
  server.run();
  const std::string geo = server.url("/geo?key=GEOTOKEN4242");
  TempDir dir;
  const std::string config = dir.write("quiver.conf", "geolocation.url = " + geo +
                                                          "\nprivacy_policy.url = https://example.org/p?t=POLICYTOKEN77\n"
                                                          "ads.banner = 1234567890123456/9876543210\n"
                                                          "ads.test_device = SECRETDEVICE0042\n"
                                                          "promo.enabled = false\n");
  app::AppSetup setup;
  setup.kind = app::AppSetup::Kind::Sim;
  setup.seed = 5;
  setup.config = app::AppConfig::load(config);
  std::unique_ptr<app::App> a = app::buildApp(setup);
  a->world().log().setEcho(false);
  a->world().settings().setText("City", "Old Hometown");
  app::SessionRecorder recorder(*a, dir.path() / "replays", 640, 360);
  app::ScriptRunner run(*a, {}, stdout);
  for (const char* line : {"wait 3", "tap PrivacyPolicyButton", "tap ConsentAcceptButton", "wait 2"}) run.runLine(line);
  ASSERT_EQ(a->world().settings().getText("City", ""), "Bad M\u00fcnstereifel");
  fs::path file = recorder.save(true);
  const std::string bytes = readFile(file);
  for (const char* secret : {"GEOTOKEN4242", "POLICYTOKEN77", "1234567890123456", "9876543210", "SECRETDEVICE0042",
                             "M\u00fcnster", "\\u00fcnster", "Bad M", "Acme", "50.5535", "6.7643", "53902", "198.51.100",
                             "Old Hometown"})
    EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
  // What the game needs to play the same is there as it was: the country, and the form of
  // each value (an address stays an address, an identifier keeps its shape).
  app::LoadedReplay r = app::loadReplay(file.string());
  EXPECT_NE(bytes.find("\"countryCode\":\"DE\""), std::string::npos);
  const std::string banner = r.header["config"]["ads.banner"];
  EXPECT_EQ(banner.size(), 27u);
  EXPECT_EQ(banner[16], '/');
  EXPECT_EQ(banner.find_first_not_of("0123456789/"), std::string::npos) << banner;
  EXPECT_EQ(r.header["config"]["promo.enabled"], "false");
  // An address keeps its scheme, host and port; its path and query are stand-ins.
  const std::string policy = r.header["config"]["privacy_policy.url"];
  EXPECT_EQ(policy.rfind("https://example.org/", 0), 0u) << policy;
  EXPECT_EQ(policy.size(), std::string("https://example.org/p?t=POLICYTOKEN77").size());
  EXPECT_EQ(r.header["config"]["geolocation.url"].get<std::string>().rfind(server.url("/"), 0), 0u);

  std::unique_ptr<app::App> b = app::buildReplayApp(r);
  b->world().log().setEcho(false);
  app::ReplayPlayer player(*b, r);
  while (player.step()) {
  }
  EXPECT_EQ(app::replayableState(b->world()), app::sharedState(a->world()));
  EXPECT_EQ(app::stateFingerprint(b->world()), r.header["state"].get<std::string>());
  EXPECT_NE(app::sharedState(a->world()), app::replayableState(a->world())) << "the session holds the real values";
  engine::Settings& played = b->world().settings();
  EXPECT_EQ(played.getText("CountryCode", ""), "DE");
  EXPECT_EQ(played.getInt("npa", -1), 0);
  EXPECT_EQ(played.getText("City", "").size(), std::string("Bad M\u00fcnstereifel").size());
}

TEST(Replay, WhatTheDataFolderHeldIsPlayedBackFromTheRecording) {
  // A picture an earlier session left in the folder decides whether the promo can show: the
  // replay's private folder is empty, so the findings come from the recording.
  TempDir full, empty;
  full.write("PromoImage.jpg", std::string("picture\0bytes", 13));
  auto session = [](engine::DataFolder& f) {
    std::vector<std::string> seen;
    auto bytes = f.read("PromoImage.jpg", 1 << 20);
    seen.push_back(f.exists("PromoImage.jpg") ? "yes" : "no");
    seen.push_back(bytes ? std::string(bytes->begin(), bytes->end()) : "none");
    seen.push_back(f.exists("Other.jpg") ? "yes" : "no");
    seen.push_back(f.read("PromoImage.jpg", 4) ? "read" : "over the cap");
    return seen;
  };
  engine::Replay rec;
  rec.startRecording();
  rec.beginFrame(1.0 / 60, {}, {});
  engine::DataFolder live;
  live.setPath(full.path());
  live.setReplay(&rec);
  const std::vector<std::string> recorded = session(live);
  EXPECT_EQ(recorded, (std::vector<std::string>{"yes", std::string("picture\0bytes", 13), "no", "over the cap"}));

  std::optional<engine::ReplayFile> file = engine::Replay::parse(rec.save("{}", true), nullptr);
  ASSERT_TRUE(file);
  for (bool withRecord : {true, false}) {
    engine::ReplayReader reader(*file);
    engine::ReplayFrame frame;
    ASSERT_TRUE(reader.next(frame));
    engine::Replay play;
    play.startPlaying(withRecord ? std::vector<std::string>{"files"} : std::vector<std::string>{});
    play.playFrame(frame);
    engine::DataFolder replayed;
    replayed.setPath(empty.path());
    replayed.setReplay(&play);
    // A file from before the folder was recorded plays from the private folder, as it did.
    const std::vector<std::string> noFile{"no", "none", "no", "over the cap"};
    EXPECT_EQ(session(replayed), withRecord ? recorded : noFile);
  }
}

TEST(Replay, EveryChangeOfAVideoStreamComesBackInItsFrame) {
  // Two streams, each prepared and later ended or failed, with frames in which nothing changes
  // between: played back, each stream goes through the same states in the same frames.
  using State = engine::VideoStream::State;
  auto run = [](engine::Replay& replay, const engine::ReplayFrame* frames, std::size_t count) {
    auto scripted = std::make_unique<engine::ScriptedVideo>();
    engine::ScriptedVideo::Script a, b;
    a.duration = 0.5;
    a.prepareFrames = 3;
    b.prepareFrames = 5;
    b.error = "stalled";
    b.errorAt = 0.25;
    scripted->add("http://v/a", a);
    scripted->add("http://v/b", b);
    engine::ReplayedVideo video(std::move(scripted), replay);
    std::vector<std::unique_ptr<engine::VideoStream>> streams;
    std::vector<State> states(2);
    std::vector<std::string> seen;
    for (std::size_t f = 0; f < count; ++f) {
      if (frames) replay.playFrame(frames[f]);
      else replay.beginFrame(1.0 / 60, {}, {});
      if (f == 2) streams.push_back(video.open("http://v/a"));
      if (f == 9) streams.push_back(video.open("http://v/b"));
      for (std::size_t i = 0; i < streams.size(); ++i) {
        engine::VideoTexture tex;
        streams[i]->advance(states[i].prepared ? double(f) / 60 - 0.1 : -1, tex, states[i]);
        seen.push_back(std::to_string(f) + ":" + std::to_string(i) + (states[i].prepared ? " prepared" : "") +
                       (states[i].ended ? " ended" : "") + " " + states[i].error);
      }
    }
    return seen;
  };
  engine::Replay rec;
  rec.startRecording();
  const std::vector<std::string> recorded = run(rec, nullptr, 90);
  ASSERT_NE(std::find(recorded.begin(), recorded.end(), "89:0 prepared ended "), recorded.end());
  ASSERT_NE(std::find(recorded.begin(), recorded.end(), "89:1 prepared stalled"), recorded.end());

  std::optional<engine::ReplayFile> file = engine::Replay::parse(rec.save("{}", true), nullptr);
  ASSERT_TRUE(file);
  engine::ReplayReader reader(*file);
  std::vector<engine::ReplayFrame> frames;
  for (engine::ReplayFrame f; reader.next(f);) frames.push_back(f);
  engine::Replay play;
  play.startPlaying({"video"});
  EXPECT_EQ(run(play, frames.data(), frames.size()), recorded);
}

TEST(Replay, WebPayloadsComeBackAsTheyWereHandedOver) {
  engine::WebResponse text;
  text.result = engine::WebOutcome::ProtocolError;
  text.status = 404;
  text.text = std::string("Not\0Found\n", 10);
  text.error = "HTTP status 404";
  engine::WebResponse pixels;
  pixels.result = engine::WebOutcome::Success;
  pixels.status = 200;
  auto p = std::make_shared<engine::Picture>();
  p->width = 2;
  p->height = 1;
  p->rgba = {1, 2, 3, 4, 5, 6, 7, 8};
  pixels.picture = p;
  for (const engine::WebResponse& in : {text, pixels, engine::WebResponse()}) {
    std::string payload = engine::ReplayedWeb::encode(41, in);
    std::uint64_t ordinal = 0;
    engine::WebResponse out;
    ASSERT_TRUE(engine::ReplayedWeb::decode(payload, ordinal, out, nullptr));
    EXPECT_EQ(ordinal, 41u);
    EXPECT_EQ(out.result, in.result);
    EXPECT_EQ(out.status, in.status);
    EXPECT_EQ(out.text, in.text);
    EXPECT_EQ(out.error, in.error);
    EXPECT_EQ(out.picture != nullptr, in.picture != nullptr);
    if (in.picture) {
      EXPECT_EQ(out.picture->rgba, in.picture->rgba);
    }
    // Damaged payloads are refused, not read past their end.
    for (std::size_t cut = 0; cut < payload.size(); ++cut) {
      if (payload[cut] == '\n' || cut + 1 == payload.size()) {
        EXPECT_FALSE(engine::ReplayedWeb::decode(payload.substr(0, cut), ordinal, out, nullptr)) << cut;
      }
    }
  }
}

// --- a five-minute session through the window loop ----------------------------------------------

/// Drives the real window loop headless: a clock of its own and SDL events pushed as a player's
/// mouse would send them (menu taps, drags and shots, hovering, a trip to the background).
class ScriptedPlayer {
 public:
  ScriptedPlayer(engine::World& w, int width, int height, std::uint64_t frames)
      : w_(w), width_(width), height_(height), frames_(frames) {}

  double clock() const { return t_; }

  void beforeEvents() {
    const std::uint64_t f = w_.time().frame();
    if (f != lastFrame_) {  // a frame's worth of time, with the jitter of frames paced to vsync
      lastFrame_ = f;
      t_ += 1.0 / 60 + double(int((f * 7919) % 9) - 4) * 0.00005;
    }
    if (w_.paused()) {  // in the background: some real time passes, then the window comes back
      t_ += 2.0;
      window(SDL_WINDOWEVENT_FOCUS_GAINED);
      return;
    }
    if (f >= frames_) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
      return;
    }
    if (f == 240 || f == 3000) tapOn("PlayButton", f);
    if (f == 241 || f == 3001) release();
    if (f == 9000) window(SDL_WINDOWEVENT_FOCUS_LOST);
    if (f == 12000 && !f9_) {
      f9_ = true;
      SDL_Event e{};
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = SDLK_F9;
      e.key.keysym.scancode = SDL_SCANCODE_F9;
      SDL_PushEvent(&e);
    }
    if (f % 37 == 5) motion(pixel({-2.0f + float(f % 5), 1.0f}));  // hovering
    if (f >= 400) {
      const std::uint64_t c = (f - 400) % 150, shot = (f - 400) / 150;
      const engine::Vec2 from{-4.0f, 0.5f};
      const engine::Vec2 to{-4.0f - 2.5f - float(shot % 5) * 0.4f, 0.5f - 0.8f - float(shot % 7) * 0.25f};
      if (c == 0) button(SDL_MOUSEBUTTONDOWN, pixel(from));
      if (c > 0 && c <= 20) motion(pixel(from + (to - from) * (float(c) / 20)));
      if (c == 21) button(SDL_MOUSEBUTTONUP, pixel(to));
    }
  }

 private:
  SDL_Point pixel(engine::Vec2 world) const {
    engine::Vec2 p = engine::Camera::worldToScreen(world, engine::Camera::fit(width_, height_));
    return {int(std::floor(p.x)), int(std::floor(p.y))};
  }
  void tapOn(const char* name, std::uint64_t) {
    if (engine::Object* o = w_.find(name)) {
      tapAt_ = pixel(o->position().xy());
      button(SDL_MOUSEBUTTONDOWN, tapAt_);
    }
  }
  void release() { button(SDL_MOUSEBUTTONUP, tapAt_); }
  void button(Uint32 type, SDL_Point p) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = p.x;
    e.button.y = p.y;
    SDL_PushEvent(&e);
  }
  void motion(SDL_Point p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = p.x;
    e.motion.y = p.y;
    SDL_PushEvent(&e);
  }
  void window(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(id);
    SDL_PushEvent(&e);
  }

  engine::World& w_;
  int width_, height_;
  std::uint64_t frames_;
  std::uint64_t lastFrame_ = ~0ull;
  double t_ = 100.0;
  bool f9_ = false;
  SDL_Point tapAt_{};
};

TEST(Replay, FiveMinuteWindowSessionReplaysToTheSameState) {
  TempDir dir;
  app::AppSetup setup;
  setup.kind = app::AppSetup::Kind::Window;  // stored settings in SQLite, sound through SDL
  setup.seed = 99;
  setup.dataDir = (dir.path() / "data").string();
  std::unique_ptr<app::App> a = app::buildApp(setup);
  a->world().log().setEcho(false);
  const int width = 320, height = 180;
  app::SessionRecorder recorder(*a, a->dataDir() / "replays", width, height);

  const std::uint64_t frames = 5 * 60 * 60;
  ScriptedPlayer player(a->world(), width, height, frames);
  platform::WindowOptions w;
  w.width = width;
  w.height = height;
  w.afterFrame = [&] { recorder.afterFrame(); };
  std::vector<fs::path> snapshots;
  std::string stateAtF9;
  w.saveReplay = [&] {
    snapshots.push_back(recorder.saveSnapshot());
    stateAtF9 = lasting(a->world());
  };
  w.beforeEvents = [&] { player.beforeEvents(); };
  w.clock = [&] { return player.clock(); };
  w.drawEvery = 60;
  ASSERT_EQ(platform::runWindow(a->world(), w), 0);
  fs::path file = recorder.save(true);
  ASSERT_FALSE(file.empty());
  engine::World& session = a->world();
  ASSERT_GE(session.time().frame(), frames);
  EXPECT_GT(session.time().now(), 290.0);
  std::cout << "five-minute session: " << session.time().frame() << " frames, replay file "
            << fs::file_size(file) << " bytes\n";
  EXPECT_LT(fs::file_size(file), 64u * 1024);

  app::LoadedReplay r = app::loadReplay(file.string());
  std::unique_ptr<app::App> b = app::buildReplayApp(r);
  b->world().log().setEcho(false);
  app::ReplayPlayer play(*b, r);
  while (play.step()) {
  }
  EXPECT_EQ(play.framesPlayed(), session.time().frame());
  app::Json want = app::replayableState(session), got = app::replayableState(b->world());
  EXPECT_EQ(got, want);
  EXPECT_EQ(b->world().audio().takePlayed(), session.audio().takePlayed());
  // The session did play: the level was started and shots were made.
  EXPECT_EQ(want["scene"], "Play");
  EXPECT_NE(want["manage"], app::Json(nullptr));

  // F9 saved the session up to that moment, and playing that file ends in that moment's state.
  ASSERT_EQ(snapshots.size(), 1u);
  ASSERT_FALSE(snapshots[0].empty());
  EXPECT_NE(snapshots[0], file);
  app::LoadedReplay atF9 = app::loadReplay(snapshots[0].string());
  EXPECT_EQ(atF9.file.frames, 12000u);
  std::unique_ptr<app::App> c = app::buildReplayApp(atF9);
  c->world().log().setEcho(false);
  app::ReplayPlayer playF9(*c, atF9);
  while (playF9.step()) {
  }
  EXPECT_EQ(lasting(c->world()), stateAtF9);
  EXPECT_EQ(app::stateFingerprint(c->world()), atF9.header["state"].get<std::string>());

  // Played back through the window loop itself, the replay ends in the same state too.
  std::unique_ptr<app::App> d = app::buildReplayApp(r);
  d->world().log().setEcho(false);
  app::ReplayPlayer playInWindow(*d, r);
  platform::WindowOptions pw;
  pw.width = width;
  pw.height = height;
  pw.drawEvery = 60;
  bool over = false;
  pw.playFrame = [&] { return (over = !playInWindow.step()) == false; };
  pw.beforeEvents = [&] {
    // Live input is not used while a replay plays: a stray click changes nothing.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 10;
    SDL_PushEvent(&e);
    if (over) {
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    }
  };
  double t = 0;
  pw.clock = [&] { return t += 1.0 / 60; };
  ASSERT_EQ(platform::runWindow(d->world(), pw), 0);
  EXPECT_EQ(playInWindow.framesPlayed(), session.time().frame());
  EXPECT_EQ(app::replayableState(d->world()), want);
}

}  // namespace
