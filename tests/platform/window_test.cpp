// The window loop, run on SDL's offscreen driver with events pushed into its queue: mouse and
// touch as one finger, synthesised mouse events dropped, pause while in the background, close.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/world.h"
#include "platform/sdl_window.h"

using namespace engine;

namespace {

double realNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void pushMouse(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.which = which;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void pushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  SDL_PushEvent(&e);
}

void pushWindow(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  SDL_PushEvent(&e);
}

/// Drives the loop from inside the world: pushes events in some frames, records what the world
/// saw in the next ones.
class Driver : public Component {
  QV_COMPONENT(Driver)
 public:
  struct Seen {
    std::uint64_t frame;
    bool pressed, released;
    Vec2 pointer;
  };
  std::vector<Seen> seen;
  struct Pause {
    bool paused;
    std::uint64_t frame;
    double real, game;
  };
  std::vector<Pause> pauses;
  std::thread helper;

  void update() override {
    const Input& in = world().input();
    std::uint64_t f = world().time().frame();
    seen.push_back({f, in.pressed(), in.released(), in.pointer()});
    switch (f) {
      case 2: pushMouse(SDL_MOUSEBUTTONDOWN, 640, 360); break;
      case 3:  // what a touch screen synthesises: must not count a second time
        pushMouse(SDL_MOUSEBUTTONUP, 0, 0, SDL_TOUCH_MOUSEID);
        pushMouse(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_TOUCH_MOUSEID);
        break;
      case 4: pushMouse(SDL_MOUSEBUTTONUP, 740, 360); break;
      case 6: pushFinger(SDL_FINGERDOWN, 1, 0.75f, 0.25f); break;
      case 7:
        pushFinger(SDL_FINGERMOTION, 1, 0.5f, 0.5f);
        pushFinger(SDL_FINGERDOWN, 2, 0.1f, 0.1f);  // a second finger is not the finger
        break;
      case 8: pushFinger(SDL_FINGERUP, 1, 0.5f, 0.5f); break;
      case 10: pushWindow(SDL_WINDOWEVENT_FOCUS_LOST); break;
      case 14: {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        break;
      }
      default: break;
    }
  }
  void onPause(bool paused) override {
    pauses.push_back({paused, world().time().frame(), realNow(), world().time().now()});
    if (paused) {
      // Comes back from the background after a while, as the player would.
      if (helper.joinable()) helper.join();
      helper = std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
      });
    }
  }
  const Seen* at(std::uint64_t frame) const {
    for (const Seen& s : seen)
      if (s.frame == frame) return &s;
    return nullptr;
  }
};

}  // namespace

