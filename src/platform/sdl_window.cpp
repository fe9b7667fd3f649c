// The desktop window loop.
//
// Input: the mouse's left button and the first finger on a touch screen are the one finger.
// Touch screens also send synthesised mouse events (which == SDL_TOUCH_MOUSEID); those are
// dropped so a tap counts once. Pixels map to world coordinates through the same letterbox the
// drawing uses.
//
// Keys: Esc (and a phone's back key) is the game's back key; F11 toggles full screen. The
// window remembers its place and size between launches (see WindowPlace).
//
// Pause: losing focus, minimising or hiding the window sends the app to the background; getting
// it back (shown, not minimised, focused) brings it back, and so does a press on the window when
// only the focus was lost (no window manager gives focus on a click). A prompt the game asked for
// itself (WindowOptions::ownPrompt) takes the focus without sending the app away. While in the background no frames run
// unless the world asks for it (a video that keeps playing); the loop sleeps on the event queue.
// Closing the window (or a quit request) is going to the background for good: unless the app is
// there already, one last frame runs to deliver that pause change before the loop ends, so what
// components do on leaving (scheduling reminders) happens on every way out.
//
// Replays: the frame time is kept on the replay's grid of ticks (the rounding carried over, so
// game time follows real time) and pointer positions on its grid of steps (far below a pixel),
// so a session's recording stays small. Playing a replay, the recording is the input.
#include "platform/sdl_window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "platform/fonts.h"
#include "platform/launch_clock.h"
#include "platform/sdl_painter.h"
#include "platform/window_frame_stats.h"

namespace platform {
namespace {

bool isHeadlessDriver(const char* driver) {
  return !driver || SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0;
}

constexpr double kMaxDt = 0.1;            // a long stall is not replayed as one huge step
constexpr double kFrameWithoutVsync = 1.0 / 60.0;

constexpr Uint32 kFullScreenFlags = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP;

class WindowLoop {
 public:
  WindowLoop(engine::World& world, SDL_Window* window, SDL_Renderer* renderer, WindowPlace place,
             const WindowOptions& options)
      : world_(world), window_(window), renderer_(renderer), options_(options),
        replaying_(static_cast<bool>(options.playFrame)), place_(place) {}

  /// Handles one event; false when the window is to close.
  bool handle(const SDL_Event& e) {
    if (replaying_ && isFingerEvent(e.type)) return true;  // the recording is the finger
    switch (e.type) {
      case SDL_QUIT:
        return false;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            return false;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            if (options_.ownPrompt && options_.ownPrompt()) break;  // the game's own question
            setBackground(true);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            setBackground(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_MAXIMIZED: {
            Uint32 flags = SDL_GetWindowFlags(window_);
            if (!(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))) setBackground(false);
            redraw_ = true;
            break;
          }
          case SDL_WINDOWEVENT_EXPOSED:
            redraw_ = true;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_MOVED:
            notePlace();
            redraw_ = true;
            break;
          default:
            break;
        }
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        setBackground(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        setBackground(false);
        break;
      case SDL_KEYDOWN:
        if (!e.key.repeat && options_.onKey) options_.onKey(SDL_GetKeyName(e.key.keysym.sym));
        handleKey(e.key);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !fingerDown_) {
          comeBackOnPress();
          mouseDown_ = true;
          world_.input().pushPress(toWorld(windowToPixels(e.button.x, e.button.y)));
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && !fingerDown_)
          world_.input().pushMove(toWorld(windowToPixels(e.motion.x, e.motion.y)));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
          mouseDown_ = false;
          world_.input().pushRelease(toWorld(windowToPixels(e.button.x, e.button.y)));
        }
        break;
      case SDL_FINGERDOWN:
        if (!fingerDown_ && !mouseDown_) {
          comeBackOnPress();
          fingerDown_ = true;
          finger_ = e.tfinger.fingerId;
          world_.input().pushPress(toWorld(fingerToPixels(e.tfinger.x, e.tfinger.y)));
        }
        break;
      case SDL_FINGERMOTION:
        if (fingerDown_ && e.tfinger.fingerId == finger_)
          world_.input().pushMove(toWorld(fingerToPixels(e.tfinger.x, e.tfinger.y)));
        break;
      case SDL_FINGERUP:
        if (fingerDown_ && e.tfinger.fingerId == finger_) {
          fingerDown_ = false;
          world_.input().pushRelease(toWorld(fingerToPixels(e.tfinger.x, e.tfinger.y)));
        }
        break;
      default:
        break;
    }
    return true;
  }

