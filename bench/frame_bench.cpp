// The cost of one headless frame of "Play" beside a raw Box2D step of the same bodies.
//
//   Frame/N          a level frame with N player arrows in flight
//   Raw/N            b2World::Step alone, with N arrow bodies built straight on Box2D
//   FrameStuck/300   300 arrows in flight and 300 stuck in an object (kinematic, no collider)
//   FrameBusy        the busiest wave: 16 archers, 50 enemy arrows, 300 player arrows, 20 balloons
//   RawBusy          Box2D alone with the same bodies as FrameBusy
//
// The ratio Frame/Raw is what the runtime adds on top of the physics engine. Arrows fly and fall
// far from the level, so the set of bodies stays the same for the whole run; in the frame they
// also turn along their flight, as the game's arrows do.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/world.h"
#include "player/destroy_this.h"
#include "scenes/content.h"
#include "scenes/layers.h"

using namespace engine;

// Every heap allocation of the process is counted, so a benchmark can report allocations per
// frame (the bar is none in steady state).
// GCC pairs the replaced new with library deletes it cannot see through; they all end in free().
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long long> gAllocations{0};
void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr double kDt = 1.0 / 60.0;

/// Runs the benchmark loop over frames and reports heap allocations per frame.
void runFrames(benchmark::State& state, World& w) {
  long long before = gAllocations.load();
  long long frames = 0;
  for (auto _ : state) {
    w.frame(kDt);
    ++frames;
  }
  state.counters["allocs/frame"] =
      frames ? static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames) : 0;
  state.counters["bodies"] = w.physics().bodyCount();
}


/// A World in a running level 1 of "Play", reached as a player would: splash, menu, play.
std::unique_ptr<World> levelWorld() {
  auto w = std::make_unique<World>();
  w->log().setEcho(false);
  content::registerContent(*w);
  w->loadScene(content::kFirstScene);
  for (int i = 0; i < 4 * 60; ++i) w->frame(kDt);
  if (Object* play = w->find("PlayButton")) {
    Vec2 at = play->position().xy();
    w->input().pushPress(at);
    w->frame(kDt);
    w->input().pushRelease(at);
    w->frame(kDt);
  }
  for (int i = 0; i < 30; ++i) w->frame(kDt);
  return w;
}

/// Spawns `n` copies of a template far from the level, keeping them alive (no timed removal).
std::vector<Object*> spawnFlying(World& w, const char* name, int n, Vec2 origin, Vec2 velocity) {
  std::vector<Object*> out;
  for (int i = 0; i < n; ++i) {
    Object& o = w.spawn(name, {origin.x + (i % 20) * 1.5f, origin.y + (i / 20) * 1.5f, 0}, 10);
    if (auto* d = o.get<DestroyThis>()) d->setEnabled(false);
    out.push_back(&o);
  }
  w.frame(kDt);  // their starts run
  for (Object* o : out)
    if (auto* b = o->get<Body>()) b->setVelocity(velocity);
  return out;
}

void stick(World& w, const std::vector<Object*>& arrows, Object& into) {
  for (Object* a : arrows) {
    a->get<Body>()->setVelocity({0, 0});
    a->get<Body>()->setType(BodyType::Kinematic);
    a->get<Collider>()->setEnabled(false);
    if (auto* t = a->get<Trail>()) t->setEnabled(false);
    a->setParent(&into);
  }
  w.frame(kDt);
}

// --- raw Box2D -------------------------------------------------------------------------------

void addCapsule(b2World& world, b2Vec2 at, b2Vec2 v, float len, float thick, uint16 cat,
                uint16 mask, bool sensor, b2BodyType type, bool bullet) {
  b2BodyDef def;
  def.type = type;
  def.position = at;
  def.bullet = bullet;
  def.linearVelocity = v;
  b2Body* b = world.CreateBody(&def);
  b2FixtureDef fd;
  fd.filter.categoryBits = cat;
  fd.filter.maskBits = mask;
  fd.isSensor = sensor;
  fd.density = 1;
  float r = thick * 0.5f, half = len * 0.5f - r;
  b2PolygonShape box;
  box.SetAsBox(half, r);
  fd.shape = &box;
  b->CreateFixture(&fd);
  for (float s : {-half, half}) {
    b2CircleShape c;
    c.m_p = {s, 0};
    c.m_radius = r;
    fd.shape = &c;
    b->CreateFixture(&fd);
  }
}

