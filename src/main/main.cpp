// quiver: the game in a window, `quiver sim SCRIPT` or `quiver autoplay` headless, and
// `quiver notifications` for the reminders. See options.h.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "platform/sdl_window.h"
#include "platform/standard_output.h"
#include "tools/autoplay.h"
#include "tools/balance.h"
#include "tools/balance_plan.h"
#include "tools/busy_level.h"
#include "tools/reminders.h"
#include "tools/replay.h"
#include "tools/sim.h"

namespace {

// Returns the exit status as well as printing, so a caller can report and leave in one step with
// `return usageError(...)`. The text goes to stderr, which keeps it out of the dumps and rows that
// the headless modes write to standard output.
int usageError(const std::string& message) {
  std::fprintf(stderr, "quiver: %s\n", message.c_str());
  return app::kUsageExit;
}

// Shared by the window, sim and autoplay runs. Every mode other than Window becomes the Sim kind
// here, so autoplay is set up as a sim too. Config warnings are printed and the run goes on.
app::AppSetup setupFrom(const app::Options& o) {
  app::AppSetup setup;
  setup.kind = o.mode == app::Options::Mode::Window ? app::AppSetup::Kind::Window : app::AppSetup::Kind::Sim;
  setup.seed = o.seed;
  setup.dataDir = o.dataDir;
  // Without a language option the field keeps the default that AppSetup gives it.
  if (!o.lang.empty()) setup.language = engine::parseLanguageCode(o.lang);
  setup.fontPath = o.fontPath;
  setup.demo.on = o.demoServices;
  setup.demo.country = o.demoCountry;
  setup.demo.campaign = o.demoCampaign;
  setup.verbose = o.verbose;
  if (!o.configPath.empty()) {
    setup.config = app::AppConfig::load(o.configPath);
    for (const std::string& w : setup.config.warnings()) std::fprintf(stderr, "quiver: warning: %s\n", w.c_str());
  }
  return setup;
}

// The display is checked before the app is built, so a machine without one gets a usage error and
// no app. The hooks set on `w` refer to the app's world and to the recorder, so both must stay
// alive until platform::runWindow returns.
int runWindow(const app::Options& o) {
  app::AppSetup setup = setupFrom(o);  // a bad config file is reported before anything else
  std::string why;
  if (!platform::displayAvailable(&why))
    return usageError((why.empty() ? std::string("no display to open a window on") : why) +
                      " (quiver sim runs without one)");
  std::unique_ptr<app::App> a = app::buildApp(setup);
  platform::WindowOptions w;
  w.width = o.width;
  w.height = o.height;
  w.sizeGiven = o.sizeGiven;
  w.fullscreen = o.fullscreen;
  w.fontPath = o.fontPath;
  engine::World& world = a->world();
  w.onKey = [&world](std::string_view key) {
    // Through the world's input, so the session's replay holds it.
    if (key == "F10") world.input().pushKey(engine::Key::AdInspector);
  };
  w.frameStats = o.frameStats;
  if (o.busyLevel) w.beforeFrame = app::BusyLevel{};
  // Every session is recorded, so whatever a player sees can be sent as a file and played again.
  app::SessionRecorder recorder(*a, a->dataDir() / "replays", o.width, o.height);
  w.saveReplay = [&] { recorder.saveSnapshot(); };
  w.afterFrame = [&] { recorder.afterFrame(); };
  int status = platform::runWindow(a->world(), w);
  // Runs after the window loop has ended. An empty path means there is no file to announce; the
  // exit status stays that of the window either way.
  std::filesystem::path saved = recorder.save(true);
  if (!saved.empty()) a->world().log().info("session recorded: " + saved.string());
  return status;
}

// Plays a script from a file, or from standard input when its name is "-". The script is opened
// before the app is built, so a wrong path ends the run early.
int runSim(const app::Options& o) {
  app::setHeadlessEnvironment();
  std::signal(SIGPIPE, SIG_IGN);  // a driver that goes away ends the run with an error, not a signal

  std::ifstream file;
  std::istream* in = &std::cin;
  if (o.script != "-") {
    std::error_code ec;
    // A folder can open as a stream on some systems and fail only when read, so it is ruled out by
    // name first. With `ec` a failed check does not throw: it gives false, and the open below
    // reports the problem.
    if (std::filesystem::is_directory(o.script, ec))
      return usageError("cannot open script '" + o.script + "': it is a folder");
    file.open(o.script);
    if (!file) return usageError("cannot open script '" + o.script + "': " + std::strerror(errno));
    in = &file;
  }
  app::AppSetup setup = setupFrom(o);

  std::FILE* out = platform::takeStandardOutput();  // for the dumps alone
  if (!out) return usageError("standard output is not open");

  std::unique_ptr<app::App> a = app::buildApp(setup);
  app::SimSettings s;
  s.dt = o.dt;
  s.width = o.width;
  s.height = o.height;
  s.fontPath = o.fontPath;
  s.frameStats = o.frameStats;
  if (o.busyLevel) s.beforeFrame = app::BusyLevel{};
  int status = app::runScript(*a, s, *in, o.script, out);
  // The app is destroyed while `out` is still open; keep this order, since the stream is closed by
  // hand.
  a.reset();
  std::fclose(out);
  return status;
}

// Standard output is taken first, then any plan variant is put in place, and only then is the app
// built and played.
int runAutoplay(const app::Options& o) {
  app::setHeadlessEnvironment();
  std::signal(SIGPIPE, SIG_IGN);
  app::AppSetup setup = setupFrom(o);  // settings in memory: autoplay takes no --data-dir

  std::FILE* out = platform::takeStandardOutput();  // for the level lines alone
  if (!out) return usageError("standard output is not open");

  if (!o.planFiles.empty()) {
    // A variant of the level plan for this process alone (the balance report's runs).
    std::string error;
    // A null result leaves the reason in `error`. The first plan file is the one used here, while
    // runBalance hands on the whole list.
    std::optional<level_plan::Plan> plan = app::loadPlanFile(o.planFiles[0], error);
    if (!plan) return usageError(error);
    level_plan::use(std::move(*plan));
  }

  std::unique_ptr<app::App> a = app::buildApp(setup);
  app::AutoplaySettings s;
  s.firstLevel = o.firstLevel;
  s.lastLevel = o.lastLevel;
  s.maxTries = o.tries;
  s.trace = o.trace;
  s.dt = o.dt;
  s.profile = o.beginner ? app::AutoplayProfile::Beginner : app::AutoplayProfile::Bot;
  s.powerUps = o.powerUps;
  s.figures = o.figures;
  int status = app::runAutoplay(*a, s, out);
  a.reset();
  // Closing flushes what is still buffered, so a full disk may show up only here. A run that ended
  // with 0 then returns 1, while a status that was already nonzero is kept.
  if (std::fclose(out) != 0 && status == 0) status = 1;
  return status;
}

// Builds no app itself: the options are copied into BalanceSettings and runBalanceCommand does the
// work.
int runBalance(const app::Options& o) {
  std::signal(SIGPIPE, SIG_IGN);
  std::FILE* out = platform::takeStandardOutput();  // for the CSV rows alone
  if (!out) return usageError("standard output is not open");
  app::BalanceSettings s;
  s.firstLevel = o.firstLevel;
  s.lastLevel = o.lastLevel;
  s.seeds = o.seeds;
  s.jobs = o.jobs;
  s.outDir = o.outDir;
  s.planFiles = o.planFiles;
  s.writePlan = o.writePlan;
  s.shardIndex = o.shardIndex;
  s.shardCount = o.shardCount;
  s.mergeDirs = o.mergeDirs;
  // Without the CSV option the command gets a null stream, yet `out` was taken all the same and is
  // closed below.
  int status = app::runBalanceCommand(s, o.csv ? out : nullptr);
  if (std::fclose(out) != 0 && status == 0) status = 1;
  return status;
}

// Headless playback writes its dump and returns from the first branch; the rest plays the
// recording in a window.
int runReplay(const app::Options& o) {
  if (o.headless) {
    app::setHeadlessEnvironment();
    std::signal(SIGPIPE, SIG_IGN);
    std::FILE* out = platform::takeStandardOutput();  // for the dump alone
    if (!out) return usageError("standard output is not open");
    int status = app::runReplayHeadless(o.replayFile, out);
    if (std::fclose(out) != 0 && status == 0) status = 1;
    return status;
  }
  app::LoadedReplay replay = app::loadReplay(o.replayFile);  // a bad file is said before a window opens
  std::string why;
  if (!platform::displayAvailable(&why))
    return usageError((why.empty() ? std::string("no display to open a window on") : why) +
                      " (quiver replay --headless runs without one)");
  std::unique_ptr<app::App> a = app::buildReplayApp(replay);
  app::ReplayPlayer player(*a, replay);
  platform::WindowOptions w;
  // A size given on the command line wins; otherwise the window takes the size stored in the
  // recording.
  w.width = o.sizeGiven ? o.width : replay.width;
  w.height = o.sizeGiven ? o.height : replay.height;
  w.fullscreen = o.fullscreen;
  w.fontPath = o.fontPath;
  w.title = "Quiver replay: " + std::filesystem::path(o.replayFile).filename().string();
  // The player is a local captured by reference, so it has to outlive the runWindow call below.
  w.playFrame = [&] { return player.step(); };
  return platform::runWindow(a->world(), w);
}

}  // namespace

