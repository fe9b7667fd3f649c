// The runtime's life cycle: frame order, start timing, deferred removal, handles, find by name,
// scene loads and survivors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world.h"

using namespace engine;

namespace {

// Checks when the runtime calls component hooks, by letting small probe components write to
// journals that the tests compare with an exact expected order. Work is split between the moment
// of a call and the frame that follows: creation hooks and onShown run inside the call, while
// start and update, removals and scene loads wait for frame(). The frame number in a journal entry
// is therefore part of what is being tested, and adding or dropping a step changes the expected
// strings. Transform and random-number checks at the end need no journal.
constexpr double kDt = 1.0 / 60.0;

/// Records its hooks into a shared journal.
class Probe : public Component {
  QV_COMPONENT(Probe)
 public:
  // The journal is borrowed, not owned, and has to outlive the component because onRemove writes
  // to it too.
  Probe(std::vector<std::string>* log, std::string tag) : log_(log), tag_(std::move(tag)) {}
  void onCreate() override { log_->push_back(tag_ + ":create"); }
  void start() override { log_->push_back(tag_ + ":start@" + std::to_string(world().time().frame())); }
  void update() override { log_->push_back(tag_ + ":update@" + std::to_string(world().time().frame())); }
  void onRemove() override { log_->push_back(tag_ + ":remove"); }

 private:
  std::vector<std::string>* log_;
  std::string tag_;
};

/// Spawns a copy in its first update, writing a value into it "just before" its start.
class Spawner : public Component {
  QV_COMPONENT(Spawner)
 public:
  int handedOver = 0;
  std::vector<int>* seen = nullptr;
  void update() override;
};

class Receiver : public Component {
  QV_COMPONENT(Receiver)
 public:
  int value = -1;
  std::vector<int>* seen = nullptr;
  void start() override { seen->push_back(value); }
};

// Defined down here because it needs the complete Receiver type.
void Spawner::update() {
  Object& copy = world().spawn("Copy", {1, 2, 0}, 30);
  // Written after spawn() has returned, yet still in time: the copy's start() runs in the next
  // frame and records this value, not the initial -1.
  copy.get<Receiver>()->value = handedOver;
  copy.get<Receiver>()->seen = seen;
  // Without this the spawner would make another copy in the second frame as well.
  setEnabled(false);
}

}  // namespace

TEST(Lifecycle, CreateRunsAtBuildStartNextFrameThenUpdates) {
  std::vector<std::string> log;
  World w;
  w.addTemplate({"Thing", [&](Object& root) {
                   root.add<Probe>(&log, "root");
                   Object& child = root.world().create("child", &root);
                   child.add<Probe>(&log, "child");
                   // Creation hooks wait for the whole tree.
                   EXPECT_TRUE(log.empty());
                 }});
  w.frame(kDt);  // frame 1: nothing yet
  w.spawn("Thing", {0, 0, 0});
  EXPECT_EQ(log, (std::vector<std::string>{"root:create", "child:create"}));
  log.clear();
  w.frame(kDt);  // frame 2: starts, then updates
  // Both starts come before the first update, so an update can rely on the other components of its
  // tree having started.
  EXPECT_EQ(log, (std::vector<std::string>{"root:start@2", "child:start@2", "root:update@2",
                                           "child:update@2"}));
}

TEST(Lifecycle, HiddenObjectsStartInTheFirstFrameTheyAreLive) {
  std::vector<std::string> log;
  World w;
  Object& o = w.create("hidden");
  o.setActive(false);
  o.add<Probe>(&log, "p");
  // Drops whatever the creation hook wrote, so that the journal shows only what the frames add.
  log.clear();
  w.frame(kDt);
  w.frame(kDt);
  EXPECT_TRUE(log.empty());
  o.setActive(true);
  w.frame(kDt);
  // The two hidden frames count for the clock but not for the object, which is why its start
  // carries frame 3.
  EXPECT_EQ(log, (std::vector<std::string>{"p:start@3", "p:update@3"}));
}

