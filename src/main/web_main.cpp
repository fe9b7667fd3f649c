// The page's main: the game in the browser, one frame per display frame.
//
// The browser owns the loop: main() only mounts the browser's store for the stored settings and
// returns; once the store has been read, start() composes the same App the desktop window runs
// and hands the window's frame to emscripten_set_main_loop, which calls it from
// requestAnimationFrame. Nothing here blocks or starts a thread.
//
// The page's address may carry the window's options as a query, without the dashes:
// "?busy-level&seed=7&lang=tr&frame-stats". Options the window does not take, or bad values,
// are reported in the console and the game starts without them.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_controller.h"
#include "app/app.h"
#include "app/options.h"
#include "engine/component.h"
#include "platform/sdl_window.h"
#include "app/config.h"
#include "platform/web/browser_store.h"
#include "platform/web/deployment_file.h"
#include "platform/web/page.h"
#include "platform/web/page_query.h"
#include "tools/busy_level.h"
#include "tools/sim.h"

namespace {

// The mounted store: settings.db lives here.
constexpr const char* kDataFolder = "/quiver";

extern "C" void quiver_test_install();

struct Page {
  app::Options options;
  /// "?test": the script runner's hooks (window.quiver.run and dump).
  bool testHooks = false;
  std::unique_ptr<app::ScriptRunner> runner;
  std::unique_ptr<app::App> app;
  platform::WindowOptions window;
  std::unique_ptr<platform::WindowSession> session;
};
Page* page = nullptr;  // lives as long as the page: the browser's loop outlives main()
bool inFrame = false;  // a pass of the loop is running

/// Options of the window's that mean nothing in a page, and why: each is refused by name.
struct NotInPage {
  const char* option;
  const char* why;
};
constexpr NotInPage kNotInPage[] = {
    {"--config", "the page reads its deployment settings from quiver.conf beside index.html"},
    {"--data-dir", "the page keeps its stored settings in the browser's store"},
    {"--demo-services", "the page's demo services come from the server: scripts/web --serve --demo-services"},
    {"--demo-country", "the page's demo services come from the server: scripts/web --serve --demo-country CC"},
    {"--demo-campaign", "the page's demo services come from the server: scripts/web --serve --demo-campaign N"},
    {"--size", "the page is as big as the browser shows it"},
    {"--fullscreen", "the page goes full screen at the first tap"},
    {"--font", "the page draws with the font it ships"},
};

/// The page's query as the window's options. An option the page does not take is refused in the
/// console by name, with why; the others are parsed as the window parses them, and when they do
/// not parse the game starts without them, saying so.
app::Options pageOptions(bool& testHooks) {
  const std::string query = platform::web::pageQuery();
  std::vector<std::string> args = platform::web::queryArguments(query);
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string name = args[i].substr(0, args[i].find('='));
    if (name == "--test") {  // the page's own: its test hooks
      testHooks = true;
      continue;
    }
    const NotInPage* refused = nullptr;
    for (const NotInPage& n : kNotInPage)
      if (name == n.option) refused = &n;
    if (!refused) {
      kept.push_back(args[i]);
      continue;
    }
    std::fprintf(stderr, "quiver: the page's option '%s' is not used: %s\n", name.c_str() + 2, refused->why);
    // Its value, when the query gave one, goes with it.
    if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) ++i;
  }
  try {
    app::Options o = app::parseOptions(kept);
    if (o.mode != app::Options::Mode::Window)
      throw app::UsageError("the page runs the game in its window only");
    return o;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quiver: the page's options '%s' are not used: %s\n", query.c_str(), e.what());
    return app::Options{};
  }
}

/// With frame-stats: the rate the browser calls back at, said in the console every few seconds
/// (the page never closes, so the window's own line at the end would never come).
/// Also how long the game's own step took (update and drawing calls; the drawing itself is the
/// browser's, later), which tells the game's time from the browser's.
struct FrameRate {
  static constexpr double kReportMs = 5000;
  double from = -1, last = -1, slowest = 0;
  double stepTotal = 0, stepMax = 0;
  int frames = 0, steps = 0;

  void stepped(double ms) {
    stepTotal += ms;
    stepMax = std::max(stepMax, ms);
    ++steps;
  }

  void tick(engine::Log& log) {
    const double now = emscripten_get_now();
    if (from < 0) {
      from = last = now;
      return;
    }
    slowest = std::max(slowest, now - last);
    last = now;
    ++frames;
    if (now - from < kReportMs) return;
    char line[160];
    std::snprintf(line, sizeof line,
                  "frame rate: %.1f frames/s over %.1f s (slowest frame %.1f ms); the game's step %.2f ms on "
                  "average, %.1f ms at most",
                  frames * 1000.0 / (now - from), (now - from) / 1000.0, slowest,
                  steps ? stepTotal / steps : 0.0, stepMax);
    log.info(line);
    from = now;
    frames = steps = 0;
    slowest = stepTotal = stepMax = 0;
  }
};
FrameRate frameRate;

/// One pass of the window's loop: its events, then a frame.
void pass() {
  if (!page->session) return;
  inFrame = true;
  const double begin = emscripten_get_now();
  const bool going = page->session->step();
  if (page->runner) page->runner->frameRan();
  if (page->options.frameStats) frameRate.stepped(emscripten_get_now() - begin);
  inFrame = false;
  if (going) return;
  // The player quit: a page cannot close itself, so the last picture stays.
  emscripten_cancel_main_loop();
  page->session.reset();
  page->app->world().log().info("the game has ended; reload the page to play again");
}

