// Pointer input and the selected UI control.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/world.h"

using namespace engine;

namespace {
// Drives a World one frame at a time with pointer events and checks what Input reports, which
// Button is selected or clicked, and how AudioSource channels end. The push calls only queue
// events; w.frame then turns them into the pressed, released and held state and into UI clicks. So
// each input test pushes first, steps second and asserts last. Clicks are counted in a Clicks
// object owned by the test, through the handler that makeButton installs.
constexpr double kDt = 1.0 / 60.0;

/// What a frame saw of the pointer.
struct Seen {
  bool pressed, released, held;
  Vec2 pointer;
  // Compares member by member, so the pointer has to match exactly; the cases use small whole
  // coordinates, which a float holds without rounding.
  bool operator==(const Seen&) const = default;
  // GoogleTest prints a failed comparison through this operator; without it a mismatch would show
  // up as raw bytes.
  friend std::ostream& operator<<(std::ostream& o, const Seen& s) {
    return o << "pressed " << s.pressed << " released " << s.released << " held " << s.held << " at ("
             << s.pointer.x << ", " << s.pointer.y << ")";
  }
};

struct Clicks {
  int count = 0;
};

// The handler keeps a reference to c, so c must outlive every frame that can click the button.
Button& makeButton(World& w, const char* name, Vec2 at, Clicks& c) {
  Object& o = w.create(name);
  o.setPosition({at.x, at.y, 0});
  Button& b = o.add<Button>();
  b.size = {1, 1};
  b.onClick = [&c] { ++c.count; };
  return b;
}
}  // namespace

TEST(Input, PressAndReleaseInOneFrameSetBoth) {
  World w;
  w.input().pushPress({1, 1});
  w.input().pushRelease({2, 2});
  w.frame(kDt);
  EXPECT_TRUE(w.input().pressed());
  EXPECT_TRUE(w.input().released());
  // The release came last, so the pointer is up when the frame ends, although pressed is also set.
  EXPECT_FALSE(w.input().held());
  EXPECT_EQ(w.input().pointer(), Vec2(2, 2));
  // With no new events, both transition flags must drop: they last one frame.
  w.frame(kDt);
  EXPECT_FALSE(w.input().pressed() || w.input().released());
}

