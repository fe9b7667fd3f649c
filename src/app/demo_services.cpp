#include "app/demo_services.h"

#include <SDL.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "app/options.h"
#include "engine/world.h"
#include "platform/demo_video.h"
#include "platform/sdl_painter.h"
#include "platform/sdl_pictures.h"
#include "scenes/art.h"
#include "scenes/palette.h"

namespace app {
namespace {

using art::Shapes;
using engine::Color;
using engine::Vec2;

/// Country names for the codes a demo is likely to use; others are reported by their code.
std::string countryName(const std::string& cc) {
  static const std::pair<const char*, const char*> names[] = {
      {"DE", "Germany"}, {"FR", "France"},  {"IT", "Italy"},   {"ES", "Spain"},        {"NL", "Netherlands"},
      {"TR", "Turkey"},  {"US", "United States"}, {"GB", "United Kingdom"}, {"PL", "Poland"}, {"SE", "Sweden"},
      {"JP", "Japan"},   {"BR", "Brazil"},  {"IN", "India"},   {"CA", "Canada"},       {"AT", "Austria"}};
  // The match is exact and case-sensitive: "DE" gives "Germany", while "de" comes back unchanged.
  for (auto& [c, n] : names)
    if (cc == c) return n;
  return cc;
}

/// A promo picture: a landscape at one of three hours, with a bow drawn and an arrow in a target.
Shapes promoArt(int variant) {
  // The variant indexes these three tables unchecked, so it must be 0, 1 or 2, as the
  // constructor's loop passes it.
  static const Color skyTop[3] = {{70, 130, 220, 255}, {230, 120, 70, 255}, {30, 30, 80, 255}};
  static const Color skyLow[3] = {{170, 210, 250, 255}, {250, 200, 120, 255}, {90, 60, 130, 255}};
  static const Color hills[3] = {{70, 150, 70, 255}, {120, 120, 60, 255}, {40, 70, 70, 255}};
  Shapes s;
  art::verticalGradient(s, -9, 9, -5, 5, {{-5, skyLow[variant]}, {5, skyTop[variant]}}, 16);
  s.push_back(art::circle({5.5f, 2.8f}, 1.1f, variant == 2 ? Color{235, 235, 210, 255} : palette::kGold));
  s.push_back(art::ellipse({-5, -5}, {14, 6}, art::shade(hills[variant], 0.8f)));
  s.push_back(art::ellipse({5, -5.5f}, {16, 6}, hills[variant]));
  // The target, with an arrow in it.
  const Color rings[4] = {{240, 240, 240, 255}, {214, 64, 52, 255}, {240, 240, 240, 255}, {214, 64, 52, 255}};
  // The radii are 1.6, 1.22, 0.84 and 0.46, largest first, so that each ring comes after the one
  // it lies within.
  for (int i = 0; i < 4; ++i) s.push_back(art::circle({4, -0.5f}, 1.6f - 0.38f * i, rings[i]));
  s.push_back(art::polyline({{1.2f, 0.6f}, {4, -0.5f}}, 0.12f, palette::kArrowShaft));
  s.push_back(art::polygon({{0.6f, 1.0f}, {1.4f, 0.9f}, {1.0f, 0.4f}}, Color{250, 250, 250, 255}));
  // The bow, drawn, on the left.
  s.push_back(art::polyline({{-5.5f, 2.5f}, {-4.6f, 1.2f}, {-4.4f, -0.5f}, {-4.6f, -2.2f}, {-5.5f, -3.5f}}, 0.3f,
                            palette::kWood));
  s.push_back(art::polyline({{-5.5f, 2.5f}, {-6.6f, -0.5f}, {-5.5f, -3.5f}}, 0.06f, palette::kBowString));
  s.push_back(art::polyline({{-6.6f, -0.5f}, {-3.4f, -0.5f}}, 0.12f, palette::kArrowShaft));
  s.push_back(art::polygon({{-3.4f, -0.25f}, {-2.8f, -0.5f}, {-3.4f, -0.75f}}, palette::kArrowHead));
  return s;
}

/// Draws art into PNG bytes through the game's own drawing, on SDL's software renderer.
std::vector<std::uint8_t> drawPng(const Shapes& shapes, int w, int h) {
  // On failure the result is an empty vector, not an exception. RGBA32 means the bytes lie in
  // memory as R, G, B, A on either byte order, which is what lets the rows be copied unconverted
  // below.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return {};
  std::vector<std::uint8_t> png;
  if (SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface)) {
    {
      // The inner block ends the painter and the world before the renderer they drew with is
      // destroyed.
      platform::SdlPainter painter(r, "");
      engine::World world;
      world.create("Art").add<engine::Sprite>().shapes = shapes;
      world.draw(painter, w, h);
      // SDL may hold draw calls in a queue; presenting carries them out, so the surface has the
      // finished picture before its pixels are read.
      SDL_RenderPresent(r);
    }
    SDL_DestroyRenderer(r);
    auto p = std::make_shared<engine::Picture>();
    p->width = w;
    p->height = h;
    p->rgba.resize(static_cast<std::size_t>(w) * h * 4);
    // Row by row, because a surface row takes `pitch` bytes, which may be more than the w * 4 of
    // the packed picture (2560 for a width of 640).
    for (int y = 0; y < h; ++y)
      std::memcpy(p->rgba.data() + static_cast<std::size_t>(y) * w * 4,
                  static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch,
                  static_cast<std::size_t>(w) * 4);
    png = platform::encodePng(*p);
  }
  SDL_FreeSurface(surface);
  return png;
}

}  // namespace

