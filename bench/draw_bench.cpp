// The cost of drawing one frame of a running level.
//
//   Tessellate/N     World::draw into a painter that only counts: turning every shape into
//                    triangles, with N player arrows (and their trails) in view
//   Software/N       the same frame through the SDL painter on the software renderer, 1280x720
//   Screenshot       a whole 1280x720 screenshot (drawn three times larger and averaged down)
//   Busy/H           the busy level the window is timed with (quiver --busy-level), drawn by the
//                    software renderer into a window-like picture 16:9 and H pixels tall, with
//                    the game running between draws (only the draw is timed); also the
//                    triangles and triangle calls a frame asks for (the still layer included,
//                    which the painter only copies)
//
// Allocations per draw are reported too (the bar is none in steady state), and for Busy the
// share of them made inside the painter (the backend) rather than by the runtime's drawing, also
// after the painter's first two seconds (its glyphs and lines' textures made by then).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>

#include "engine/world.h"
#include "platform/fonts.h"
#include "platform/sdl_painter.h"
#include "platform/sdl_screenshot.h"
#include "player/destroy_this.h"
#include "scenes/content.h"
#include "tools/busy_level.h"

using namespace engine;

// The replacements pair malloc with free on purpose; GCC cannot see that through inlining.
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

/// Level 1 of "Play", reached as a player would, with `arrows` player arrows spread over the view
/// and flying slowly, so that they and their trails stay in sight.
std::unique_ptr<World> levelWorld(int arrows) {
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
  for (int i = 0; i < arrows; ++i) {
    Object& o = w->spawn("Arrow", {-6 + float(i % 20) * 0.6f, -2 + float(i / 20) * 0.4f, 0}, 20);
    if (auto* d = o.get<DestroyThis>()) d->setEnabled(false);
  }
  w->physics().setGravity({0, 0});
  for (int i = 0; i < 10; ++i) w->frame(kDt);
  return w;
}

class CountingPainter : public Painter {
 public:
  long long vertices = 0, calls = 0;
  bool wholePixels = false;  // answers subpixel() as the software renderer's painter does
  bool subpixel() const override { return !wholePixels; }
  void clear(Color) override {}
  void triangles(const Vertex*, int count) override {
    vertices += count;
    ++calls;
  }
  void text(std::string_view, Vec2, float, Color, Align) override {}
};

/// Passes every call on to a painter and counts the heap allocations made inside the painter, so
/// that a draw's allocations can be told apart: the runtime's own, or the backend's.
class AllocationSplitter : public Painter {
 public:
  explicit AllocationSplitter(Painter& to) : to_(to) {}
  long long inside = 0;  // allocations made within calls to the painter
  void clear(Color c) override { count([&] { to_.clear(c); }); }
  void triangles(const Vertex* v, int n) override { count([&] { to_.triangles(v, n); }); }
  void text(std::string_view s, Vec2 at, float h, Color c, Align a) override {
    count([&] { to_.text(s, at, h, c, a); });
  }
  bool subpixel() const override { return to_.subpixel(); }
  void picture(std::uint64_t slot, const Picture& p, std::uint64_t version, const Vec2 quad[4],
               Color tint) override {
    count([&] { to_.picture(slot, p, version, quad, tint); });
  }
  bool drawCachedLayer(std::uint64_t key) override {
    bool r = false;
    count([&] { r = to_.drawCachedLayer(key); });
    return r;
  }
  bool beginLayer(std::uint64_t key) override {
    bool r = false;
    count([&] { r = to_.beginLayer(key); });
    return r;
  }
  void endLayer() override { count([&] { to_.endLayer(); }); }

 private:
  template <class F>
  void count(F f) {
    const long long before = gAllocations.load();
    f();
    inside += gAllocations.load() - before;
  }
  Painter& to_;
};

