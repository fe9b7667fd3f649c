// What recording a session costs a frame.
//
//   Record/Idle      the recorder's share of a frame with nothing new (a run of frames)
//   Record/Drag      ... of a frame with a pointer move and a frame time that changes every
//                    third frame, as while dragging in a window paced with some jitter
//   Frame/0, Frame/1 a whole headless frame of level 1 with the finger dragging, recording
//                    off (0) and on (1)
//
// At the end the recorder's cost is printed as a share of the measured frame and of a 60 Hz
// frame's 16.7 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "app/app.h"
#include "engine/replay.h"
#include "tools/sim.h"

namespace {

std::map<std::string, double> gNs;  // mean nanoseconds per iteration, by benchmark

void note(benchmark::State& state, const std::string& name, double seconds) {
  if (state.iterations() > 0) gNs[name] = seconds * 1e9 / double(state.iterations());
}

void Record(benchmark::State& state) {
  const bool drag = state.range(0) == 1;
  engine::Replay r;
  r.startRecording();
  std::vector<engine::Input::Event> input;
  const std::vector<bool> pauses;
  std::uint64_t i = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ++i;
    input.clear();
    double dt = 16.0 / 960;
    if (drag) {
      input.push_back({engine::Input::Event::Move,
                       {engine::Replay::snapPosition(-4.0f - float(i % 200) * 0.01f),
                        engine::Replay::snapPosition(0.5f - float(i % 150) * 0.01f)}});
      if (i % 3 == 0) dt = 17.0 / 960;
    }
    r.beginFrame(dt, input, pauses);
    if (i % 100000 == 0) r.startRecording();  // keeps the body at a session's size
  }
  note(state, drag ? "Record/Drag" : "Record/Idle",
       std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(Record)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

void Frame(benchmark::State& state) {
  app::AppSetup setup;
  setup.kind = app::AppSetup::Kind::Sim;
  setup.seed = 3;
  std::unique_ptr<app::App> a = app::buildApp(setup);
  engine::World& w = a->world();
  w.log().setEcho(false);
  app::ScriptRunner run(*a, {}, stdout);
  for (const char* line : {"wait 3.5", "tap PlayButton", "wait 8", "press -4 0.5"}) run.runLine(line);
  if (state.range(0) == 1) w.replay().startRecording();
  std::uint64_t i = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ++i;
    w.input().pushMove({engine::Replay::snapPosition(-5.0f - float(i % 100) * 0.01f), -0.5f});
    w.frame(i % 3 == 0 ? 17.0 / 960 : 16.0 / 960);
    if (i % 20000 == 0 && state.range(0) == 1) w.replay().startRecording();
  }
  note(state, state.range(0) == 1 ? "Frame/1" : "Frame/0",
       std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gNs.count("Record/Drag") && gNs.count("Frame/0")) {
    const double rec = gNs["Record/Drag"], frame = gNs["Frame/0"];
    std::printf("recording a dragging frame: %.0f ns = %.3f %% of a headless frame (%.1f us), %.4f %% of 16.7 ms\n",
                rec, 100.0 * rec / frame, frame / 1000, 100.0 * rec / (1e9 / 60));
  }
  return 0;
}
