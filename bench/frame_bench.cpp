// The cost of one headless frame of a running level beside a raw Box2D step of the very same
// bodies.
//
//   Frame/N          a frame of level 1 of "Play" with N player arrows ("Arrow" copies) in flight
//   Raw/N            b2World::Step alone, on a copy of that frame's Box2D world made with Box2D
//                    directly: the same bodies, shapes, filters and velocities
//   FrameStuck/N     300 arrows in flight and N (300, 3000) stuck in an object, stuck by the
//                    arrow's own hit (kinematic, collider off, under the object, hasHit);
//                    compare with Frame/300
//   RawStuck/N       Box2D alone with the same bodies as FrameStuck/N
//   FrameBusy        the busiest wave: 16 archers, 50 enemy arrows, 300 player arrows, 20 balloons
//   RawBusy          Box2D alone with the same bodies as FrameBusy
//   Step/300, StepBusy   Physics::step() alone in those worlds (sync, step, write-back,
//                    dispatch; no game code runs): what the physics layer itself adds to Box2D
//
// Frame/Raw is what the runtime and the game add on top of the physics engine. Everything that
// flies is far from the level (nothing hits anything), and is launched again from where it
// started every 1.5 s, in the frame and in the raw copy alike, so the arcs stay those of real
// shots (a body falling for minutes would reach Box2D's speed cap and measure something else).
// In the frame the arrows also turn along their flight, as the game's arrows do.
//
// Counters: bodies in the Box2D world; allocs/frame, heap allocations (malloc, calloc, realloc,
// operator new among them) per timed iteration (steady state should be 0). At the end the
// ratios are printed.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unistd.h>
#include <vector>

#include "engine/physics_impl.h"
#include "engine/world.h"
#include "game/manage.h"
#include "player/arrow.h"
#include "player/destroy_this.h"
#include "scenes/content.h"

// --- counting heap allocations ---------------------------------------------------------------

// Counted at malloc, so that what C libraries (Box2D, SDL, the C++ runtime's operator new)
// take from the heap counts as well: the program's malloc, calloc and realloc stand in for the C
// library's and hand over to it.
namespace {
std::atomic<long long> gAllocations{0};
}

extern "C" {
void* __libc_malloc(std::size_t) noexcept;
void* __libc_calloc(std::size_t, std::size_t) noexcept;
void* __libc_realloc(void*, std::size_t) noexcept;
void* malloc(std::size_t n) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
}

using namespace engine;

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kRelaunchFrames = 90;

/// Something in flight, and where and how it was launched.
struct Flyer {
  Object* object;
  Vec2 at;
  float angle;
  Vec2 velocity;
};

struct Level {
  std::unique_ptr<World> world;
  ::Manage* manage = nullptr;
  std::vector<Flyer> flyers;

  /// Keeps the level going: the player does not die during a measurement.
  void keepPlaying() {
    if (manage) manage->Life = 100;
  }
  void relaunch() {
    for (Flyer& f : flyers) {
      f.object->setPosition({f.at.x, f.at.y, f.object->position().z});
      f.object->setAngle(f.angle);
      if (auto* b = f.object->get<Body>()) {
        b->setVelocity(f.velocity);
        b->setAngularVelocity(0);
      }
    }
  }
};

/// A World in a running level 1 of "Play", reached as a player would: splash, menu, play.
Level level() {
  Level l;
  l.world = std::make_unique<World>();
  World& w = *l.world;
  w.log().setEcho(false);
  content::registerContent(w);
  w.loadScene(content::kFirstScene);
  for (int i = 0; i < 4 * 60; ++i) w.frame(kDt);
  if (Object* play = w.find("PlayButton")) {
    Vec2 at = play->position().xy();
    w.input().pushPress(at);
    w.frame(kDt);
    w.input().pushRelease(at);
    w.frame(kDt);
  }
  l.manage = findComponent<::Manage>(w, "Manage");
  for (int i = 0; i < 30; ++i) {
    l.keepPlaying();
    w.frame(kDt);
  }
  return l;
}