// Parses the arguments, then hands over to one run function per mode, whose result becomes the
// exit status. The three exception types caught here end with the same usage status, whether
// thrown by the parser or during a run.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    app::Options o = app::parseOptions(args);
    // Help is answered before the dispatch, so asking for it starts no mode; the text depends on
    // the mode that was parsed.
    if (o.help) {
      std::fputs(app::helpText(o.mode).c_str(), stdout);
      return 0;
    }
    switch (o.mode) {
      case app::Options::Mode::Sim: return runSim(o);
      case app::Options::Mode::Autoplay: return runAutoplay(o);
      case app::Options::Mode::Notifications: return app::runNotificationsCommand(o, stdout);
      case app::Options::Mode::Replay: return runReplay(o);
      case app::Options::Mode::Balance: return runBalance(o);
      // Window leaves the switch and reaches the return below it, which also gives the function a
      // result after the switch.
      case app::Options::Mode::Window: break;
    }
    return runWindow(o);
  } catch (const app::ReplayError& e) {
    return usageError(e.what());
  } catch (const app::FileLineError& e) {
    // Printed without the "quiver: " prefix that usageError would put in front.
    std::fprintf(stderr, "%s\n", e.what());
    return app::kUsageExit;
  } catch (const app::UsageError& e) {
    return usageError(e.what());
  }
}
