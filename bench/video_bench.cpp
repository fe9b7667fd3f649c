// The cost of a main-menu frame (step and draw through the SDL painter on the software renderer,
// 1280x720) with the trailer panel playing the demo promo video (640x360, decoded on its worker
// thread as in the window), beside the same frame with no video.
//
//   MenuFrame/0   the main menu alone
//   MenuFrame/1   the trailer panel open and the video playing
//   MenuFrame/2   the trailer panel open with no video (its picture), to tell the panel's share
//                 from the video's
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/world.h"
#include "platform/demo_video.h"
#include "platform/ffmpeg_video.h"
#include "platform/fonts.h"
#include "platform/sdl_painter.h"
#include "scenes/content.h"

namespace {

constexpr double kDt = 1.0 / 60.0;

std::string demoVideo() {
  auto p = std::filesystem::temp_directory_path() / ("quiver-video-bench-" + std::to_string(getpid()) + ".mkv");
  platform::DemoVideoOptions options;
  options.seconds = 20;  // longer than any run of the benchmark
  platform::writeDemoVideo(p.string(), options);
  std::ifstream in(p, std::ios::binary);
  std::string b{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove(p);
  return b;
}

void MenuFrame(benchmark::State& state) {
  static const std::string video = demoVideo();
  httplib::Server server;
  int port = server.bind_to_any_port("127.0.0.1");
  server.Get("/v.mkv", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(video, "video/x-matroska");
  });
  std::atomic<bool> listenEnded{false};
  std::thread t([&] {
    server.listen_after_bind();
    listenEnded = true;
  });

  engine::Services s;
  platform::FfmpegVideoOptions o;
  o.audio = false;
  s.video = platform::makeFfmpegVideo(o);
  engine::World w(std::move(s));
  w.log().setEcho(false);
  content::registerContent(w);
  if (state.range(0) == 1) w.settings().setText("videourlId", "http://127.0.0.1:" + std::to_string(port) + "/v.mkv");
  w.loadScene(content::kFirstScene);
  for (int i = 0; i < 4 * 60; ++i) w.frame(kDt);
  if (state.range(0)) {
    w.spawn("TrailerPanel", {0, 0, 0});
    for (int i = 0; i < 60; ++i) {  // until it plays
      w.frame(kDt);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  {
    platform::SdlPainter painter(r, platform::findFont("", nullptr));
    for (auto _ : state) {
      w.frame(kDt);
      w.draw(painter, 1280, 720);
    }
    engine::Object* panel = w.find("TrailerPanel");
    state.counters["video"] = panel && w.find("TrailerVideo") ? 1 : 0;
  }
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
  // A server told to stop before its thread reaches its loop would listen for ever.
  while (!server.is_running() && !listenEnded) std::this_thread::yield();
  server.stop();
  t.join();
}
BENCHMARK(MenuFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