/// Spawns `n` copies of a template in a grid far from the level; they live until the end (no
/// timed removal) and fly with `velocity`.
std::vector<Object*> spawn(Level& l, const char* name, int n, Vec2 origin, Vec2 velocity,
                           bool flying = true) {
  World& w = *l.world;
  std::vector<Object*> out;
  const float angle = std::atan2(velocity.y, velocity.x) * kRadToDeg;
  for (int i = 0; i < n; ++i) {
    Vec2 at{origin.x + static_cast<float>(i % 20) * 1.5f, origin.y + static_cast<float>(i / 20) * 1.5f};
    Object& o = w.spawn(name, {at.x, at.y, 0}, angle);
    if (auto* d = o.get<DestroyThis>()) d->setEnabled(false);
    out.push_back(&o);
    if (flying) l.flyers.push_back({&o, at, angle, velocity});
  }
  l.keepPlaying();
  w.frame(kDt);  // their starts run (an arrow takes its launch from the game's state)
  for (Object* o : out)
    if (auto* b = o->get<Body>()) b->setVelocity(velocity);
  return out;
}

/// Arrows stuck as a hit sticks them: the arrow's own collision hook runs against `into` (an
/// untagged object: no blood, no sound), so they are kinematic, collider and trail off, under
/// what they hit, and know they have hit.
void stick(Level& l, const std::vector<Object*>& arrows, Object& into) {
  for (Object* a : arrows)
    if (auto* arrow = a->get<Arrow>()) arrow->onCollision(into);
  l.keepPlaying();
  l.world->frame(kDt);
}

Level plainLevel(int arrows) {
  Level l = level();
  spawn(l, "Arrow", arrows, {200, 0}, {20, 6});
  return l;
}

Level stuckLevel(int stuckArrows) {
  Level l = level();
  spawn(l, "Arrow", 300, {200, 0}, {20, 6});
  auto stuck = spawn(l, "Arrow", stuckArrows, {-200, 0}, {0, 0}, false);
  stick(l, stuck, l.world->create("target"));
  return l;
}

Level busyLevel() {
  Level l = level();
  World& w = *l.world;
  // The archers stand at the sixteen target positions, as a full wave does.
  for (int i = 1; i <= 16; ++i) {
    Object* t = w.find("Targer-position-" + std::to_string(i));
    Vec3 at = t ? t->position() : Vec3{static_cast<float>(i % 4), static_cast<float>(i / 4), 0};
    w.spawn("Enemy-" + std::to_string(1 + (i - 1) / 4), at);
  }
  spawn(l, "EnemyArrow", 50, {-200, 50}, {-15, 5});
  spawn(l, "Arrow", 300, {200, 0}, {20, 6});
  spawn(l, "Balloon-1", 20, {100, -50}, {0, 0});
  for (int i = 0; i < 60; ++i) {  // platforms grow in
    l.keepPlaying();
    w.frame(kDt);
  }
  l.relaunch();
  return l;
}

// --- the raw copy ----------------------------------------------------------------------------

/// A copy of a Box2D world built with Box2D directly, and a way to launch its flyers again.
struct RawCopy {
  std::unique_ptr<b2World> world;
  struct Launch {
    b2Body* body;
    b2Vec2 at;
    float angle;
    b2Vec2 velocity;
  };
  std::vector<Launch> launches;

  void relaunch() {
    for (Launch& l : launches) {
      l.body->SetTransform(l.at, l.angle);
      l.body->SetLinearVelocity(l.velocity);
      l.body->SetAngularVelocity(0);
      l.body->SetAwake(true);
    }
  }
};