TEST(Lifecycle, CopiesSpawnedInOneFrameStartAfterEverySpawnerRan) {
  std::vector<int> seen;
  World w;
  w.addTemplate({"Copy", [](Object& root) { root.add<Receiver>(); }});
  for (int i = 0; i < 3; ++i) {
    auto& s = w.create("spawner").add<Spawner>();
    s.handedOver = 10 + i;
    s.seen = &seen;
  }
  w.frame(kDt);  // spawners start and update: three copies, values written after spawning
  EXPECT_TRUE(seen.empty());
  w.frame(kDt);
  // The values 10 + i come back in spawn order, so copies start in the order they were made.
  EXPECT_EQ(seen, (std::vector<int>{10, 11, 12}));
  Object* copy = w.find("Copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->position().x, 1);
  EXPECT_FLOAT_EQ(copy->angle(), 30);
}

TEST(Lifecycle, RemovalIsDeferredToTheEndOfTheFrameAndHandlesThenReportGone) {
  // Declared before the world and so destroyed after it, which keeps the probe's pointer valid to
  // the end.
  std::vector<std::string> log;
  World w;
  Object& parent = w.create("parent");
  Object& child = w.create("child", &parent);
  child.add<Probe>(&log, "child");
  ObjectRef pr = parent.ref(), cr = child.ref();
  const std::uint64_t childId = child.id();
  w.frame(kDt);
  parent.remove();
  EXPECT_TRUE(pr && cr);           // still there during the frame
  EXPECT_TRUE(child.removing());   // the subtree is marked
  // Lookup by name does not skip an object that is only marked for removal; code that must not
  // touch it has to ask removing().
  EXPECT_EQ(w.find("child"), &child);
  w.frame(kDt);
  EXPECT_FALSE(pr);
  EXPECT_FALSE(cr);
  EXPECT_EQ(w.find("child"), nullptr);
  EXPECT_EQ(log.back(), "child:remove");
  // A new object never reuses an id, even when it reuses the slot.
  Object& again = w.create("parent");
  // The old handle stays empty although the new object has the same name, so a handle follows one
  // object and not a name or a slot.
  EXPECT_GT(again.id(), childId);
  EXPECT_FALSE(pr);
}

TEST(Lifecycle, FindReturnsTheFirstLiveObjectWithExactlyThatName) {
  World w;
  Object& a = w.create("Manage");
  Object& b = w.create("Manage");
  w.create("Manage2");
  EXPECT_EQ(w.find("Manage"), &a);
  a.setActive(false);
  // Activity is checked at lookup time: with the first match hidden, the second of the same name
  // is returned.
  EXPECT_EQ(w.find("Manage"), &b);
  Object& holder = w.create("holder");
  b.setParent(&holder);
  holder.setActive(false);  // an inactive ancestor hides it too
  EXPECT_EQ(w.find("Manage"), nullptr);
  EXPECT_EQ(w.find("Manag"), nullptr);
}

TEST(Lifecycle, SceneLoadKeepsSurvivorsAndTheirChildren) {
  std::vector<std::string> log;
  World w;
  w.addScene({"A", [&](World& world) {
                Object& keep = world.create("Manage");
                // The flag is set on the parent only; the audio child is kept because it hangs
                // below it.
                keep.setSurviveLoads(true);
                world.create("HeadShot-Audio", &keep);
                world.create("level-a").add<Probe>(&log, "a");
              }});
  w.addScene({"B", [&](World& world) { world.create("level-b"); }});
  w.loadScene("A");
  w.frame(kDt);
  EXPECT_EQ(w.sceneName(), "A");
  w.loadScene("B");
  w.frame(kDt);  // carried out at the end of this frame
  EXPECT_EQ(w.sceneName(), "B");
  EXPECT_NE(w.find("Manage"), nullptr);
  EXPECT_NE(w.find("HeadShot-Audio"), nullptr);
  EXPECT_EQ(w.find("level-a"), nullptr);
  EXPECT_NE(w.find("level-b"), nullptr);
  // Objects dropped by a load still get their removal hook.
  EXPECT_NE(std::find(log.begin(), log.end(), "a:remove"), log.end());
  // Unknown scenes are refused with a log line.
  w.loadScene("Nope");
  w.frame(kDt);
  EXPECT_EQ(w.sceneName(), "B");
}

TEST(Transform, ReparentingKeepsTheWorldPose) {
  World w;
  Object& platform = w.create("platform");
  platform.setPosition({2, 1, 0});
  platform.setAngle(90);
  platform.setLocalScale({0.5f, 0.5f, 1});
  Object& arrow = w.create("arrow");
  arrow.setPosition({3, 1, 0});
  arrow.setAngle(10);
  // To keep the pose, the local values must change: the offset (1, 0) turned by -90 degrees and
  // divided by 0.5 gives a local position of (0, -2), with a local angle of -80 and a local scale
  // of 2.
  arrow.setParent(&platform);
  EXPECT_NEAR(arrow.position().x, 3, 1e-5);
  EXPECT_NEAR(arrow.position().y, 1, 1e-5);
  EXPECT_NEAR(arrow.angle(), 10, 1e-4);
  EXPECT_NEAR(arrow.lossyScale().x, 1, 1e-5);
  // The stuck arrow moves with what it stuck in.
  platform.setPosition({2, 3, 0});
  // The platform rose by 2 and did not turn, so only the arrow's y changes, from 1 to 3.
  EXPECT_NEAR(arrow.position().x, 3, 1e-5);
  EXPECT_NEAR(arrow.position().y, 3, 1e-5);
  EXPECT_NEAR(arrow.right().x, std::cos(10 * kDegToRad), 1e-5);
}

TEST(Random, RangesAndDeterminism) {
  Random a(42), b(42);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 20000; ++i) {
    int n = a.intRange(2, 5);  // 2, 3 or 4
    ASSERT_GE(n, 2);
    ASSERT_LE(n, 4);
    sawLow |= n == 2;
    sawHigh |= n == 4;
    float r = a.realRange(-2, 2);
    ASSERT_GE(r, -2);
    ASSERT_LE(r, 2);
    // The results are not needed; the same calls keep b in step with a, so that their next()
    // values can be compared after the loop.
    b.intRange(2, 5);
    b.realRange(-2, 2);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(a.next(), b.next());
  // Equal bounds give the bound itself, although the upper one is otherwise left out.
  EXPECT_EQ(a.intRange(3, 3), 3);
  EXPECT_EQ(Random(1).next(), Random(1).next());
  EXPECT_NE(Random(1).next(), Random(2).next());
}

namespace {

// Writes on onShown alone, so creation and start leave no trace in the journal.
class ShownProbe : public Component {
  QV_COMPONENT(ShownProbe)
 public:
  explicit ShownProbe(std::vector<std::string>* log) : log_(log) {}
  void onShown() override { log_->push_back(object().name() + ":shown"); }

 private:
  std::vector<std::string>* log_;
};

TEST(LifeCycle, OnShownRunsAtOnceWhenAHiddenObjectComesLiveAndOnlyThen) {
  World w;
  std::vector<std::string> log;
  Object& parent = w.create("parent");
  Object& child = w.create("child", &parent);
  parent.add<ShownProbe>(&log);
  child.add<ShownProbe>(&log);
  w.frame(kDt);
  EXPECT_TRUE(log.empty()) << "built live: nothing to report";
  parent.setActive(false);
  child.setActive(false);
  parent.setActive(true);
  // Switching the parent on does not override the child's own flag, so the child is not reported
  // yet.
  EXPECT_EQ(log, (std::vector<std::string>{"parent:shown"}));  // the child is still hidden
  child.setActive(true);
  parent.setActive(true);  // already shown: no second call
  EXPECT_EQ(log, (std::vector<std::string>{"parent:shown", "child:shown"}));
  log.clear();
  parent.setActive(false);
  parent.setActive(true);
  // Here one call brings both live, and the child is reported before its parent.
  EXPECT_EQ(log, (std::vector<std::string>{"child:shown", "parent:shown"}));
}

}  // namespace

namespace {

/// Writes its name into a shared journal each update; a sleeper goes to sleep after each one,
/// until its parent's scale changes; a toggler switches another component in its update.
class Step : public Component {
  QV_COMPONENT(Step)
 public:
  Step(std::string* out, char name, bool sleeper) : out_(out), name_(name), sleeper_(sleeper) {}
  Component* toggles = nullptr;
  bool toggleTo = true;
  Object* shows = nullptr;
  bool showTo = true;
  Object* rescales = nullptr;
  void update() override {
    *out_ += name_;
    if (toggles) toggles->setEnabled(toggleTo), toggles = nullptr;
    if (shows) shows->setActive(showTo), shows = nullptr;
    if (rescales) rescales->setLocalScale({2, 2, 1}), rescales = nullptr;
    if (sleeper_) sleepUntilParentScaleChanges();
  }

 private:
  std::string* out_;
  char name_;
  bool sleeper_;
};

}  // namespace

TEST(Lifecycle, DisabledStepsComeBackAtTheirPlaceEvenWithinTheFrame) {
  std::string out;
  World w;
  auto& a = w.create("a").add<Step>(&out, 'a', false);
  auto& b = w.create("b").add<Step>(&out, 'b', false);
  auto& c = w.create("c").add<Step>(&out, 'c', false);
  w.frame(kDt);
  EXPECT_EQ(out, "abc");  // started and stepped in the first frame
  out.clear();
  b.setEnabled(false);
  w.frame(kDt);
  w.frame(kDt);
  EXPECT_EQ(out, "acac");
  out.clear();
  // Enabled by one that steps before it: it steps in the same frame, in its place.
  a.toggles = &b;
  w.frame(kDt);
  EXPECT_EQ(out, "abc");
  out.clear();
  // Disabled and enabled again by one that steps after it: it missed this frame's turn only.
  c.toggles = &b;
  c.toggleTo = false;
  w.frame(kDt);
  c.toggles = &b;
  c.toggleTo = true;
  w.frame(kDt);
  w.frame(kDt);
  EXPECT_EQ(out, "abc" "ac" "abc");
}

TEST(Lifecycle, StepsOfHiddenObjectsComeBackAtTheirPlaceWhenShownEvenWithinTheFrame) {
  std::string out;
  World w;
  auto& a = w.create("a").add<Step>(&out, 'a', false);
  Object& holder = w.create("holder");
  Object& b = w.create("b", &holder);
  b.add<Step>(&out, 'b', false);
  auto& c = w.create("c").add<Step>(&out, 'c', false);
  w.frame(kDt);
  out.clear();
  holder.setActive(false);  // hides b with its parent
  w.frame(kDt);
  w.frame(kDt);
  EXPECT_EQ(out, "acac");
  out.clear();
  // Shown by one that steps before it: it steps in the same frame, in its place.
  a.shows = &holder;
  w.frame(kDt);
  EXPECT_EQ(out, "abc");
  out.clear();
  // Hidden and shown again by one that steps after it: it missed this frame's turn only.
  c.shows = &b;
  c.showTo = false;
  w.frame(kDt);
  c.shows = &b;
  c.showTo = true;
  w.frame(kDt);
  w.frame(kDt);
  EXPECT_EQ(out, "abc" "ac" "abc");
  out.clear();
  // Disabled while hidden, it stays out when shown, and comes back when enabled.
  Step& bStep = *b.get<Step>();
  b.setActive(false);
  w.frame(kDt);
  bStep.setEnabled(false);
  b.setActive(true);
  w.frame(kDt);
  bStep.setEnabled(true);
  w.frame(kDt);
  EXPECT_EQ(out, "ac" "ac" "abc");
}

namespace {

/// Writes its name into a shared journal when it starts, and may enable another component then.
class Starter : public Component {
  QV_COMPONENT(Starter)
 public:
  Starter(std::string* out, char name) : out_(out), name_(name) {}
  Component* enables = nullptr;
  void start() override {
    *out_ += name_;
    if (enables) enables->setEnabled(true);
  }

 private:
  std::string* out_;
  char name_;
};

}  // namespace

TEST(Lifecycle, ComponentsDisabledBeforeTheyStartedStartAtTheirPlaceOnceEnabled) {
  std::string out;
  World w;
  auto& a = w.create("a").add<Starter>(&out, 'a');
  auto& b = w.create("b").add<Starter>(&out, 'b');
  w.create("c").add<Starter>(&out, 'c');
  auto& d = w.create("d").add<Starter>(&out, 'd');
  w.create("e").add<Starter>(&out, 'e');
  a.setEnabled(false);
  b.setEnabled(false);
  d.setEnabled(false);
  w.frame(kDt);
  w.frame(kDt);
  EXPECT_EQ(out, "ce");
  out.clear();
  // Enabled by one that starts before it: it starts in the same frame, in its place.
  a.enables = &b;
  a.setEnabled(true);
  w.frame(kDt);
  EXPECT_EQ(out, "ab");
  out.clear();
  // Enabled by one that starts after its place: it starts in the next frame.
  w.create("f").add<Starter>(&out, 'f').enables = &d;
  w.frame(kDt);
  EXPECT_EQ(out, "f");
  w.frame(kDt);
  EXPECT_EQ(out, "fd");
}

TEST(Lifecycle, ComponentsHiddenBeforeTheyStartedStartAtTheirPlaceOnceShown) {
  std::string out;
  World w;
  auto& a = w.create("a").add<Starter>(&out, 'a');
  Object& b = w.create("b");
  b.add<Starter>(&out, 'b');
  Object& c = w.create("c");
  c.add<Starter>(&out, 'c');
  w.create("d").add<Starter>(&out, 'd');
  a.setEnabled(false);
  b.setActive(false);
  c.setActive(false);
  w.frame(kDt);
  w.frame(kDt);
  EXPECT_EQ(out, "d");
  out.clear();
  // Shown by one that starts before it: it starts in the same frame, in its place; shown after
  // its place has passed: in the next frame.
  Object& shower = w.create("e");
  struct Shows : Component {
    QV_COMPONENT(Shows)
   public:
    Object* what = nullptr;
    void start() override { what->setActive(true); }
  };
  shower.add<Shows>().what = &c;
  b.setActive(true);
  a.setEnabled(true);
  w.frame(kDt);
  EXPECT_EQ(out, "ab");
  w.frame(kDt);
  EXPECT_EQ(out, "abc");
}

TEST(Lifecycle, ASleeperWakesOnlyWhenItsParentsWorldScaleMayHaveChanged) {
  std::string out;
  World w;
  Object& platform = w.create("platform");
  Object& holder = w.create("holder", &platform);
  Object& stuck = w.create("stuck", &holder);
  auto& first = w.create("first").add<Step>(&out, '1', false);
  stuck.add<Step>(&out, 's', true);
  auto& last = w.create("last").add<Step>(&out, '2', false);
  w.frame(kDt);
  EXPECT_EQ(out, "1s2");  // the sleeper steps once and sleeps
  out.clear();
  w.frame(kDt);
  // Moves, turns and its own scale do not wake it.
  holder.setPosition({1, 1, 0});
  holder.setAngle(30);
  stuck.setLocalScale({3, 3, 1});
  platform.setLocalScale({1, 1, 1});  // no change
  w.frame(kDt);
  EXPECT_EQ(out, "1212");
  out.clear();
  // A grandparent rescaled outside the steps: it steps in the next frame, then sleeps again.
  platform.setLocalScale({0.5f, 0.5f, 1});
  w.frame(kDt);
  w.frame(kDt);
  EXPECT_EQ(out, "1s212");
  out.clear();
  // Rescaled by a step before its turn: it steps in its turn; after its turn: at the end of the
  // frame's steps, still in this frame.
  first.rescales = &holder;
  w.frame(kDt);
  EXPECT_EQ(out, "1s2");
  out.clear();
  last.rescales = &platform;
  w.frame(kDt);
  w.frame(kDt);
  EXPECT_EQ(out, "12s" "12");
  out.clear();
  // Re-parented (itself or an ancestor): awake again.
  holder.setParent(nullptr);
  w.frame(kDt);
  stuck.setParent(&platform);
  w.frame(kDt);
  w.frame(kDt);
  EXPECT_EQ(out, "1s2" "1s2" "12");
  out.clear();
  // Removed while asleep: nothing is left to wake.
  stuck.remove();
  w.frame(kDt);
  platform.setLocalScale({4, 4, 1});
  w.frame(kDt);
  EXPECT_EQ(out, "1212");
}

namespace {

/// Writes its name into a shared journal each update; the one named 'w' waits for a wake from
/// its start and after each step. A waker wakes another component in its update.
class Waiter : public Component {
  QV_COMPONENT(Waiter)
 public:
  Waiter(std::string* out, char name) : out_(out), name_(name) {}
  Component* wakes = nullptr;
  void start() override {
    if (name_ == 'w') sleepUntilWoken();
  }
  void update() override {
    *out_ += name_;
    if (wakes) static_cast<Waiter*>(wakes)->wake(), wakes = nullptr;
    if (name_ == 'w') sleepUntilWoken();
  }
  using Component::wake;

 private:
  std::string* out_;
  char name_;
};

}  // namespace

TEST(Lifecycle, AWaiterStepsOnlyWhenWokenAtItsPlace) {
  std::string out;
  World w;
  Object& parent = w.create("parent");
  auto& first = w.create("first").add<Waiter>(&out, '1');
  auto& waiter = w.create("waiter", &parent).add<Waiter>(&out, 'w');
  auto& last = w.create("last").add<Waiter>(&out, '2');
  w.frame(kDt);
  w.frame(kDt);
  EXPECT_EQ(out, "1212");  // asleep from its start
  out.clear();
  // Woken outside the steps: one step in the next frame. Rescaling or re-parenting wakes it not.
  waiter.wake();
  w.frame(kDt);
  parent.setLocalScale({2, 2, 1});
  waiter.object().setParent(nullptr);
  w.frame(kDt);
  EXPECT_EQ(out, "1w2" "12");
  out.clear();
  // Woken by a step before its turn: in this frame; after its turn: in the next.
  first.wakes = &waiter;
  w.frame(kDt);
  last.wakes = &waiter;
  w.frame(kDt);
  w.frame(kDt);
  EXPECT_EQ(out, "1w2" "12" "1w2");
  out.clear();
  // Woken while disabled: back when enabled, not before.
  waiter.setEnabled(false);
  waiter.wake();
  w.frame(kDt);
  waiter.setEnabled(true);
  w.frame(kDt);
  EXPECT_EQ(out, "12" "1w2");
  out.clear();
  // Enabled again while waiting: it keeps waiting.
  waiter.setEnabled(false);
  w.frame(kDt);
  waiter.setEnabled(true);
  w.frame(kDt);
  EXPECT_EQ(out, "1212");
}

namespace {

/// A spawned copy's state as its template leaves it, changed during its life, and a routine
/// that counts frames while the copy exists.
class Counted : public Component {
  QV_COMPONENT(Counted)
 public:
  int value = 7;
  int* ticks = nullptr;
  void start() override { startRoutine(tick()); }
  Routine tick() {
    for (;;) {
      ++*ticks;
      co_await nextFrame();
    }
  }
};

}  // namespace

// Copies come and go again and again (arrows, effects): the memory of removed ones serves the
// next, but nothing of an earlier copy may show through in a later one.
TEST(Lifecycle, ACopySpawnedAfterOneWasRemovedIsNewInEveryWay) {
  World w;
  int ticks = 0;
  w.addTemplate({"Shot", [&](Object& root) {
                   root.add<Counted>().ticks = &ticks;
                   w.create("Tip", &root);
                 }});
  std::vector<std::uint64_t> ids;
  for (int round = 0; round < 3; ++round) {
    Object& shot = w.spawn("Shot", {0, 0, 0});
    Counted* c = shot.get<Counted>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->value, 7);  // as the template builds it, not as the last copy left it
    EXPECT_EQ(shot.children().size(), 1u);
    EXPECT_EQ(shot.components().size(), 1u);
    for (std::uint64_t id : ids) EXPECT_GT(shot.id(), id);
    ids.push_back(shot.id());
    c->value = 100 + round;
    ObjectRef ref = shot.ref();
    ObjectRef tip = shot.findChild("Tip");
    Ref<Counted> cref = c;
    w.frame(kDt);  // start
    w.frame(kDt);  // the routine's first run
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(w.find("Shot"), &shot);
    shot.remove();
    w.frame(kDt);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(tip);
    EXPECT_FALSE(cref);
    EXPECT_EQ(w.find("Shot"), nullptr);
    EXPECT_EQ(w.find("Tip"), nullptr);
    ticks = 0;
    w.frame(kDt);
    EXPECT_EQ(ticks, 0);  // the removed copy's routine went with it
  }
}