struct DemoServices::Impl {
  DemoSetup setup;
  std::filesystem::path dataDir;
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> listenEnded{false};  // the server's thread is out of its loop
  int port = 0;
  std::vector<std::string> pictures;  // PNG bytes
  std::mutex videoMutex;
  std::string video;  // the promo video's bytes, once made or read

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

  const std::string& promoVideo() {
    // Requests that arrive together wait here while the first one makes the video, so two of them
    // never write the same temporary file. Once the bytes are in memory, the disk is not touched
    // again.
    std::lock_guard lock(videoMutex);
    if (!video.empty()) return video;
    std::filesystem::path cached = dataDir / "demo-promo.mkv";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(cached, ec)) {
      // Written under another name and renamed when complete, so a run cut short does not leave
      // half a video under the name that later runs take as finished.
      std::filesystem::path tmp = dataDir / ".demo-promo.mkv.part";
      std::string why;
      if (!platform::writeDemoVideo(tmp.string(), {}, &why)) {
        std::filesystem::remove(tmp, ec);
        return video;  // empty: answered with an error, the players show the picture
      }
      std::filesystem::rename(tmp, cached, ec);
    }
    std::ifstream in(cached, std::ios::binary);
    video.assign(std::istreambuf_iterator<char>(in), {});
    return video;
  }

  std::string promoFile(const std::string& region) const {
    // The ordered variant keeps the keys in the order they are set; the plain json type would sort
    // them.
    nlohmann::ordered_json j;
    j["gameName"] = "Quiver Tower";
    // The region changes nothing but this link; the pictures, the video and the count are the same
    // for all three promo files.
    j["storeLink"] = base() + "/store/" + region;
    j["VideoUrls"] = base() + "/video/promo.mkv";
    j["adsCounts"] = std::to_string(setup.campaign);
    j["imageUrls"] = {base() + "/img/promo-1.png", base() + "/img/promo-2.png", base() + "/img/promo-3.png"};
    return j.dump();
  }

  std::string geo() const {
    // One object of thirteen text keys, as the country lookup service answers.
    nlohmann::ordered_json j;
    j["status"] = "success";
    j["country"] = countryName(setup.country);
    j["countryCode"] = setup.country;
    j["region"] = "1";
    j["regionName"] = "Demo Region";
    j["city"] = "Demo City";
    j["zip"] = "00000";
    j["lat"] = "0";
    j["lon"] = "0";
    j["timezone"] = "UTC";
    j["isp"] = "Loopback";
    j["org"] = "Quiver demo services";
    j["query"] = "127.0.0.1";
    return j.dump();
  }
};

DemoServices::DemoServices(const DemoSetup& setup, std::filesystem::path dataDir) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.setup = setup;
  d.dataDir = std::move(dataDir);
  for (int i = 0; i < 3; ++i) {
    std::vector<std::uint8_t> png = drawPng(promoArt(i), 640, 360);
    d.pictures.emplace_back(png.begin(), png.end());
  }
  d.port = d.server.bind_to_any_port("127.0.0.1");
  if (d.port <= 0) throw UsageError("--demo-services: no loopback port to serve on");
  d.server.Get("/geo", [&d](const httplib::Request&, httplib::Response& res) {
    res.set_content(d.geo(), "application/json");
  });
  d.server.Get(R"(/promo/(other|us|tr)\.json)", [&d](const httplib::Request& req, httplib::Response& res) {
    res.set_content(d.promoFile(req.matches[1]), "application/json");
  });
  d.server.Get(R"(/img/promo-([123])\.png)", [&d](const httplib::Request& req, httplib::Response& res) {
    res.set_content(d.pictures[std::stoi(req.matches[1]) - 1], "image/png");
  });
  d.server.Get("/video/promo.mkv", [&d](const httplib::Request&, httplib::Response& res) {
    const std::string& v = d.promoVideo();
    if (v.empty()) {
      res.status = 503;
      return;
    }
    res.set_content(v, "video/x-matroska");
  });
  d.server.Get(R"(/(store/[a-z]+|privacy))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("<!doctype html><title>Quiver demo</title><p>A page of the demo services: " +
                        std::string(req.matches[1]) + "</p>",
                    "text/html");
  });
  d.thread = std::thread([&d] {
    d.server.listen_after_bind();
    d.listenEnded = true;
  });
}

DemoServices::~DemoServices() {
  // stop() reaches only a server that is already in its loop: one told to stop before its
  // thread got there would then listen for ever. So wait for it to be there (or gone).
  Impl& d = *impl_;
  while (!d.server.is_running() && !d.listenEnded) std::this_thread::yield();
  d.server.stop();
  if (d.thread.joinable()) d.thread.join();
}

std::string DemoServices::url(const std::string& path) const { return impl_->base() + path; }

void DemoServices::configure(AppConfig& config) const {
  // Each of these replaces a value the deployment file may have given. set() does not check names
  // against kKnownKeys, so a misspelt key here would raise no error.
  config.set("geolocation.url", url("/geo"));
  config.set("privacy_policy.url", url("/privacy"));
  config.set("promo.enabled", "true");
  config.set("promo.url.other", url("/promo/other.json"));
  config.set("promo.url.us", url("/promo/us.json"));
  config.set("promo.url.tr", url("/promo/tr.json"));
  // Test identifiers in the SDK's own form (account/unit; the device: 16 upper-case letters and
  // digits): the simulated ad network fills them in its test mode.
  config.set("ads.banner", "1000000000000000/1000000001");
  config.set("ads.interstitial", "1000000000000000/1000000002");
  config.set("ads.rewarded", "1000000000000000/1000000003");
  config.set("ads.rewarded_interstitial", "1000000000000000/1000000004");
  config.set("ads.app_open", "1000000000000000/1000000005");
  config.set("ads.test_device", "DEMODEVICE000001");
}

}  // namespace app