RawCopy copyOf(Level& l) {
  b2World& src = l.world->physics().impl().b2;
  RawCopy raw;
  raw.world = std::make_unique<b2World>(src.GetGravity());
  std::unordered_map<std::uintptr_t, b2Body*> byNode;
  for (b2Body* b = src.GetBodyList(); b; b = b->GetNext()) {
    b2BodyDef d;
    d.type = b->GetType();
    d.position = b->GetPosition();
    d.angle = b->GetAngle();
    d.linearVelocity = b->GetLinearVelocity();
    d.angularVelocity = b->GetAngularVelocity();
    d.linearDamping = b->GetLinearDamping();
    d.angularDamping = b->GetAngularDamping();
    d.allowSleep = b->IsSleepingAllowed();
    d.awake = b->IsAwake();
    d.fixedRotation = b->IsFixedRotation();
    d.bullet = b->IsBullet();
    d.enabled = b->IsEnabled();
    d.gravityScale = b->GetGravityScale();
    b2Body* copy = raw.world->CreateBody(&d);
    byNode[b->GetUserData().pointer] = copy;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      b2FixtureDef fd;
      fd.shape = f->GetShape();
      fd.friction = f->GetFriction();
      fd.restitution = f->GetRestitution();
      fd.restitutionThreshold = f->GetRestitutionThreshold();
      fd.density = f->GetDensity();
      fd.isSensor = f->IsSensor();
      fd.filter = f->GetFilterData();
      copy->CreateFixture(&fd);
    }
  }
  for (const Flyer& f : l.flyers) {
    Body* body = f.object->get<Body>();
    if (!body || !body->impl()->node) continue;
    auto it = byNode.find(reinterpret_cast<std::uintptr_t>(body->impl()->node));
    if (it == byNode.end()) continue;
    raw.launches.push_back({it->second, {f.at.x, f.at.y}, f.angle * kDegToRad,
                            {f.velocity.x, f.velocity.y}});
  }
  return raw;
}

// --- benchmarks ------------------------------------------------------------------------------

// One timed iteration each, kept out of line so that an instruction count can be taken of
// them alone: valgrind --tool=callgrind --toggle-collect='*oneFrame*' (or '*oneRawStep*'), then
// the inclusive count over the calls (see README, Measuring).
__attribute__((noinline)) void oneFrame(Level& l, int& frame) {
  l.keepPlaying();
  l.world->frame(kDt);
  if (++frame % kRelaunchFrames == 0) l.relaunch();
}

__attribute__((noinline)) void oneRawStep(RawCopy& raw, int& frame) {
  raw.world->Step(static_cast<float>(kDt), 8, 3);
  if (++frame % kRelaunchFrames == 0) raw.relaunch();
}

void runFrames(benchmark::State& state, Level& l) {
  // The first launch is taken up by the bodies (teleported there) in an untimed frame, as the
  // raw copy's is applied outside its timed steps.
  l.relaunch();
  l.keepPlaying();
  l.world->frame(kDt);
  int frame = 0;
  const long long before = gAllocations.load();
  for (auto _ : state) oneFrame(l, frame);
  state.counters["bodies"] = l.world->physics().bodyCount();
  state.counters["allocs/frame"] =
      static_cast<double>(gAllocations.load() - before) / static_cast<double>(state.iterations());
}

void runRaw(benchmark::State& state, Level& l) {
  RawCopy raw = copyOf(l);
  l.world.reset();  // only the copy runs
  raw.relaunch();
  int frame = 0;
  for (auto _ : state) oneRawStep(raw, frame);
  state.counters["bodies"] = raw.world->GetBodyCount();
}

void runSteps(benchmark::State& state, Level& l) {
  l.relaunch();
  int frame = 0;
  for (auto _ : state) {
    l.world->physics().step();
    if (++frame % kRelaunchFrames == 0) l.relaunch();
  }
  state.counters["bodies"] = l.world->physics().bodyCount();
}