namespace {

/// Logs its removal, and then removes other objects or moves one under a removed object.
class RemovalHook : public Component {
  QV_COMPONENT(RemovalHook)
 public:
  RemovalHook(std::string* out, char name) : out_(out), name_(name) {}
  std::vector<Object*> removes;
  Object* moves = nullptr;
  Object* under = nullptr;
  void onRemove() override {
    *out_ += name_;
    for (Object* o : removes) o->remove();
    if (moves) moves->setParent(under);
  }

 private:
  std::string* out_;
  char name_;
};

}  // namespace

TEST(Lifecycle, RemovalHooksRunInCreationOrderAndWhatTheyRemoveGoesInTheSameFrame) {
  std::string out;
  World w;
  std::vector<Object*> o;
  for (char n : std::string("abcdef")) {
    o.push_back(&w.create(std::string(1, n)));
    o.back()->add<RemovalHook>(&out, n);
  }
  // c's hook removes a (made before it: its hook runs after this pass) and e (made after it: in
  // this pass, in its place); e's hook moves f under b, which is going: f goes with it.
  o[2]->get<RemovalHook>()->removes = {o[0], o[4]};
  o[4]->get<RemovalHook>()->moves = o[5];
  o[4]->get<RemovalHook>()->under = o[1];
  w.frame(kDt);
  o[2]->remove();
  o[1]->remove();
  w.frame(kDt);
  EXPECT_EQ(out, "bcea" "f");
  EXPECT_EQ(w.objects().size(), 1u);
  EXPECT_EQ(w.find("d"), o[3]);
  // What is created after the removals is found and stepped as usual.
  Object& g = w.create("g");
  w.frame(kDt);
  EXPECT_EQ(w.find("g"), &g);
  g.remove();
  o[3]->remove();
  w.frame(kDt);
  EXPECT_EQ(out, "bceaf" "d");
  EXPECT_TRUE(w.objects().empty());
}