void frame(void*) {
  if (page->options.frameStats) frameRate.tick(page->app->world().log());
  const platform::web::PageFit fit = platform::web::followPage(page->session->window());
  page->app->world().setSafeInsets(platform::web::safeInsets(fit));
  pass();
}

/// What the page waits for before the game starts: the browser's store read in, and quiver.conf.
struct Waiting {
  bool storeDone = false, storeLoaded = false;
  bool confDone = false;
  platform::web::DeploymentFile conf;
};
Waiting waiting;

void start(bool storeLoaded, const platform::web::DeploymentFile& conf) {
  page = new Page();
  page->options = pageOptions(page->testHooks);
  const app::Options& o = page->options;
  app::AppSetup setup;
  // The deployment file, read as --config is: a bad line stops the game, naming it; no file
  // leaves every service off, as a launch without --config does (each says so once).
  using Kind = platform::web::DeploymentFile::Kind;
  if (conf.kind == Kind::Read) {
    try {
      setup.config = app::AppConfig::parse(conf.text, "quiver.conf");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "quiver: the game cannot start: %s\n", e.what());
      platform::web::refusePage(std::string("The game cannot start: ") + e.what());
      return;
    }
  } else if (conf.kind == Kind::Missing) {
    std::fprintf(stderr, "quiver: no quiver.conf beside the page: every service around the game is off\n");
  } else {
    std::fprintf(stderr, "quiver: quiver.conf could not be read (%s): every service around the game is off\n",
                 conf.text.c_str());
  }
  setup.kind = app::AppSetup::Kind::Window;
  setup.seed = o.seed;
  setup.dataDir = kDataFolder;
  if (!o.lang.empty()) setup.language = engine::parseLanguageCode(o.lang);
  setup.fontPath = o.fontPath;
  setup.verbose = o.verbose;
  if (storeLoaded) setup.wrapSettings = platform::web::savedToBrowserStore;
  try {
    page->app = app::buildApp(setup);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quiver: the game cannot start: %s\n", e.what());
    return;
  }
  if (!storeLoaded) {
    page->app->world().log().warning("stored settings are kept for this page only: the browser's store is not available");
  } else {
    const std::size_t keys = page->app->world().settings().all().size();
    page->app->world().log().info("stored settings: " + std::to_string(keys) + " key" + (keys == 1 ? "" : "s") +
                                  " read from the browser's store");
  }

  // The page's canvas: WebGL through SDL's GLES2 renderer, as big as the page shows it.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
  // SDL stops batching its drawing when a renderer is named (the program might draw with GL
  // between its calls); the game draws through SDL alone, and unbatched WebGL calls cost frames.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  platform::WindowOptions& w = page->window;
  w.hostPaced = true;
  w.ownPrompt = platform::web::ownPromptUp;
  w.width = cssWidth > 0 ? static_cast<int>(cssWidth) : o.width;
  w.height = cssHeight > 0 ? static_cast<int>(cssHeight) : o.height;
  w.sizeGiven = true;
  w.fontPath = o.fontPath;
  w.frameStats = o.frameStats;
  engine::World& world = page->app->world();
  w.onKey = [&world](std::string_view key) {
    if (key == "F10") world.input().pushKey(engine::Key::AdInspector);
  };
  if (o.busyLevel) w.beforeFrame = app::BusyLevel{};
  page->session = platform::WindowSession::open(world, w);
  if (!page->session) {
    std::fprintf(stderr, "quiver: the game cannot draw in this page (see above)\n");
    return;
  }
  // A hidden page gets no frames until it is shown again, when SDL's hidden and shown events
  // would come together and cancel out: the pause of going to the background is delivered
  // now, from the page's event, by one pass of the loop (SDL has queued the hidden event by then,
  // its listener having come first). The return comes through SDL's events, as on the desktop.
  platform::web::onPageHidden([] {
    if (!inFrame) pass();
  });
  if (page->testHooks) {
    app::SimSettings hooks;
    hooks.hostFrames = true;
    page->runner = std::make_unique<app::ScriptRunner>(*page->app, hooks, stdout);
    quiver_test_install();
    world.log().info("test hooks: window.quiver.run(LINE) and window.quiver.dump()");
  }
  // 0: at the display's own rate, through requestAnimationFrame.
  emscripten_set_main_loop_arg(frame, nullptr, 0, 0);
}

void startWhenReady() {
  if (waiting.storeDone && waiting.confDone) start(waiting.storeLoaded, waiting.conf);
}

}  // namespace

extern "C" {
// window.quiver.run(LINE): "" or the runner's error. The text lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* quiverTestRun(const char* line) {
  static std::string answer;
  answer.clear();
  if (!page || !page->runner) {
    answer = "the game has not started";
  } else {
    try {
      page->runner->runLine(line ? line : "");
    } catch (const std::exception& e) {
      answer = e.what();
    }
  }
  return answer.c_str();
}

// window.quiver.dump(): the runner's dump now.
EMSCRIPTEN_KEEPALIVE const char* quiverTestDump() {
  static std::string answer;
  answer = page && page->runner ? page->runner->dumpText() : std::string("{}");
  return answer.c_str();
}
}

int main() {
  // The store and the deployment file are read side by side; the game starts when both are in.
  platform::web::mountBrowserStore(kDataFolder, [](bool ok) {
    waiting.storeDone = true;
    waiting.storeLoaded = ok;
    startWhenReady();
  });
  platform::web::fetchDeploymentFile([](platform::web::DeploymentFile file) {
    waiting.confDone = true;
    waiting.conf = std::move(file);
    startWhenReady();
  });
  // The browser calls back when the store is read; the runtime stays up after main returns.
  return 0;
}