  /// Tells the world when the app went to or came back from the background. Called after each
  /// batch of events, so a window that is hidden and shown again at once (as some drivers do
  /// while it opens) causes no pause at all.
  void postPause() {
    if (replaying_ || background_ == posted_) return;  // a replay's pauses are in the recording
    posted_ = background_;
    world_.postPause(posted_);
  }
  /// The window closes: a last frame tells the world the app is leaving, unless it already knows.
  void leave() {
    if (replaying_ || posted_) return;  // a replay's pauses are in the recording
    posted_ = background_ = true;
    world_.postPause(true);
    world_.frame(0.0);
  }
  /// In the background with nothing asking to keep running: no frames.
  bool sleeping() const { return posted_ && world_.paused() && !world_.runInBackground(); }
  bool inBackground() const { return posted_; }
  static bool isFingerEvent(Uint32 type) {
    return type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP || type == SDL_MOUSEMOTION ||
           type == SDL_FINGERDOWN || type == SDL_FINGERUP || type == SDL_FINGERMOTION;
  }
  bool takeRedraw() {
    bool r = redraw_;
    redraw_ = false;
    return r;
  }
  /// Goes full screen (at launch, when asked for or as last time).
  void startFullScreen() { setFullScreen(true); }
  /// The window's place as it is now, for the next launch.
  const WindowPlace& place() {
    notePlace();
    return place_;
  }

 private:
  /// The keys the window answers: kept in one place, apart from the pointer and app events.
  void handleKey(const SDL_KeyboardEvent& k) {
    if (k.repeat) return;  // a held key acts once
    switch (k.keysym.sym) {
      case SDLK_ESCAPE:
      case SDLK_AC_BACK:
        if (!replaying_) world_.input().pushKey(engine::Key::Back);  // a replay's keys are in it
        break;
      case SDLK_F11:
        setFullScreen(!fullScreen_);
        break;
      case SDLK_F9:
        if (options_.saveReplay) options_.saveReplay();
        break;
      default:
        break;
    }
  }

  /// Full screen. With a window manager (the window has a frame) it is asked for full screen
  /// as usual. With none, as on a bare X server, such a request goes unanswered and would leave
  /// SDL with a size the window does not have, so the window itself becomes borderless and as
  /// big as its display (the same at launch, before the frame is known).
  void setFullScreen(bool on) {
    if (on == fullScreen_) return;
    if (on) {
      notePlace();  // the place to come back to
      int top = 0, left = 0, bottom = 0, right = 0;
      const bool framed = SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
                          (top | left | bottom | right) != 0;
      if (framed) {
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
        byManager_ = true;
      } else {
        int display = SDL_GetWindowDisplayIndex(window_);
        SDL_Rect r{};
        if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &r) != 0 || r.w <= 0 || r.h <= 0) return;
        byManager_ = false;
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, r.x, r.y);
        SDL_SetWindowSize(window_, r.w, r.h);
      }
      fullScreen_ = true;
    } else {
      fullScreen_ = false;
      if (byManager_) {
        SDL_SetWindowFullscreen(window_, 0);
      } else {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, place_.width, place_.height);
        // The frame's place: the frame a manager may now add is not known yet.
        SDL_SetWindowPosition(window_, place_.placed ? place_.x : int(SDL_WINDOWPOS_CENTERED),
                              place_.placed ? place_.y : int(SDL_WINDOWPOS_CENTERED));
      }
    }
    place_.fullscreen = on;
    redraw_ = true;
  }

  /// Records the window's place and size while it is not in full screen.
  void notePlace() {
    if (fullScreen_ || (SDL_GetWindowFlags(window_) & (kFullScreenFlags | SDL_WINDOW_MINIMIZED))) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0) return;
    // SDL reports where the window's inside is, but a new window is put with its frame at the
    // place asked for: the frame's place is kept, or the window would creep down by its title
    // bar at every launch.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = 0;
    place_.x = x - left;
    place_.y = y - top;
    place_.width = w;
    place_.height = h;
    place_.placed = true;
  }

  void setBackground(bool b) { background_ = b; }

  /// A press on the window while it is in the background only for want of focus (shown, not
  /// minimised) means the player is back. Without a window manager a click gives no focus, so
  /// the game would stay paused under its veil however often it is clicked.
  void comeBackOnPress() {
    if (!background_ || (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))) return;
    setBackground(false);
    SDL_RaiseWindow(window_);  // and the keys (Esc) come to it too
  }

  engine::Vec2 windowToPixels(int x, int y) const {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    float sx = ww > 0 ? float(pw) / float(ww) : 1.0f, sy = wh > 0 ? float(ph) / float(wh) : 1.0f;
    return {(float(x) + 0.5f) * sx, (float(y) + 0.5f) * sy};
  }
  engine::Vec2 fingerToPixels(float x, float y) const {
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    return {x * float(pw), y * float(ph)};
  }
  engine::Vec2 toWorld(engine::Vec2 pixel) const {
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    engine::Vec2 w = engine::Camera::screenToWorld(pixel, engine::Camera::fit(pw, ph, world_.safeInsets()));
    return {engine::Replay::snapPosition(w.x), engine::Replay::snapPosition(w.y)};
  }

  engine::World& world_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  const WindowOptions& options_;
  bool replaying_;
  WindowPlace place_;
  bool byManager_ = false;  // full screen was asked of the window manager
  bool fullScreen_ = false;
  bool background_ = false;  // where the events say the app is
  bool posted_ = false;      // what the world was last told
  bool redraw_ = false;
  bool mouseDown_ = false;
  bool fingerDown_ = false;
  SDL_FingerID finger_ = 0;
};

