// A web server on an ephemeral loopback port for the web backend's tests.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <httplib.h>

class LoopbackServer {
 public:
  LoopbackServer() {
    port_ = server.bind_to_any_port("127.0.0.1");
  }
  /// Starts answering; routes must be set before.
  void run() {
    thread_ = std::thread([this] {
      server.listen_after_bind();
      listenEnded_ = true;
    });
  }
  ~LoopbackServer() {
    stopping = true;
    // A server told to stop before its thread reaches its loop would listen for ever.
    while (thread_.joinable() && !server.is_running() && !listenEnded_) std::this_thread::yield();
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  /// Handlers that stall or trickle wait on this, so the server can always stop.
  void pause(std::chrono::milliseconds d) const {
    auto until = std::chrono::steady_clock::now() + d;
    while (!stopping && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  httplib::Server server;
  std::atomic<bool> stopping{false};

 private:
  int port_ = 0;
  std::atomic<bool> listenEnded_{false};
  std::thread thread_;
};