TEST(Input, TransitionsBunchedInOneFrameReachTheFramesInOrder) {
  // What a fast finger gives a slow frame: each press waits for a frame of its own once the frame
  // has a press or a release, and the frame's pointer is where its last transition happened.
  using E = Input::Event;
  struct Case {
    const char* name;
    bool heldBefore;
    std::vector<E> events;  // pushed before one frame
    // One entry per successive frame; entries after the first show what was carried over from the
    // single batch of events.
    std::vector<Seen> frames;
  };
  // In the first case the press and release share frame 0, ending at (2, 2) and not held. The
  // second press waits for frame 1, at (3, 3), and frame 2 shows only the hold.
  const Case cases[] = {
      {"press, release, press", false,
       {{E::Press, {1, 1}}, {E::Release, {2, 2}}, {E::Press, {3, 3}}},
       {{true, true, false, {2, 2}}, {true, false, true, {3, 3}}, {false, false, true, {3, 3}}}},
      {"a double tap", false,
       {{E::Press, {1, 1}}, {E::Release, {1, 1}}, {E::Press, {4, 4}}, {E::Release, {4, 4}}},
       {{true, true, false, {1, 1}}, {true, true, false, {4, 4}}, {false, false, false, {4, 4}}}},
      {"a re-aim right after a shot, the moves between wait with the press", true,
       {{E::Move, {1, 1}}, {E::Release, {2, 2}}, {E::Move, {3, 3}}, {E::Press, {4, 4}}, {E::Move, {5, 5}}},
       {{false, true, false, {2, 2}}, {true, false, true, {5, 5}}, {false, false, true, {5, 5}}}},
      {"a second press with no release between", false,
       {{E::Press, {1, 1}}, {E::Move, {2, 2}}, {E::Press, {3, 3}}},
       {{true, false, true, {1, 1}}, {true, false, true, {3, 3}}}},
      {"one transition and moves: nothing waits", true,
       {{E::Move, {1, 1}}, {E::Release, {2, 2}}, {E::Move, {3, 3}}},
       {{false, true, false, {3, 3}}, {false, false, false, {3, 3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    // The press gets a frame of its own, so only the hold remains when the case begins; otherwise
    // its first frame would report pressed as well.
    if (c.heldBefore) {
      w.input().pushPress({0, 0});
      w.frame(kDt);
    }
    for (const E& e : c.events) {
      if (e.kind == E::Press) w.input().pushPress(e.at);
      else if (e.kind == E::Move) w.input().pushMove(e.at);
      else w.input().pushRelease(e.at);
    }
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      w.frame(kDt);
      const Input& in = w.input();
      // The extra parentheses keep the commas inside the braces from splitting the macro's
      // arguments.
      EXPECT_EQ((Seen{in.pressed(), in.released(), in.held(), in.pointer()}), c.frames[f]) << "frame " << f;
    }
  }
}

TEST(Ui, ADoubleTapWithinOneFrameClicksTwice) {
  World w;
  Clicks c;
  makeButton(w, "BuyLifeButton", {0, 0}, c);
  // All four events are queued before any frame runs. The second press waits for the next frame,
  // so the count goes to 1 and then 2.
  for (int i = 0; i < 2; ++i) {
    w.input().pushPress({0.1f, 0});
    w.input().pushRelease({0.1f, 0});
  }
  w.frame(kDt);
  EXPECT_EQ(c.count, 1);
  w.frame(kDt);
  EXPECT_EQ(c.count, 2);
}

TEST(Ui, APressOnAControlSelectsItAndTheReleaseOverItClicks) {
  World w;
  Clicks c;
  makeButton(w, "PlayButton", {3, -4}, c);
  w.input().pushPress({3.2f, -4.1f});
  w.frame(kDt);
  EXPECT_TRUE(w.ui().anySelected());
  EXPECT_EQ(c.count, 0);  // handlers run on release
  w.input().pushRelease({3.2f, -4.1f});
  w.frame(kDt);
  EXPECT_EQ(c.count, 1);
  EXPECT_TRUE(w.ui().anySelected());  // stays selected until a press elsewhere
  // The press misses the button at (3, -4), which clears the selection and leaves the next release
  // with no pressed control to click.
  w.input().pushPress({0, 0});
  w.frame(kDt);
  EXPECT_FALSE(w.ui().anySelected());
  w.input().pushRelease({3, -4});  // released over the button, but the press was elsewhere
  w.frame(kDt);
  EXPECT_EQ(c.count, 1);
}

TEST(Ui, ReleasingAwayFromTheControlDoesNotClick) {
  World w;
  Clicks c;
  makeButton(w, "ShopButton", {0, 0}, c);
  w.input().pushPress({0, 0});
  w.frame(kDt);
  w.input().pushMove({3, 3});
  w.input().pushRelease({3, 3});
  w.frame(kDt);
  EXPECT_EQ(c.count, 0);
}

TEST(Ui, HiddenOrNonInteractableControlsTakeNoPress) {
  World w;
  Clicks c;
  Button& hidden = makeButton(w, "A", {0, 0}, c);
  hidden.object().setActive(false);
  Button& off = makeButton(w, "B", {2, 0}, c);
  off.interactable = false;
  // Both buttons share one counter, so the single check after the loop covers the hidden and the
  // disabled one.
  for (Vec2 at : {Vec2{0, 0}, Vec2{2, 0}}) {
    w.input().pushPress(at);
    w.input().pushRelease(at);
    w.frame(kDt);
    EXPECT_FALSE(w.ui().anySelected());
  }
  EXPECT_EQ(c.count, 0);
}

TEST(Ui, TheTopmostCanvasTakesThePress) {
  World w;
  Clicks low, high;
  Object& back = w.create("back");
  back.add<Canvas>().sortingOrder = 1;
  Object& front = w.create("front");
  front.add<Canvas>().sortingOrder = 5;
  Button& a = makeButton(w, "low", {0, 0}, low);
  Button& b = makeButton(w, "high", {0, 0}, high);
  b.object().setParent(&front, false);
  a.object().setParent(&back, false);
  // Position and size are made equal, so both buttons cover the press and the one under sorting
  // order 5 must win over the one under 1.
  b.object().setLocalPosition({0, 0, 0});
  a.object().setLocalPosition({0, 0, 0});
  b.size = a.size = {1000, 1000};
  w.input().pushPress({0, 0});
  w.input().pushRelease({0, 0});
  w.frame(kDt);
  EXPECT_EQ(high.count, 1);
  EXPECT_EQ(low.count, 0);
}

TEST(Audio, SilentChannelsFollowTheClipAndStaleIdsStopNothing) {
  World w;
  auto clip = std::make_shared<Clip>();
  clip->samples.assign(4410, 0);  // 0.1 s
  Object& a = w.create("a");
  Object& b = w.create("b");
  AudioSource& sa = a.add<AudioSource>();
  AudioSource& sb = b.add<AudioSource>();
  sa.clip = sb.clip = clip;
  sa.play();
  EXPECT_TRUE(sa.isPlaying());
  // Seven frames last about 0.117 s, past the 0.1 s clip; six would land right on its end.
  for (int i = 0; i < 7; ++i) w.frame(kDt);  // past the clip's end
  EXPECT_FALSE(sa.isPlaying());
  sb.play();  // reuses the finished channel
  sa.stop();  // a stale stop must not end b's sound
  EXPECT_TRUE(sb.isPlaying());
  // Entries carry the name of the object that played, in play order, and stopping a source does
  // not take its entry out.
  EXPECT_EQ(w.audio().takePlayed(), (std::vector<std::string>{"a", "b"}));
}