TEST(Window, OffscreenAndDummyDriversAreNoDisplay) {
  for (const char* driver : {"offscreen", "dummy"}) {
    setenv("SDL_VIDEODRIVER", driver, 1);
    std::string why;
    EXPECT_FALSE(platform::displayAvailable(&why));
    EXPECT_NE(why.find(driver), std::string::npos) << why;
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

TEST(Window, OneFingerPauseAndCloseThroughTheLoop) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  World w;
  w.log().setEcho(false);
  Driver& d = w.create("Driver").add<Driver>();
  // Should the loop ever hang, close the window after a while so the test fails instead.
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  platform::WindowOptions options;
  int status = platform::runWindow(w, options);
  done = true;
  watchdog.join();
  if (d.helper.joinable()) d.helper.join();
  EXPECT_EQ(status, 0);

  // Closing ends the loop after one last frame, which tells the world the app is leaving.
  ASSERT_FALSE(d.seen.empty());
  EXPECT_EQ(d.seen.back().frame, 15u);

  auto expectAt = [&](std::uint64_t frame, bool pressed, bool released, Vec2 where) {
    const Driver::Seen* s = d.at(frame);
    ASSERT_NE(s, nullptr) << "frame " << frame;
    EXPECT_EQ(s->pressed, pressed) << "frame " << frame;
    EXPECT_EQ(s->released, released) << "frame " << frame;
    EXPECT_NEAR(s->pointer.x, where.x, 0.02) << "frame " << frame;
    EXPECT_NEAR(s->pointer.y, where.y, 0.02) << "frame " << frame;
  };
  expectAt(3, true, false, {0, 0});                  // the window's centre is the world's
  expectAt(4, false, false, {0, 0});                 // synthesised mouse events are dropped
  expectAt(5, false, true, {100.0f / 72, 0});        // 100 pixels right
  expectAt(7, true, false, {320.0f / 72, 2.5f});     // a touch at (0.75, 0.25) of the window
  expectAt(8, false, false, {0, 0});                 // it moved; the second finger is ignored
  expectAt(9, false, true, {0, 0});
  int presses = 0;
  for (const auto& s : d.seen) presses += s.pressed;
  EXPECT_EQ(presses, 2);

  // Focus lost: the pause hook runs in the next frame, then no frames run until it comes back,
  // and the time away is not game time.
  ASSERT_EQ(d.pauses.size(), 3u);
  EXPECT_TRUE(d.pauses[0].paused);
  EXPECT_EQ(d.pauses[0].frame, 11u);
  EXPECT_FALSE(d.pauses[1].paused);
  EXPECT_EQ(d.pauses[1].frame, 12u);
  EXPECT_GE(d.pauses[1].real - d.pauses[0].real, 0.25);
  EXPECT_LT(d.pauses[1].game - d.pauses[0].game, 0.1);
  EXPECT_TRUE(d.pauses[2].paused);
  EXPECT_EQ(d.pauses[2].frame, 15u);
}

namespace {

/// Sends the app to the background, then closes the window while it is there.
class CloseInBackground : public Component {
  QV_COMPONENT(CloseInBackground)
 public:
  std::vector<std::uint64_t> frames;
  std::vector<std::pair<bool, std::uint64_t>> pauses;
  std::thread helper;
  void update() override {
    frames.push_back(world().time().frame());
    if (world().time().frame() == 3) pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  }
  void onPause(bool paused) override {
    pauses.push_back({paused, world().time().frame()});
    if (paused && !helper.joinable())
      helper = std::thread([] {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      });
  }
};

}  // namespace

TEST(Window, ClosingFromTheBackgroundTellsTheWorldNothingMore) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  World w;
  w.log().setEcho(false);
  CloseInBackground& d = w.create("Driver").add<CloseInBackground>();
  EXPECT_EQ(platform::runWindow(w, platform::WindowOptions{}), 0);
  if (d.helper.joinable()) d.helper.join();
  // The pause reached the world in frame 4; the close, while asleep in the background, ran no
  // further frame and no second pause.
  ASSERT_EQ(d.pauses.size(), 1u);
  EXPECT_EQ(d.pauses[0], std::make_pair(true, std::uint64_t{4}));
  ASSERT_FALSE(d.frames.empty());
  EXPECT_EQ(d.frames.back(), 4u);
}

namespace {
/// Loses the focus, then presses and releases on the window from another thread while the loop
/// sleeps in the background (no window manager gives the focus back on a click).
class PressInBackground : public Component {
  QV_COMPONENT(PressInBackground)
 public:
  std::vector<std::pair<bool, std::uint64_t>> pauses;
  std::vector<std::uint64_t> pressed, released;
  std::thread helper;
  void update() override {
    const std::uint64_t f = world().time().frame();
    if (world().input().pressed()) pressed.push_back(f);
    if (world().input().released()) released.push_back(f);
    if (f == 3) pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    if (f == 5 + 60) {  // well after the release
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  }
  void onPause(bool paused) override {
    pauses.push_back({paused, world().time().frame()});
    if (paused && !helper.joinable())
      helper = std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pushMouse(SDL_MOUSEBUTTONDOWN, 640, 360);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pushMouse(SDL_MOUSEBUTTONUP, 640, 360);
      });
  }
};
}  // namespace

TEST(Window, APressOnTheWindowBringsItBackFromALostFocusAndIsTaken) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  World w;
  w.log().setEcho(false);
  PressInBackground& d = w.create("Driver").add<PressInBackground>();
  EXPECT_EQ(platform::runWindow(w, platform::WindowOptions{}), 0);
  if (d.helper.joinable()) d.helper.join();
  // Paused in frame 4; the press woke the loop, came back in frame 5 and was seen there.
  ASSERT_GE(d.pauses.size(), 2u);
  EXPECT_EQ(d.pauses[0], std::make_pair(true, std::uint64_t{4}));
  EXPECT_EQ(d.pauses[1], std::make_pair(false, std::uint64_t{5}));
  ASSERT_EQ(d.pressed.size(), 1u);
  EXPECT_EQ(d.pressed[0], 5u);
  ASSERT_EQ(d.released.size(), 1u);
  EXPECT_GE(d.released[0], 5u);
}

