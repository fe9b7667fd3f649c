// What a web request in flight costs a frame: a frame of a World whose component awaits a
// request to a loopback server that stalls (never answers), beside one whose requests are
// answered at once (a new one is sent as soon as the last has arrived), beside no request at
// all. The libcurl backend is used as the window uses it: poll() never waits. "max_us" is the
// slowest single frame of the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <httplib.h>

#include "engine/world.h"
#include "platform/curl_web.h"

namespace {

class Server {
 public:
  Server() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    server_.Get("/now", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"status\":\"success\",\"countryCode\":\"DE\"}", "application/json");
    });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      res.set_content("{}", "application/json");
    });
    thread_ = std::thread([this] {
      server_.listen_after_bind();
      listenEnded_ = true;
    });
  }
  ~Server() {
    stopping_ = true;
    // A server told to stop before its thread reaches its loop would listen for ever.
    while (!server_.is_running() && !listenEnded_) std::this_thread::yield();
    server_.stop();
    thread_.join();
  }
  std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> listenEnded_{false};
  int port_ = 0;
  std::thread thread_;
};

Server& server() {
  static Server s;
  return s;
}

/// Sends a request, awaits it, and sends the next one, for as long as it lives.
class Asker : public engine::Component {
  QV_COMPONENT(Asker)
 public:
  std::string url;
  int answers = 0;
  void onCreate() override { startRoutine(Ask()); }
  engine::Routine Ask() {
    for (;;) {
      engine::WebResponse r = co_await world().web().getText(url);
      benchmark::DoNotOptimize(r.text.size());
      ++answers;
    }
  }
};

void runFrames(benchmark::State& state, const char* path) {
  engine::Log log;
  log.setEcho(false);
  engine::Services s;
  s.web = platform::openCurlWeb({}, log);
  engine::World w(std::move(s));
  w.log().setEcho(false);
  Asker* asker = nullptr;
  if (path) {
    asker = &w.create("Asker").add<Asker>();
    asker->url = server().url(path);
  }
  for (int i = 0; i < 10; ++i) w.frame(1.0 / 60);  // the first request is under way
  double worst = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    w.frame(1.0 / 60);
    worst = std::max(worst, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  state.counters["max_us"] = worst;
  if (asker) state.counters["answers"] = asker->answers;
}

void BM_FrameNoRequest(benchmark::State& state) { runFrames(state, nullptr); }
void BM_FrameStalledRequest(benchmark::State& state) { runFrames(state, "/stall"); }
void BM_FrameAnsweredRequests(benchmark::State& state) { runFrames(state, "/now"); }

}  // namespace

BENCHMARK(BM_FrameNoRequest);
BENCHMARK(BM_FrameStalledRequest);
BENCHMARK(BM_FrameAnsweredRequests);
BENCHMARK_MAIN();
