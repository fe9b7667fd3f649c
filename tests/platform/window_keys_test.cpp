// The window's keys (Esc as the back key, F11 for full screen), quitting from the game, and the
// place and size the window keeps between launches; on SDL's offscreen driver with key events
// pushed into its queue.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/world.h"
#include "platform/sdl_window.h"

using namespace engine;
using platform::ScreenRect;
using platform::WindowPlace;

namespace {

void pushKey(SDL_Keycode key, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.repeat = repeat ? 1 : 0;
  SDL_PushEvent(&e);
}

/// Pushes keys in some frames, records the frames in which the world saw the back key, and asks
/// to quit at frame 8.
class KeyDriver : public Component {
  QV_COMPONENT(KeyDriver)
 public:
  std::vector<std::uint64_t> backSeen;
  std::uint64_t lastFrame = 0;
  bool toggleFullScreen = true;
  void update() override {
    std::uint64_t f = world().time().frame();
    lastFrame = f;
    if (world().input().keyPressed(Key::Back)) backSeen.push_back(f);
    switch (f) {
      case 2: pushKey(SDLK_ESCAPE); break;
      case 4: pushKey(SDLK_ESCAPE, true); break;  // a held key's repeats act no more
      case 5:
        if (toggleFullScreen) pushKey(SDLK_F11);
        break;
      case 8: world().requestQuit(); break;
      default: break;
    }
  }
};

/// Runs the window until the driver quits (or a watchdog closes it) and returns the driver.
KeyDriver& runOnce(World& w, const platform::WindowOptions& options, bool toggle) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  KeyDriver& d = w.create("KeyDriver").add<KeyDriver>();
  d.toggleFullScreen = toggle;
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!done) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  EXPECT_EQ(platform::runWindow(w, options), 0);
  done = true;
  watchdog.join();
  return d;
}

}  // namespace

TEST(WindowKeys, EscIsTheBackKeyOncePerPressAndTheGameCanQuit) {
  World w;
  w.log().setEcho(false);
  KeyDriver& d = runOnce(w, {}, true);
  EXPECT_EQ(d.backSeen, std::vector<std::uint64_t>{3});
  // The frame that asked to quit was the last of play; one more carries the trip to the
  // background that leaving is, so the reminders are scheduled.
  EXPECT_EQ(d.lastFrame, 9u);
  // F11 went to full screen, and the window keeps that for the next launch, with the size it
  // had before.
  EXPECT_EQ(w.settings().getInt("WindowFullScreen", -1), 1);
  EXPECT_EQ(w.settings().getInt("WindowWidth", -1), 1280);
  EXPECT_EQ(w.settings().getInt("WindowHeight", -1), 720);
}

TEST(WindowKeys, TheWindowOpensAsBigAsLastTimeUnlessASizeIsGiven) {
  struct Case {
    bool sizeGiven;
    int expectW, expectH;
  } cases[] = {{false, 900, 500}, {true, 640, 360}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sizeGiven ? "size given" : "no size given");
    World w;
    w.log().setEcho(false);
    w.settings().setInt("WindowWidth", 900);
    w.settings().setInt("WindowHeight", 500);
    w.settings().setInt("WindowFullScreen", 0);
    platform::WindowOptions o;
    o.width = 640;
    o.height = 360;
    o.sizeGiven = c.sizeGiven;
    runOnce(w, o, false);
    EXPECT_EQ(w.settings().getInt("WindowWidth", -1), c.expectW);
    EXPECT_EQ(w.settings().getInt("WindowHeight", -1), c.expectH);
    EXPECT_EQ(w.settings().getInt("WindowFullScreen", -1), 0);
  }
}

TEST(WindowPlace, AStoredPlaceIsUsedOnlyWhereTheWindowCanBeReached) {
  const std::vector<ScreenRect> screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  WindowPlace fallback;
  fallback.width = 1280;
  fallback.height = 720;
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, int>> stored;
    bool placed;
    int width;
  } cases[] = {
      {"nothing stored", {}, false, 1280},
      {"on the first screen", {{"WindowX", 100}, {"WindowY", 80}, {"WindowWidth", 900}, {"WindowHeight", 500}}, true, 900},
      {"on the second screen", {{"WindowX", 2000}, {"WindowY", 100}, {"WindowWidth", 900}, {"WindowHeight", 500}}, true, 900},
      {"partly off the left edge", {{"WindowX", -700}, {"WindowY", 10}, {"WindowWidth", 900}, {"WindowHeight", 500}}, true, 900},
      {"off every screen", {{"WindowX", 5000}, {"WindowY", 5000}, {"WindowWidth", 900}, {"WindowHeight", 500}}, false, 900},
      {"title bar above the screens", {{"WindowX", 100}, {"WindowY", -400}, {"WindowWidth", 900}, {"WindowHeight", 500}}, false, 900},
      {"at the end of the numbers", {{"WindowX", INT_MAX}, {"WindowY", INT_MAX}, {"WindowWidth", 900}, {"WindowHeight", 500}}, false, 900},
      {"no size", {{"WindowX", 100}, {"WindowY", 80}}, false, 1280},
      {"a size of nothing", {{"WindowX", 100}, {"WindowY", 80}, {"WindowWidth", 0}, {"WindowHeight", 500}}, false, 1280},
      {"a damaged size", {{"WindowX", 100}, {"WindowY", 80}, {"WindowWidth", -900}, {"WindowHeight", 100000}}, false, 1280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySettings s;
    for (const auto& [key, value] : c.stored) s.setInt(key, value);
    WindowPlace p = platform::restorePlace(s, screens, fallback);
    EXPECT_EQ(p.placed, c.placed);
    EXPECT_EQ(p.width, c.width);
    if (c.placed) {
      EXPECT_EQ(p.x, s.getInt("WindowX", 0));
      EXPECT_EQ(p.y, s.getInt("WindowY", 0));
    }
  }
  // What is stored is what comes back.
  MemorySettings s;
  WindowPlace p{300, 200, 1000, 600, true, true};
  platform::storePlace(s, p);
  WindowPlace back = platform::restorePlace(s, screens, fallback);
  EXPECT_EQ(back.x, 300);
  EXPECT_EQ(back.y, 200);
  EXPECT_EQ(back.width, 1000);
  EXPECT_EQ(back.height, 600);
  EXPECT_TRUE(back.placed);
  EXPECT_TRUE(back.fullscreen);
}