std::vector<ScreenRect> screens() {
  std::vector<ScreenRect> out;
  for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
    SDL_Rect r{};
    if (SDL_GetDisplayBounds(i, &r) == 0) out.push_back({r.x, r.y, r.w, r.h});
  }
  return out;
}

constexpr const char* kKeyX = "WindowX";
constexpr const char* kKeyY = "WindowY";
constexpr const char* kKeyWidth = "WindowWidth";
constexpr const char* kKeyHeight = "WindowHeight";
constexpr const char* kKeyFullScreen = "WindowFullScreen";
constexpr int kMinWidth = 160, kMinHeight = 90, kMaxSide = 8192;

}  // namespace

bool isWindowPlaceKey(std::string_view key) {
  for (const char* k : {kKeyX, kKeyY, kKeyWidth, kKeyHeight, kKeyFullScreen})
    if (key == k) return true;
  return false;
}

WindowPlace restorePlace(engine::Settings& settings, const std::vector<ScreenRect>& screens,
                         const WindowPlace& fallback) {
  WindowPlace p = fallback;
  if (!settings.has(kKeyWidth) || !settings.has(kKeyHeight)) return p;
  const int w = settings.getInt(kKeyWidth, 0), h = settings.getInt(kKeyHeight, 0);
  if (w < kMinWidth || w > kMaxSide || h < kMinHeight || h > kMaxSide) return p;  // not a size
  p.width = w;
  p.height = h;
  p.fullscreen = settings.getInt(kKeyFullScreen, 0) == 1;
  p.placed = false;
  if (!settings.has(kKeyX) || !settings.has(kKeyY)) return p;
  const std::int64_t x = settings.getInt(kKeyX, 0), y = settings.getInt(kKeyY, 0);
  // The window's top strip, where it is taken to be dragged, must lie well on a screen: a
  // screen unplugged since, or a place from a damaged store, would leave it out of reach.
  constexpr std::int64_t kStrip = 32, kReach = 100;
  for (const ScreenRect& r : screens) {
    const std::int64_t across = std::min<std::int64_t>(x + w, std::int64_t(r.x) + r.w) - std::max<std::int64_t>(x, r.x);
    const std::int64_t down = std::min<std::int64_t>(y + kStrip, std::int64_t(r.y) + r.h) - std::max<std::int64_t>(y, r.y);
    if (across >= std::min<std::int64_t>(kReach, w) && down >= kStrip / 2) {
      p.x = static_cast<int>(x);
      p.y = static_cast<int>(y);
      p.placed = true;
      break;
    }
  }
  return p;
}

void storePlace(engine::Settings& settings, const WindowPlace& place) {
  auto put = [&](const char* key, int v) {
    if (!settings.has(key) || settings.getInt(key, v + 1) != v) settings.setInt(key, v);
  };
  put(kKeyWidth, place.width);
  put(kKeyHeight, place.height);
  put(kKeyFullScreen, place.fullscreen ? 1 : 0);
  if (place.placed) {
    put(kKeyX, place.x);
    put(kKeyY, place.y);
  }
}

