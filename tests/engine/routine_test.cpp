// Delayed routines: first run, waits, overshoot, time scale, and lifetime with their object.
#include <gtest/gtest.h>

#include <vector>

#include "engine/world.h"

using namespace engine;

namespace {

constexpr double kDt = 1.0 / 60.0;

class Timed : public Component {
  QV_COMPONENT(Timed)
 public:
  std::vector<std::uint64_t> marks;  // frames at which the routine passed each step
  Routine twoWaits(double s) {
    marks.push_back(world().time().frame());
    co_await seconds(s);
    marks.push_back(world().time().frame());
    co_await seconds(s);
    marks.push_back(world().time().frame());
  }
  Routine frames() {
    co_await nextFrame();
    marks.push_back(world().time().frame());
    co_await nextFrame();
    marks.push_back(world().time().frame());
  }
  Routine gate(const bool* flag) {
    co_await until([flag] { return *flag; });
    marks.push_back(world().time().frame());
  }
};

Timed& make(World& w, const char* name = "t") { return w.create(name).add<Timed>(); }

}  // namespace

TEST(Routine, StartsNextFrameAndWaitsGameSeconds) {
  World w;
  Timed& t = make(w);
  w.frame(kDt);                     // frame 1 (time 1/60)
  t.startRoutine(t.twoWaits(0.5));  // started in frame 1
  for (int i = 0; i < 70; ++i) w.frame(kDt);
  // First runs in frame 2; 0.5 s after frame 1 is frame 31; again 30 frames later.
  EXPECT_EQ(t.marks, (std::vector<std::uint64_t>{2, 31, 61}));
}

TEST(Routine, WaitsKeepTheirOvershoot) {
  World w;
  Timed& t = make(w);
  w.frame(0.15);                    // time 0.15
  t.startRoutine(t.twoWaits(0.2));  // deadlines 0.35 and 0.55 on the routine's clock
  for (int i = 0; i < 4; ++i) w.frame(0.15);  // times 0.30 0.45 0.60 0.75
  // 0.35 is passed at 0.45 (frame 3); 0.55 at 0.60 (frame 4), not 0.45 + 0.2 = 0.65.
  EXPECT_EQ(t.marks, (std::vector<std::uint64_t>{2, 3, 4}));
}

TEST(Routine, TimeScaleZeroFreezesWaitsButNotFrames) {
  World w;
  Timed& a = make(w, "a");
  Timed& b = make(w, "b");
  w.frame(kDt);
  a.startRoutine(a.twoWaits(0.1));
  b.startRoutine(b.frames());
  w.time().setTimeScale(0);
  for (int i = 0; i < 100; ++i) w.frame(kDt);
  EXPECT_EQ(a.marks, (std::vector<std::uint64_t>{2}));  // ran its first step, then froze
  EXPECT_EQ(b.marks, (std::vector<std::uint64_t>{3, 4}));
  EXPECT_FLOAT_EQ(w.time().dt(), 0);
  w.time().setTimeScale(1);
  for (int i = 0; i < 13; ++i) w.frame(kDt);
  EXPECT_EQ(a.marks.size(), 3u);
}

TEST(Routine, UntilResumesInTheFirstFrameItsConditionHolds) {
  World w;
  Timed& t = make(w);
  bool open = false;
  t.startRoutine(t.gate(&open));
  for (int i = 0; i < 5; ++i) w.frame(kDt);
  EXPECT_TRUE(t.marks.empty());
  open = true;
  w.frame(kDt);
  EXPECT_EQ(t.marks, (std::vector<std::uint64_t>{6}));
}

TEST(Routine, EndsWithItsObjectAndOutlivesSceneLoadsOnASurvivor) {
  World w;
  w.addScene({"Play", [](World& world) { world.create("level"); }});
  Timed& gone = make(w, "gone");
  Timed& kept = make(w, "kept");
  kept.object().setSurviveLoads(true);
  w.frame(kDt);
  gone.startRoutine(gone.twoWaits(0.5));
  kept.startRoutine(kept.twoWaits(0.5));
  w.frame(kDt);
  EXPECT_EQ(w.scheduler().size(), 2u);
  w.loadScene("Play");
  w.frame(kDt);  // the load removes "gone"; its routine frame is destroyed with it
  EXPECT_EQ(w.scheduler().size(), 1u);
  EXPECT_EQ(w.find("gone"), nullptr);
  for (int i = 0; i < 80; ++i) w.frame(kDt);
  EXPECT_EQ(kept.marks.size(), 3u);
  EXPECT_EQ(w.scheduler().size(), 0u);
}

namespace {
/// A routine that writes outside its owner, so the test can read it after the owner is gone.
Routine recordNextFrame(World* w, std::vector<std::uint64_t>* out) {
  out->push_back(w->time().frame());
  co_await nextFrame();
  out->push_back(w->time().frame());
}
}  // namespace

TEST(Routine, ARemovedObjectsRoutineDoesNotRunInItsLastFrame) {
  World w;
  std::vector<std::uint64_t> marks;
  Timed& t = make(w);
  w.frame(kDt);
  t.startRoutine(recordNextFrame(&w, &marks));  // started in frame 1
  w.frame(kDt);  // frame 2: first step, then waits for frame 3
  t.object().remove();
  w.frame(kDt);  // frame 3: the owner is removing, so the routine does not resume; it ends
  EXPECT_EQ(marks, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(w.scheduler().size(), 0u);
}
