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
#include "platform/web/browser_store.h"
#include "platform/web/page.h"
#include "platform/web/page_query.h"
#include "tools/busy_level.h"

namespace {

// The mounted store: settings.db lives here.
constexpr const char* kDataFolder = "/quiver";

struct Page {
  app::Options options;
  std::unique_ptr<app::App> app;
  platform::WindowOptions window;
  std::unique_ptr<platform::WindowSession> session;
};
Page* page = nullptr;  // lives as long as the page: the browser's loop outlives main()
bool inFrame = false;  // a pass of the loop is running

app::Options pageOptions() {
  const std::string query = platform::web::pageQuery();
  try {
    app::Options o = app::parseOptions(platform::web::queryArguments(query));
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
  platform::web::followPage(page->session->window());
  pass();
}

void start(bool storeLoaded) {
  page = new Page();
  page->options = pageOptions();
  const app::Options& o = page->options;
  app::AppSetup setup;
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
  w.width = cssWidth > 0 ? static_cast<int>(cssWidth) : o.width;
  w.height = cssHeight > 0 ? static_cast<int>(cssHeight) : o.height;
  w.sizeGiven = true;
  w.fontPath = o.fontPath;
  w.frameStats = o.frameStats;
  engine::World& world = page->app->world();
  w.onKey = [&world](std::string_view key) {
    if (key != "F10") return;
    if (auto* ads = engine::findComponent<AdsController>(world, "AdsController")) ads->OpenAdInspector();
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
  // 0: at the display's own rate, through requestAnimationFrame.
  emscripten_set_main_loop_arg(frame, nullptr, 0, 0);
}

}  // namespace

int main() {
  platform::web::mountBrowserStore(kDataFolder, start);
  // The browser calls back when the store is read; the runtime stays up after main returns.
  return 0;
}
