// The desktop window loop.
//
// Input: the mouse's left button and the first finger on a touch screen are the one finger.
// Touch screens also send synthesised mouse events (which == SDL_TOUCH_MOUSEID); those are
// dropped so a tap counts once. Pixels map to world coordinates through the same letterbox the
// drawing uses.
//
// Pause: losing focus, minimising or hiding the window sends the app to the background; getting
// it back (shown, not minimised, focused) brings it back. While in the background no frames run
// unless the world asks for it (a video that keeps playing); the loop sleeps on the event queue.
#include "platform/sdl_window.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>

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

class WindowLoop {
 public:
  WindowLoop(engine::World& world, SDL_Window* window, SDL_Renderer* renderer)
      : world_(world), window_(window), renderer_(renderer) {}

  /// Handles one event; false when the window is to close.
  bool handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        return false;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            return false;
          case SDL_WINDOWEVENT_FOCUS_LOST:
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
          case SDL_WINDOWEVENT_SIZE_CHANGED:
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
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !fingerDown_) {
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
    if (background_ == posted_) return;
    posted_ = background_;
    world_.postPause(posted_);
  }
  /// In the background with nothing asking to keep running: no frames.
  bool sleeping() const { return posted_ && world_.paused() && !world_.runInBackground(); }
  bool inBackground() const { return posted_; }
  bool takeRedraw() {
    bool r = redraw_;
    redraw_ = false;
    return r;
  }

 private:
  void setBackground(bool b) { background_ = b; }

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
    return engine::Camera::screenToWorld(pixel, engine::Camera::fit(pw, ph));
  }

  engine::World& world_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  bool background_ = false;  // where the events say the app is
  bool posted_ = false;      // what the world was last told
  bool redraw_ = false;
  bool mouseDown_ = false;
  bool fingerDown_ = false;
  SDL_FingerID finger_ = 0;
};

}  // namespace

bool displayAvailable(std::string* why) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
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

int runWindow(engine::World& world, const WindowOptions& options) {
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");     // a mouse is not a touch screen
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
  // drawn sooner.
  std::string fontError;
  std::future<std::string> font =
      std::async(std::launch::async, [&] { return findFont(options.fontPath, &fontError); });
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    world.log().error(std::string("cannot open a window: ") + SDL_GetError());
    return 1;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int w = std::max(options.width, 160), h = std::max(options.height, 90);
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window) {
    world.log().error(std::string("cannot open a window: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return 1;
  }
  SDL_SetWindowMinimumSize(window, 160, 90);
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
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  const bool vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;

  std::string fontPath = font.get();
  if (fontPath.empty()) world.log().warning("text is not drawn: " + fontError);
  {
    SdlPainter painter(renderer, fontPath);
    if (!fontPath.empty() && !painter.fontError().empty())
      world.log().warning("text is not drawn: " + painter.fontError());
    WindowLoop loop(world, window, renderer);
    WindowFrameStats stats(options.frameStats);
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    bool first = true;
    bool running = true;
    auto drawNow = [&]() {
      int pw = 0, ph = 0;
      SDL_GetRendererOutputSize(renderer, &pw, &ph);
      world.draw(painter, pw, ph);
      stats.drawn(painter, pw, ph);
      SDL_RenderPresent(renderer);
      stats.presented();
    };
    while (running) {
      SDL_Event e;
      if (loop.sleeping()) {
        // In the background: wait for the app to come back; keep the picture fresh on expose.
        if (SDL_WaitEventTimeout(&e, 250)) running = loop.handle(e);
        while (running && SDL_PollEvent(&e)) running = loop.handle(e);
        loop.postPause();
        if (running && loop.sleeping()) {
          if (loop.takeRedraw()) drawNow();
          continue;
        }
        last = SDL_GetPerformanceCounter();  // the time away is not game time
      }
      stats.frameStart();
      while (running && SDL_PollEvent(&e)) running = loop.handle(e);
      if (!running) break;
      loop.postPause();
      Uint64 now = SDL_GetPerformanceCounter();
      double dt = first ? 0.0 : std::min(double(now - last) / frequency, kMaxDt);
      last = now;
      first = false;
      if (options.beforeFrame) options.beforeFrame(world);
      world.frame(dt);
      stats.updated();
      drawNow();
      if (world.time().frame() == 1) {
        double ms = msSinceLaunch();
        if (ms >= 0) {
          char line[80];
          std::snprintf(line, sizeof line, "first frame drawn %.0f ms after launch", ms);
          world.log().info(line);
        }
      }
      loop.takeRedraw();
      // Without vsync (or hidden, where presenting may not wait) the loop paces itself.
      if (!vsync || loop.inBackground()) {
        double spent = double(SDL_GetPerformanceCounter() - now) / frequency;
        if (spent < kFrameWithoutVsync) SDL_Delay(static_cast<Uint32>((kFrameWithoutVsync - spent) * 1000.0));
      }
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  return 0;
}

}  // namespace platform