/// QUIVER_BENCH_ITERATIONS=N runs every benchmark for exactly N timed iterations in one round,
/// so that instruction counts of a frame and of a raw step cover the same number of frames (and
/// of relaunches) on both sides.
void fixedIterations(benchmark::internal::Benchmark* b) {
  if (const char* n = std::getenv("QUIVER_BENCH_ITERATIONS"); n && std::atoll(n) > 0) b->Iterations(std::atoll(n));
}

void Frame(benchmark::State& state) {
  Level l = plainLevel(static_cast<int>(state.range(0)));
  runFrames(state, l);
}
BENCHMARK(Frame)->Apply(fixedIterations)->Arg(0)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void Raw(benchmark::State& state) {
  Level l = plainLevel(static_cast<int>(state.range(0)));
  runRaw(state, l);
}
BENCHMARK(Raw)->Apply(fixedIterations)->Arg(0)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void Step(benchmark::State& state) {
  Level l = plainLevel(static_cast<int>(state.range(0)));
  runSteps(state, l);
}
BENCHMARK(Step)->Apply(fixedIterations)->Arg(300)->Unit(benchmark::kMicrosecond);

void FrameStuck(benchmark::State& state) {
  Level l = stuckLevel(static_cast<int>(state.range(0)));
  runFrames(state, l);
}
BENCHMARK(FrameStuck)->Apply(fixedIterations)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

void RawStuck(benchmark::State& state) {
  Level l = stuckLevel(static_cast<int>(state.range(0)));
  runRaw(state, l);
}
BENCHMARK(RawStuck)->Apply(fixedIterations)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

void FrameBusy(benchmark::State& state) {
  Level l = busyLevel();
  runFrames(state, l);
}
BENCHMARK(FrameBusy)->Apply(fixedIterations)->Unit(benchmark::kMicrosecond);

void RawBusy(benchmark::State& state) {
  Level l = busyLevel();
  runRaw(state, l);
}
BENCHMARK(RawBusy)->Apply(fixedIterations)->Unit(benchmark::kMicrosecond);

void StepBusy(benchmark::State& state) {
  Level l = busyLevel();
  runSteps(state, l);
}
BENCHMARK(StepBusy)->Apply(fixedIterations)->Unit(benchmark::kMicrosecond);

/// The console output, then the ratios that matter.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // One figure per benchmark: its run, or with --benchmark_repetitions the median of them.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const double ns = r.GetAdjustedRealTime() * 1e3;  // reported in microseconds
      if (r.run_type == Run::RT_Iteration && !medians_.count(r.run_name.str()))
        ns_[r.run_name.str()] = ns;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        ns_[r.run_name.str()] = ns;
        medians_.insert(r.run_name.str());
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ratio = [&](const char* what, const char* a, const char* b) {
      auto ia = ns_.find(a), ib = ns_.find(b);
      if (ia == ns_.end() || ib == ns_.end() || ib->second <= 0) return;
      std::printf("%-34s %10.0f ns / %10.0f ns = %.2f\n", what, ia->second, ib->second,
                  ia->second / ib->second);
    };
    std::printf("\n");
    ratio("frame / raw step, 0 arrows", "Frame/0", "Raw/0");
    ratio("frame / raw step, 100 arrows", "Frame/100", "Raw/100");
    ratio("frame / raw step, 300 arrows", "Frame/300", "Raw/300");
    ratio("300 flying + 300 stuck / 300 flying", "FrameStuck/300", "Frame/300");
    ratio("stuck frame / its raw step, 300", "FrameStuck/300", "RawStuck/300");
    ratio("300 flying + 3000 stuck / 300 flying", "FrameStuck/3000", "Frame/300");
    ratio("stuck frame / its raw step, 3000", "FrameStuck/3000", "RawStuck/3000");
    ratio("busy frame / raw step", "FrameBusy", "RawBusy");
    ratio("physics step / raw step, 300 arrows", "Step/300", "Raw/300");
    ratio("physics step / raw step, busy", "StepBusy", "RawBusy");
  }

 private:
  std::map<std::string, double> ns_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