void Tessellate(benchmark::State& state) {
  auto w = levelWorld(static_cast<int>(state.range(0)));
  CountingPainter p;
  w->draw(p, 1280, 720);
  long long before = gAllocations.load(), draws = 0, vertices = p.vertices;
  p.vertices = 0;
  for (auto _ : state) {
    w->draw(p, 1280, 720);
    ++draws;
  }
  state.counters["allocs/draw"] = draws ? double(gAllocations.load() - before) / double(draws) : 0;
  state.counters["vertices"] = double(vertices);
}
BENCHMARK(Tessellate)->Arg(0)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void Software(benchmark::State& state) {
  auto w = levelWorld(static_cast<int>(state.range(0)));
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    platform::SdlPainter painter(renderer, platform::findFont("", nullptr), surface);
    w->draw(painter, 1280, 720);
    for (auto _ : state) {
      w->draw(painter, 1280, 720);
      painter.finish();
      SDL_RenderFlush(renderer);
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(Software)->Arg(0)->Arg(300)->Unit(benchmark::kMillisecond);

/// One busy frame drawn and its pixels filled, out of line so that callgrind can count it alone:
/// QUIVER_BENCH_ITERATIONS=N QUIVER_DRAW_THREADS=0 valgrind --tool=callgrind
/// --toggle-collect='*oneBusyDraw*' build/draw_bench --benchmark_filter='^Busy/1080'
/// (with no drawing threads every band is drawn on the counted one).
__attribute__((noinline)) void oneBusyDraw(World& world, Painter& painter, platform::SdlPainter& sdl,
                                           SDL_Renderer* renderer, int w, int h) {
  world.draw(painter, w, h);
  sdl.finish();
  SDL_RenderFlush(renderer);
}

/// Opens the game and plays into the busy level until it is full (the menu goes, the level fills
/// in over its first seconds), drawing each frame into `warm` when given, so that the lists the
/// drawing keeps have grown to what a busy frame needs.
void fillBusyLevel(World& world, app::BusyLevel& busy, Painter* warm = nullptr, int w = 0, int h = 0) {
  world.log().setEcho(false);
  content::registerContent(world);
  world.loadScene(content::kFirstScene);
  for (int i = 0; i < 8 * 60; ++i) {
    busy(world);
    world.frame(kDt);
    if (warm) world.draw(*warm, w, h);
  }
}

void Busy(benchmark::State& state) {
  const int h = static_cast<int>(state.range(0)), w = h * 16 / 9;
  World world;
  app::BusyLevel busy;
  // Drawn through the filling, so that what is timed is the steady state.
  CountingPainter warm;
  warm.wholePixels = true;
  fillBusyLevel(world, busy, &warm, w, h);
  // The pixel format of a window on a 24-bit display.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    platform::SdlPainter sdl(renderer, platform::findFont("", nullptr), surface);
    if (const char* n = std::getenv("QUIVER_DRAW_THREADS"); n && *n) sdl.setDrawThreads(std::atoi(n));
    AllocationSplitter painter(sdl);
    CountingPainter counted;
    counted.wholePixels = !sdl.subpixel();
    long long allocations = 0, draws = 0, inPainter = 0, vertices = 0, calls = 0;
    // The painter starts cold (its glyphs, its lines' textures): after its first two seconds
    // of drawing, what a steady frame costs.
    constexpr long long kPainterWarm = 120;
    long long steadyInPainter = 0, steadyDraws = 0;
    for (auto _ : state) {
      state.PauseTiming();
      busy(world);
      world.frame(kDt);
      state.ResumeTiming();
      const long long before = gAllocations.load(), painterBefore = painter.inside;
      oneBusyDraw(world, painter, sdl, renderer, w, h);
      allocations += gAllocations.load() - before;
      inPainter += painter.inside - painterBefore;
      if (++draws > kPainterWarm) {
        steadyInPainter += painter.inside - painterBefore;
        ++steadyDraws;
      }
      state.PauseTiming();
      // What the frame asks the painter for (the still layer drawn too: the painter's copy of
      // it counts as nothing here).
      counted.vertices = counted.calls = 0;
      world.draw(counted, w, h);
      vertices += counted.vertices;
      calls += counted.calls;
      state.ResumeTiming();
    }
    auto perDraw = [&](long long n) { return draws ? double(n) / double(draws) : 0; };
    state.counters["allocs/draw"] = perDraw(allocations);
    state.counters["painter allocs/draw"] = perDraw(inPainter);
    state.counters["steady painter allocs/draw"] =
        steadyDraws ? double(steadyInPainter) / double(steadyDraws) : 0;
    state.counters["triangles"] = perDraw(vertices) / 3;
    state.counters["calls"] = perDraw(calls);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
/// The vertices of one busy frame by the kind of drawable that asks for them, feathered (as the
/// page's WebGL painter draws) and on whole pixels (as the window's software renderer does), at a
/// view H pixels tall: where a frame's triangles come from.
void BusyVertices(benchmark::State& state) {
  const int h = static_cast<int>(state.range(0)), w = h * 16 / 9;
  World world;
  app::BusyLevel busy;
  fillBusyLevel(world, busy);
  auto kindOf = [](const Drawable& d) -> const char* {
    for (const Object* o = &d.object(); o; o = o->parent())
      for (const auto& c : o->components())
        if (c->asCanvas()) return "ui";
    if (dynamic_cast<const Trail*>(&d)) return "trails";
    if (dynamic_cast<const Particles*>(&d)) return "particles";
    if (const auto* s = dynamic_cast<const Sprite*>(&d)) return s->sharedShapes ? "arrows" : s->still ? "still" : "sprites";
    return "other";
  };
  const bool byName = std::getenv("QUIVER_VERTICES_BY_NAME") != nullptr;
  std::map<std::string, double> named;
  std::map<std::string, double> feathered, whole;
  long long frames = 0;
  for (auto _ : state) {
    busy(world);
    world.frame(kDt);
    for (int pass = 0; pass < 2; ++pass) {
      CountingPainter counted;
      counted.wholePixels = pass == 1;
      std::vector<Vertex> scratch;
      Drawable::Context ctx{counted, Camera::fit(w, h), scratch};
      for (Object* o : world.objects()) {
        if (!o->live()) continue;
        for (const auto& c : o->components()) {
          Drawable* d = c->asDrawable();
          if (!d || !d->enabled()) continue;
          const long long before = counted.vertices + static_cast<long long>(scratch.size());
          d->draw(ctx);
          const long long after = counted.vertices + static_cast<long long>(scratch.size());
          (pass == 0 ? feathered : whole)[kindOf(*d)] += double(after - before);
          if (byName && pass == 0) {
            const Object* top = o;
            while (top->parent()) top = top->parent();
            named[std::string(kindOf(*d)) + " " + std::string(top->name()) + " " + std::to_string(d->order)] +=
                double(after - before);
          }
        }
      }
    }
    ++frames;
  }
  double total = 0, totalWhole = 0;
  for (auto& [kind, n] : feathered) {
    state.counters[kind] = n / double(frames);
    total += n;
  }
  for (auto& [kind, n] : whole) {
    state.counters[kind + " whole"] = n / double(frames);
    totalWhole += n;
  }
  for (auto& [name, n] : named)
    if (n / double(frames) >= 500) std::printf("  %-40s %8.0f\n", name.c_str(), n / double(frames));
  state.counters["total"] = total / double(frames);
  state.counters["total whole"] = totalWhole / double(frames);
}
BENCHMARK(BusyVertices)->Arg(720)->Arg(1170)->Iterations(60);

/// A painter that answers as the page's WebGL one does (feathered edges, clipping, kept layers
/// drawn into textures) and counts what a frame asks it to draw.
class PageLikePainter : public CountingPainter {
 public:
  std::uint64_t kept = 0;
  long long flat = 0;  // triangles of no area, which draw nothing
  void triangles(const Vertex* v, int count) override {
    CountingPainter::triangles(v, count);
    for (int i = 0; i + 2 < count; i += 3) {
      const Vec2 a = v[i + 1].pos - v[i].pos, b = v[i + 2].pos - v[i].pos;
      if (a.x * b.y - a.y * b.x == 0) ++flat;
    }
  }
  bool clip(bool, int, int, int, int) override { return true; }
  bool drawCachedLayer(std::uint64_t key) override { return key == kept; }
  bool beginLayer(std::uint64_t key) override {
    kept = key;
    return true;
  }
};

/// The busy frame as the page draws it on a phone's screen (844x390 at ratio R/100): the
/// vertices and triangle calls a frame asks for, with the still backdrop's layer copied and the
/// backdrop drawn again into the sides beyond 16:9.
void BusyPage(benchmark::State& state) {
  const float ratio = float(state.range(0)) / 100.0f;
  const int w = int(844 * ratio), h = int(390 * ratio);
  World world;
  app::BusyLevel busy;
  PageLikePainter painter;
  fillBusyLevel(world, busy, &painter, w, h);
  painter.vertices = painter.calls = painter.flat = 0;
  long long frames = 0;
  for (auto _ : state) {
    busy(world);
    world.frame(kDt);
    world.draw(painter, w, h);
    ++frames;
  }
  state.counters["vertices"] = double(painter.vertices) / double(frames);
  state.counters["calls"] = double(painter.calls) / double(frames);
  state.counters["flat triangles"] = double(painter.flat) / double(frames);
}
BENCHMARK(BusyPage)->Arg(100)->Arg(185)->Arg(300)->Iterations(60);

/// QUIVER_BENCH_ITERATIONS=N: exactly N timed iterations in one round (for counting instructions).
void fixedIterations(benchmark::internal::Benchmark* b) {
  if (const char* n = std::getenv("QUIVER_BENCH_ITERATIONS"); n && std::atoll(n) > 0) b->Iterations(std::atoll(n));
}
BENCHMARK(Busy)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->Apply(fixedIterations);

void Screenshot(benchmark::State& state) {
  auto w = levelWorld(0);
  std::string file =
      (std::filesystem::temp_directory_path() / ("quiver-bench-" + std::to_string(::getpid()) + ".png")).string();
  for (auto _ : state) {
    std::string error;
    if (!platform::saveScreenshot(*w, file, 1280, 720, "", &error)) state.SkipWithError(error.c_str());
  }
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}
BENCHMARK(Screenshot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