void addArrows(b2World& world, int n, b2Vec2 origin, b2Vec2 v) {
  for (int i = 0; i < n; ++i)
    addCapsule(world, {origin.x + (i % 20) * 1.5f, origin.y + (i / 20) * 1.5f}, v, 1.0f, 0.08f,
               layers::kPlayerArrow, layers::kPlayerArrowMask, false, b2_dynamicBody, true);
}

void addGround(b2World& world) {
  b2BodyDef def;
  def.position = {0, -4.7f};
  b2Body* g = world.CreateBody(&def);
  b2PolygonShape box;
  box.SetAsBox(9, 0.5f);
  g->CreateFixture(&box, 0);
}

// --- benchmarks ------------------------------------------------------------------------------

void Frame(benchmark::State& state) {
  auto w = levelWorld();
  spawnFlying(*w, "Arrow", static_cast<int>(state.range(0)), {200, 0}, {20, 0});
  runFrames(state, *w);
}
BENCHMARK(Frame)->Arg(0)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void Raw(benchmark::State& state) {
  b2World world({0, -9.81f});
  addGround(world);
  addArrows(world, static_cast<int>(state.range(0)), {200, 0}, {20, 0});
  for (auto _ : state) world.Step(static_cast<float>(kDt), 8, 3);
  state.counters["bodies"] = world.GetBodyCount();
}
BENCHMARK(Raw)->Arg(0)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void FrameStuck(benchmark::State& state) {
  auto w = levelWorld();
  spawnFlying(*w, "Arrow", 300, {200, 0}, {20, 0});
  auto stuck = spawnFlying(*w, "Arrow", 300, {-200, 0}, {0, 0});
  stick(*w, stuck, w->create("target"));
  runFrames(state, *w);
}
BENCHMARK(FrameStuck)->Unit(benchmark::kMicrosecond);

void FrameBusy(benchmark::State& state) {
  auto w = levelWorld();
  // The archers stand at the sixteen target positions, as a full wave does.
  for (int i = 1; i <= 16; ++i) {
    Object* t = w->find("Targer-position-" + std::to_string(i));
    Vec3 at = t ? t->position() : Vec3{static_cast<float>(i % 4), static_cast<float>(i / 4), 0};
    w->spawn("Enemy-" + std::to_string(1 + (i - 1) / 4), at);
  }
  spawnFlying(*w, "EnemyArrow", 50, {-200, 50}, {-15, 0});
  spawnFlying(*w, "Arrow", 300, {200, 0}, {20, 0});
  spawnFlying(*w, "Balloon-1", 20, {100, -50}, {0, 0});
  for (int i = 0; i < 60; ++i) w->frame(kDt);  // platforms grow in
  runFrames(state, *w);
}
BENCHMARK(FrameBusy)->Unit(benchmark::kMicrosecond);

void RawBusy(benchmark::State& state) {
  b2World world({0, -9.81f});
  addGround(world);
  for (int i = 0; i < 16; ++i) {
    float x = 0.5f + 2 * (i / 4), y = 2.6f - 1.6f * (i % 4);
    // platform and archer, as kinematic shapes that follow their objects
    addCapsule(world, {x, y - 0.7f}, {0, 0}, 1.2f, 0.3f, layers::kEnemy, 0xFFFF, false,
               b2_kinematicBody, false);
    addCapsule(world, {x, y}, {0, 0}, 1.5f, 0.5f, layers::kEnemy, 0xFFFF, false, b2_kinematicBody,
               false);
  }
  for (int i = 0; i < 50; ++i)
    addCapsule(world, {-200.0f + (i % 20) * 1.5f, 50.0f + (i / 20) * 1.5f}, {-15, 0}, 0.9f, 0.1f,
               layers::kEnemyArrow, layers::kEnemyArrowMask, true, b2_dynamicBody, false);
  addArrows(world, 300, {200, 0}, {20, 0});
  for (int i = 0; i < 20; ++i)
    addCapsule(world, {100.0f + (i % 20) * 1.5f, -50}, {0, 0}, 0.7f, 0.6f, layers::kBalloon, 0xFFFF,
               true, b2_kinematicBody, false);
  for (auto _ : state) world.Step(static_cast<float>(kDt), 8, 3);
  state.counters["bodies"] = world.GetBodyCount();
}
BENCHMARK(RawBusy)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