bool displayAvailable(std::string* why) {
  // On X11, starting the video reads the locale's table of compose sequences (thousands of
  // lines, a third of the time to the first frame after the libraries). The game takes no typed
  // text, so it starts with an empty table; the setting is dropped again at once, so that
  // programs started later (the browser) get the player's own.
  const bool composeGiven = std::getenv("XCOMPOSEFILE") != nullptr;
  if (!composeGiven) setenv("XCOMPOSEFILE", "/dev/null", 1);
  const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (!composeGiven) unsetenv("XCOMPOSEFILE");
  if (started != 0) {
    if (why) *why = std::string("no display: ") + SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (isHeadlessDriver(driver)) {
    if (why) *why = std::string("no display: the video driver is \"") + (driver ? driver : "none") +
                    "\", which shows nothing";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // Left initialised: the window opens right after this, and a second start would cost the
  // first frame time.
  return true;
}

/// Everything one run of the window holds: the window and renderer, the painter, the event
/// handling and the frame clock. The loop itself is the caller's: runWindow() steps it as fast
/// as the frames are paced; a host with a loop of its own (the browser) steps it once per
/// display frame.
struct WindowSession::Run {
  Run(engine::World& world, const WindowOptions& options, SDL_Window* window, SDL_Renderer* renderer,
      WindowPlace place, const std::string& fontPath, bool vsync)
      : world(world), options(options), window(window), renderer(renderer), painter(renderer, fontPath),
        loop(world, window, renderer, place, options), stats(options.frameStats), vsync(vsync),
        frequency(static_cast<double>(SDL_GetPerformanceFrequency())) {
    last = clock();
    deadline = last;
    painter.setWholeFirstFrame(true);
  }

  double clock() const {
    return options.clock ? options.clock() : double(SDL_GetPerformanceCounter()) / frequency;
  }

  void drawNow() {
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(renderer, &pw, &ph);
    world.draw(painter, pw, ph);
    painter.finish();
    stats.drawn(painter, pw, ph);
    painter.finish();  // the overlay, if shown
    SDL_RenderPresent(renderer);
    stats.presented();
  }

  /// The next event: waits up to a quarter of a second for one unless the host paces the loop,
  /// which must never be blocked.
  bool waitEvent(SDL_Event& e) {
    return options.hostPaced ? SDL_PollEvent(&e) != 0 : SDL_WaitEventTimeout(&e, 250) != 0;
  }

  /// One pass of the loop: events, then (unless asleep in the background or the replay is over)
  /// one frame updated and drawn, then the pacing wait. False when the loop is to end.
  bool step() {
    SDL_Event e;
    if (options.beforeEvents) options.beforeEvents();
    if (replayOver) {
      // The recording is over: keep its last picture until the window is closed.
      if (waitEvent(e)) running = loop.handle(e);
      while (running && SDL_PollEvent(&e)) running = loop.handle(e);
      if (running && loop.takeRedraw()) drawNow();
      return running;
    }
    if (loop.sleeping()) {
      // In the background: wait for the app to come back; keep the picture fresh on expose.
      if (waitEvent(e)) running = loop.handle(e);
      while (running && SDL_PollEvent(&e)) running = loop.handle(e);
      loop.postPause();
      if (running && loop.sleeping()) {
        if (loop.takeRedraw()) drawNow();
        return true;
      }
      last = clock();  // the time away is not game time
    }
    stats.frameStart();
    while (running && SDL_PollEvent(&e)) running = loop.handle(e);
    if (!running) return false;
    loop.postPause();
    const double now = clock();
    if (options.playFrame) {
      replayOver = !options.playFrame();
      if (replayOver) world.log().info("the replay is over; close the window to quit");
    } else {
      double dt = first ? 0.0 : grid.next(std::min(now - last, kMaxDt));
      if (options.beforeFrame) options.beforeFrame(world);
      world.frame(dt);
      if (options.afterFrame) options.afterFrame();
    }
    last = now;
    first = false;
    stats.updated();
    if (world.quitRequested()) return false;  // the player confirmed quitting
    if (options.drawEvery <= 1 || world.time().frame() % std::uint64_t(options.drawEvery) == 0) drawNow();
    if (world.time().frame() == 1) {
      double ms = msSinceLaunch();
      if (ms >= 0) {
        char line[80];
        std::snprintf(line, sizeof line, "first frame drawn %.0f ms after launch", ms);
        world.log().info(line);
      }
    }
    loop.takeRedraw();
    // Without vsync (or hidden, where presenting may not wait) the loop paces itself, to
    // deadlines one frame apart: frames then last the same to a fraction of a millisecond,
    // which is what keeps a session's recording small. A host's loop is paced by the host.
    if (!options.clock && !options.hostPaced && (!vsync || loop.inBackground())) {
      deadline = std::max(deadline + kFrameWithoutVsync, now);
      double wait = deadline - clock();
      if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    return true;
  }

  void finish() {
    loop.leave();
    if (!options.hostPaced) storePlace(world.settings(), loop.place());  // a page's size is the page's
  }

  engine::World& world;
  const WindowOptions& options;
  SDL_Window* window;
  SDL_Renderer* renderer;
  SdlPainter painter;
  WindowLoop loop;
  WindowFrameStats stats;
  const bool vsync;
  const double frequency;
  double last = 0;
  double deadline = 0;
  engine::Replay::DtGrid grid;
  bool first = true;
  bool running = true;
  bool replayOver = false;
};

std::unique_ptr<WindowSession> WindowSession::open(engine::World& world, const WindowOptions& options) {
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");     // a mouse is not a touch screen
  // The click that gives the window focus is a click too. Without this SDL drops a press that
  // comes within a few milliseconds of the window getting focus (X11), and with it the release:
  // the player's click on a button is lost.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");   // text textures scale smoothly
  // Drawing in software (asked for, or no GPU): the window's pixels then need no GL texture
  // behind them, whose start-up (loading a software GL) would cost the first frame ~100 ms.
  auto plainFramebuffer = [] {
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  };
  // With no GPU device at all (a server, a virtual display), an "accelerated" renderer would only
  // be GL emulated in software, slower to start and to draw than SDL's own software renderer.
  const char* askedDriver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool software = (askedDriver && SDL_strcasecmp(askedDriver, "software") == 0) ||
                        (!askedDriver && access("/dev/dri", F_OK) != 0);
  if (software) plainFramebuffer();
  // Fontconfig loads its caches while the window and renderer are made: the first frame is
  // drawn sooner. A host-paced loop may have no threads to spare: the font is looked up when
  // it is needed.
  std::string fontError;
  std::future<std::string> font =
      std::async(options.hostPaced ? std::launch::deferred : std::launch::async,
                 [&] { return findFont(options.fontPath, &fontError); });
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    world.log().error(std::string("cannot open a window: ") + SDL_GetError());
    return nullptr;
  }
  // Where the window was last time, unless the command line says otherwise.
  WindowPlace asked;
  asked.width = std::max(options.width, kMinWidth);
  asked.height = std::max(options.height, kMinHeight);
  asked.fullscreen = options.fullscreen;
  WindowPlace place = options.hostPaced ? asked : restorePlace(world.settings(), screens(), asked);
  if (options.sizeGiven) {
    place.width = asked.width;
    place.height = asked.height;
  }
  place.fullscreen = place.fullscreen || options.fullscreen;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(),
                                        place.placed ? place.x : int(SDL_WINDOWPOS_CENTERED),
                                        place.placed ? place.y : int(SDL_WINDOWPOS_CENTERED),
                                        place.width, place.height, flags);
  if (!window) {
    world.log().error(std::string("cannot open a window: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window, kMinWidth, kMinHeight);
  SDL_Renderer* renderer =
      software ? nullptr
               : SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (software && !askedDriver) world.log().info("no GPU found; drawing in software");
  if (!renderer && !software) {
    world.log().info(std::string("no accelerated renderer (") + SDL_GetError() + "); drawing in software");
    plainFramebuffer();
  }
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    world.log().error(std::string("cannot draw in the window: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  // SDL's software renderer reports vsync but its present does not wait (on a virtual display
  // the loop ran at hundreds of frames a second): only a GPU renderer's vsync paces the loop.
  const bool vsync =
      (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && (info.flags & SDL_RENDERER_SOFTWARE) == 0;

  std::string fontPath = font.get();
  if (fontPath.empty()) world.log().warning("text is not drawn: " + fontError);
  std::unique_ptr<WindowSession> session(new WindowSession());
  session->run_ = std::make_unique<Run>(world, options, window, renderer, place, fontPath, vsync);
  Run& run = *session->run_;
  if (!fontPath.empty() && !run.painter.fontError().empty())
    world.log().warning("text is not drawn: " + run.painter.fontError());
  if (place.fullscreen) run.loop.startFullScreen();
  return session;
}

WindowSession::WindowSession() = default;

WindowSession::~WindowSession() {
  if (!run_) return;
  if (!finished_) run_->finish();
  SDL_Renderer* renderer = run_->renderer;
  SDL_Window* window = run_->window;
  run_.reset();  // the painter's textures go before their renderer
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool WindowSession::step() {
  if (finished_) return false;
  if (run_->step()) return true;
  finished_ = true;
  run_->finish();
  return false;
}

SDL_Window* WindowSession::window() const { return run_->window; }

int runWindow(engine::World& world, const WindowOptions& options) {
  std::unique_ptr<WindowSession> session = WindowSession::open(world, options);
  if (!session) return 1;
  while (session->step()) {
  }
  return 0;
}

}  // namespace platform