TEST(Lifecycle, AnAnimatorRestartsItsStateTimeOnlyWhenItsStateChanges) {
  World w;
  Object& o = w.create("archer");
  auto& anim = o.add<Animator>();
  anim.states = {{"Idle", "Enemy", 0, 1}, {"Aim", "Enemy", 1, 0.5f}, {"Aim", "Enemy", 2, 0.5f}};
  AnimatorParameter pose("Enemy");
  const Ref<Animator> ref(&anim);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) w.frame(kDt);
  };
  frames(3);
  EXPECT_EQ(anim.current().name, "Idle");  // no parameter yet: 0
  EXPECT_TRUE(anim.parameters().empty());  // a parameter appears with its first set
  EXPECT_FLOAT_EQ(anim.stateTime(), 3 * float(kDt));
  pose.set(ref, 0);  // the same state
  frames(1);
  EXPECT_EQ(anim.parameters().at("Enemy"), 0);
  EXPECT_FLOAT_EQ(anim.stateTime(), 4 * float(kDt));
  pose.set(ref, 1);
  frames(2);
  EXPECT_EQ(anim.current().name, "Aim");
  EXPECT_FLOAT_EQ(anim.stateTime(), 2 * float(kDt));
  pose.set(ref, 2);  // another state of the same name: the time runs on
  anim.setInteger("Enemy", 2);
  frames(1);
  EXPECT_FLOAT_EQ(anim.stateTime(), 3 * float(kDt));
  anim.setInteger("Enemy", 0);  // set by name, the kept place sees it
  pose.set(ref, 0);
  frames(1);
  EXPECT_EQ(anim.current().name, "Idle");
  EXPECT_FLOAT_EQ(anim.stateTime(), float(kDt));
  // The animator's object goes: the parameter sets nothing, and then finds a new animator.
  o.remove();
  frames(1);
  pose.set(ref, 1);
  Object& again = w.create("archer");
  auto& other = again.add<Animator>();
  pose.set(Ref<Animator>(&other), 1);
  EXPECT_EQ(other.getInteger("Enemy"), 1);
}
