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

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ads/ads_controller.h"
#include "app/app.h"
#include "app/busy_level.h"
#include "app/options.h"
#include "engine/component.h"
#include "platform/sdl_window.h"
#include "platform/web/browser_services.h"
#include "platform/web/browser_store.h"
#include "platform/web/page.h"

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

EM_JS(char*, quiver_page_query, (), {
  var q = (typeof location !== "undefined" && location.search) ? location.search.substring(1) : "";
  var bytes = lengthBytesUTF8(q) + 1;
  var at = _malloc(bytes);
  stringToUTF8(q, at, bytes);
  return at;
});

std::string decodeQueryPart(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

/// "busy-level&seed=7" → {"--busy-level", "--seed", "7"}.
std::vector<std::string> queryArguments(const std::string& query) {
  std::vector<std::string> args;
  std::size_t at = 0;
  while (at <= query.size()) {
    std::size_t end = query.find('&', at);
    if (end == std::string::npos) end = query.size();
    std::string part = query.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    std::size_t eq = part.find('=');
    args.push_back("--" + decodeQueryPart(part.substr(0, eq)));
    if (eq != std::string::npos) args.push_back(decodeQueryPart(part.substr(eq + 1)));
  }
  return args;
}

app::Options pageOptions() {
  char* raw = quiver_page_query();
  std::string query = raw ? raw : "";
  std::free(raw);
  try {
    app::Options o = app::parseOptions(queryArguments(query));
    if (o.mode != app::Options::Mode::Window)
      throw app::UsageError("the page runs the game in its window only");
    return o;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quiver: the page's options '%s' are not used: %s\n", query.c_str(), e.what());
    return app::Options{};
  }
}

/// One pass of the window's loop: its events, then a frame.
void pass() {
  if (!page->session) return;
  inFrame = true;
  const bool going = page->session->step();
  inFrame = false;
  if (going) return;
  // The player quit: a page cannot close itself, so the last picture stays.
  emscripten_cancel_main_loop();
  page->session.reset();
  page->app->world().log().info("the game has ended; reload the page to play again");
}

void frame(void*) {
  platform::web::fitWindowToPage(page->session->window());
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
  if (storeLoaded) setup.wrapSettings = platform::web::savedToBrowserStore;
  try {
    page->app = app::buildApp(setup);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quiver: the game cannot start: %s\n", e.what());
    return;
  }
  if (!storeLoaded)
    page->app->world().log().warning("stored settings are kept for this page only: the browser's store is not available");

  // The page's canvas: WebGL through SDL's GLES2 renderer, as big as the page shows it.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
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