namespace {
/// Turns the overlay on with F3, then ends the run with SIGTERM, as a bench driver does.
class StatsDriver : public Component {
  QV_COMPONENT(StatsDriver)
 public:
  int before = 0;  // runs of the window's before-frame hook seen by the update
  std::vector<int> hookRuns;
  void update() override {
    hookRuns.push_back(before);
    std::uint64_t f = world().time().frame();
    if (f == 2) {
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      key.key.keysym.sym = SDLK_F3;
      SDL_PushEvent(&key);
    }
    if (f == 8) std::raise(SIGTERM);
  }
};
}  // namespace

TEST(Window, FrameStatsArePrintedWhenSigtermClosesTheWindow) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  World w;
  w.log().setEcho(false);
  StatsDriver& d = w.create("Driver").add<StatsDriver>();
  platform::WindowOptions options;
  options.frameStats = true;
  options.beforeFrame = [&](World&) { ++d.before; };
  testing::internal::CaptureStderr();
  int status = platform::runWindow(w, options);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  // Eight frames of play, the one that raised the signal too, then the frame that carries the
  // trip to the background that closing is (no hook runs before that one, and it is not timed).
  ASSERT_EQ(d.hookRuns.size(), 9u);
  for (std::size_t i = 0; i < 8; ++i)
    EXPECT_EQ(d.hookRuns[i], int(i) + 1) << "the hook runs once before each update";
  EXPECT_EQ(d.hookRuns[8], 8);
  EXPECT_EQ(w.time().frame(), 9u);
  const std::string line = "frame-stats: frames=8 frame p50=";
  EXPECT_NE(err.find(line), std::string::npos) << err;
}

namespace {
/// Counts the frames that ran, and the pauses the world was told of.
class FrameCounter : public Component {
  QV_COMPONENT(FrameCounter)
 public:
  int frames = 0;
  std::vector<bool> pauses;
  void update() override { ++frames; }
  void onPause(bool paused) override { pauses.push_back(paused); }
};
}  // namespace

TEST(Window, AHostPacedSessionRunsOneFrameAStepAndLeavesThePlaceAlone) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  World w;
  w.log().setEcho(false);
  w.settings().setInt("WindowWidth", 900);  // a desktop's place, which a page does not take
  w.settings().setInt("WindowHeight", 500);
  FrameCounter& c = w.create("Counter").add<FrameCounter>();
  platform::WindowOptions o;
  o.width = 320;
  o.height = 180;
  o.hostPaced = true;
  {
    std::unique_ptr<platform::WindowSession> s = platform::WindowSession::open(w, o);
    ASSERT_TRUE(s);
    int width = 0, height = 0;
    SDL_GetWindowSize(s->window(), &width, &height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 180);
    EXPECT_TRUE(s->step());
    EXPECT_TRUE(s->step());
    EXPECT_EQ(c.frames, 2);
    // In the background: the frame that tells the world, then steps that run nothing (and
    // return, rather than wait for the app to come back).
    pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(s->step());
    const int atPause = c.frames;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(s->step());
    EXPECT_EQ(c.frames, atPause);
    pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(s->step());
    EXPECT_EQ(c.frames, atPause + 1);
    EXPECT_EQ(c.pauses, (std::vector<bool>{true, false}));
    // Closed: the run is over, and later steps do nothing.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(s->step());
    const int atClose = c.frames;
    EXPECT_FALSE(s->step());
    EXPECT_EQ(c.frames, atClose);
  }
  EXPECT_EQ(c.pauses, (std::vector<bool>{true, false, true}));  // leaving is a pause, as on the desktop
  EXPECT_EQ(w.settings().getInt("WindowWidth", 0), 900);
  EXPECT_EQ(w.settings().getInt("WindowHeight", 0), 500);
}
