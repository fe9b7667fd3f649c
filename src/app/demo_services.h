// The demo services: a loopback web server inside the process that stands in for every web
// service around the game, so a new player (or a script) sees the country lookup, the consent
// pop-up, test-mode ads, the promo pop-up and the promo video with no network at all.
//
// It answers, on 127.0.0.1 and a port the system picks:
//   /geo                     the country lookup's answer for the chosen country
//   /promo/{other,us,tr}.json one promo file per region, with the chosen campaign number
//   /img/promo-{1,2,3}.png   three promo pictures drawn by the game's own art code
//   /video/promo.mkv         a short promo video with sound, made at first use with
//                            libavcodec's encoders and kept in the data folder
//   /store/*, /privacy       small pages for the addresses the game opens
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/config.h"

namespace app {

struct DemoSetup {
  bool on = false;
  std::string country = "DE";
  int campaign = 1;
};

class DemoServices {
 public:
  /// Starts the server. Throws UsageError when no loopback port can be had.
  DemoServices(const DemoSetup& setup, std::filesystem::path dataDir);
  ~DemoServices();
  DemoServices(const DemoServices&) = delete;
  DemoServices& operator=(const DemoServices&) = delete;

  /// "http://127.0.0.1:PORT" followed by the path.
  std::string url(const std::string& path) const;
  /// Points the deployment settings at this server (geolocation, privacy policy, promo files,
  /// test ad identifiers).
  void configure(AppConfig& config) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace app
