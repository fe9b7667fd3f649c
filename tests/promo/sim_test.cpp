// Cross-promotion and the promo video through `quiver sim`: against a loopback server of the
// test's own, and against the demo services.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "app/demo_services.h"
#include "app/process.h"
#include "platform/demo_video.h"
#include "platform/sdl_pictures.h"
#include "web/loopback_server.h"

using apptest::Result;
using apptest::run;
using apptest::TempDir;
using nlohmann::json;

namespace {

// The run prints one JSON document a line, so the size of the result is the number of dump
// commands that were carried out. A line that is not JSON makes parse throw, which fails the test.
std::vector<json> dumps(const std::string& out) {
  std::vector<json> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) v.push_back(json::parse(l));
  return v;
}

// Gives the first object of that name, or null. The pointer leads into the dump and is good as
// long as the dump is; callers that dereference it at once rely on the object being there.
const json* object(const json& dump, const std::string& name) {
  for (const json& o : dump["objects"])
    if (o["name"] == name) return &o;
  return nullptr;
}

// Compares whole lines; a test that knows just the beginning of a line searches the log itself.
bool logged(const json& dump, const std::string& line) {
  for (const json& l : dump["log"])
    if (l == line) return true;
  return false;
}

// Real encoded file bytes, held in a string so that a handler can serve them as they are.
std::string png(int w, int h) {
  engine::Picture p;
  p.width = w;
  p.height = h;
  p.rgba.assign(static_cast<std::size_t>(w) * h * 4, 180);
  auto bytes = platform::encodePng(p);
  return {bytes.begin(), bytes.end()};
}

std::string demoVideo(const TempDir& dir) {
  std::string path = (dir.path() / "v.mkv").string();
  platform::DemoVideoOptions options;
  // Longer than the 7 seconds of the countdown, so there is a stretch in which the close button
  // shows while the video still plays.
  options.seconds = 9;
  options.width = 160;
  options.height = 90;
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that gives one back.
  EXPECT_TRUE(platform::writeDemoVideo(path, options));
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, closed at the end of the statement, so the text is in the file before
// a run reads it.
void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

}  // namespace

TEST(PromoSim, AgainstALoopbackServer) {
  TempDir dir;
  // Declared before the server, so they outlive its threads.
  std::atomic<int> campaign{1};
  const std::string video = demoVideo(dir);
  const std::string picture = png(64, 32);
  LoopbackServer srv;
  // The body is put together at each request, so a change of campaign between two runs reaches the
  // next one without a new server.
  srv.server.Get("/promo.json", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"gameName":"Tower","storeLink":"https://store.test/tower","VideoUrls":")" +
                        srv.url("/v.mkv") + R"(","adsCounts":")" + std::to_string(campaign.load()) +
                        R"(","imageUrls":[")" + srv.url("/img/p.png") + R"("]})",
                    "application/json");
  });
  srv.server.Get("/img/p.png", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(picture, "image/png");
  });
  srv.server.Get("/v.mkv", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(video, "video/x-matroska");
  });
  srv.run();
  // The three addresses lead to the same file, so the outcome does not hang on the country the run
  // settles on.
  write(dir.path() / "deploy.conf", "promo.enabled = true\npromo.url.other = " + srv.url("/promo.json") +
                                        "\npromo.url.us = " + srv.url("/promo.json") + "\npromo.url.tr = " +
                                        srv.url("/promo.json") + "\n");
  const std::string data = (dir.path() / "data").string();
  // The runs below share this data folder; that is how the second one knows the campaign has been
  // shown.
  const std::vector<std::string> args = {"sim", "--data-dir", data, "--config", (dir.path() / "deploy.conf").string(), "-"};

  // The first dump is taken with the popup up, the second a second after it was closed.
  Result r = run(args, "wait 4\ndump\ntap PromoCloseButton\nwait 1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto d = dumps(r.out);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0]["settings"]["GameName"], "Tower");
  // The campaign of the file is kept as text under AdsCount. The number under AdsCountValue is
  // checked after the popup has closed, where it marks the campaign as shown.
  EXPECT_EQ(d[0]["settings"]["AdsCount"], "1");
  // The last part of the picture's address, /img/p.png.
  EXPECT_EQ(d[0]["settings"]["PictureID"], "p.png");
  EXPECT_EQ(d[0]["settings"]["GameExtries"], 1);
  // The game stands still while the popup is up.
  EXPECT_EQ(d[0]["timeScale"], 0);
  ASSERT_NE(object(d[0], "CrossPromoPopup"), nullptr);
  EXPECT_TRUE(logged(d[0], "Load Success"));
  EXPECT_EQ(d[1]["settings"]["AdsCountValue"], 1);
  EXPECT_TRUE(logged(d[1], "Popup closed"));
  EXPECT_EQ(object(d[1], "CrossPromoPopup"), nullptr);
  std::ifstream pic(dir.path() / "data" / "PromoImage.jpg", std::ios::binary);
  std::string magic(8, '\0');
  pic.read(magic.data(), 8);
  // The stored file holds PNG data, whatever its name ends in: these eight bytes are the PNG
  // signature.
  EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");

  // The next launch, same campaign: nothing. Then the trailer plays the stored video.
  r = run(args, "wait 4\ndump\ntap TrailerButton\nwait 1\ndump\nwait 7\ndump\nwait 3\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  d = dumps(r.out);
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(object(d[0], "CrossPromoPopup"), nullptr);
  // The countdown starts from 7 and a second has passed since the tap, so about 6 are left. The
  // close button is still hidden, and so is the picture, because the video is playing.
  EXPECT_EQ((*object(d[1], "TrailerCountdown"))["text"], "6");
  EXPECT_FALSE((*object(d[1], "TrailerCloseButton"))["active"]);
  EXPECT_FALSE((*object(d[1], "TrailerPicture"))["active"]);
  // Eight seconds after the tap the 7 are over but the 9 second video is not: the label is empty
  // and the button shows.
  EXPECT_EQ((*object(d[2], "TrailerCountdown"))["text"], "");
  EXPECT_TRUE((*object(d[2], "TrailerCloseButton"))["active"]);
  EXPECT_GT((*object(d[2], "TrailerPanel"))["fields"]["VideoFiless"]["timetime"], 7.0);
  // Eleven seconds after the tap the video has ended, and the picture has taken its place.
  EXPECT_EQ(d[3]["settings"]["EndReached"], 1);
  EXPECT_TRUE((*object(d[3], "TrailerPicture"))["active"]);
  EXPECT_FALSE((*object(d[3], "TrailerVideo"))["active"]);

  // A new campaign shows once more.
  campaign = 2;
  r = run(args, "wait 4\ndump\n");
  d = dumps(r.out);
  ASSERT_EQ(d.size(), 1u);
  // Campaign 2 differs from the 1 stored when the first popup was closed, so the popup is back in
  // the same data folder.
  EXPECT_NE(object(d[0], "CrossPromoPopup"), nullptr);
}

TEST(PromoSim, DemoServicesNeedNoNetworkAndPlayTheSameEveryTime) {
  // The country is set before the first wait, so the promo is fetched for TR; the store address
  // checked below ends in /store/tr for that reason.
  const std::string script =
      "setting text CountryCode TR\nwait 4\ndump\ntap PromoImageButton\nwait 1\ndump\ntap TrailerButton\nwait 2\ndump\n";
  TempDir dir;
  auto once = [&] {
    Result r = run({"sim", "--demo-services", "--demo-country", "TR", "--demo-campaign", "7", "-"}, script);
    EXPECT_EQ(r.status, 0) << r.err;
    // The port differs from run to run; nothing else may.
    return std::regex_replace(r.out, std::regex("127\\.0\\.0\\.1:[0-9]+"), "127.0.0.1:PORT");
  };
  std::string a = once();
  auto d = dumps(a);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0]["settings"]["AdsCount"], "7");
  EXPECT_EQ(d[0]["settings"]["GameUrl"], "http://127.0.0.1:PORT/store/tr");
  ASSERT_NE(object(d[0], "CrossPromoPopup"), nullptr);
  // A tap on the picture opens the store address of the file and counts as seeing the campaign,
  // just as closing the popup did: AdsCountValue becomes 7.
  EXPECT_EQ(d[1]["opened"], json::array({"http://127.0.0.1:PORT/store/tr"}));
  EXPECT_EQ(d[1]["settings"]["PromoClicked"], 1);
  EXPECT_EQ(d[1]["settings"]["AdsCountValue"], 7);
  // Two seconds into the trailer, 7 less 2.
  EXPECT_EQ((*object(d[2], "TrailerCountdown"))["text"], "5");
  // What the player sees of the promo is the same at every run. (Which frame a download lands
  // in may move by one when the machine is loaded, so whole dumps are not compared.)
  auto e = dumps(once());
  ASSERT_EQ(e.size(), 3u);
  // The settings hold addresses with the server's port, so this comparison needs the replacement
  // made in once().
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(e[i]["settings"], d[i]["settings"]) << i;
  EXPECT_EQ((*object(e[2], "TrailerCountdown"))["text"], (*object(d[2], "TrailerCountdown"))["text"]);
}

TEST(PromoSim, QuittingWithTheTrailerPlayingEnds) {
  // The run ends while the video is decoding ahead with its queue full; the stream must stop.
  // Meant to be run with every condition wait slowed (the SlowedWaits tests).
  const std::string script = "setting text CountryCode TR\nwait 4\ntap PromoImageButton\nwait 1\ntap TrailerButton\nwait 2\ndump\n";
  // Whether the end of the run meets a full queue depends on the timing of threads, so one good
  // run would prove little.
  for (int i = 0; i < 6; ++i) {
    TempDir dir;
    apptest::Child c({"sim", "--data-dir", dir.path().string(), "--demo-services", "--demo-country", "TR",
                      "--demo-campaign", "7", "-"});
    c.write(script);
    // The limit turns a run that hangs into a failed status, where waiting without one would hang
    // the whole suite.
    Result r = c.finish(30000);
    ASSERT_EQ(r.status, 0) << "run " << i << " did not exit: " << r.err;
    auto d = dumps(r.out);
    ASSERT_EQ(d.size(), 1u);
    // Shows that the video really was on when the run ended; without that the quit would have had
    // no stream to stop.
    EXPECT_TRUE((*object(d[0], "TrailerVideo"))["active"]) << "run " << i;
  }
}

TEST(PromoSim, DownloadsAreHeldToTheirCaps) {
  TempDir dir;
  // One pixel too wide, yet tiny as a file, so its width is what gets it refused and not its
  // weight.
  const std::string wide = png(4097, 1);  // wider than 4096 pixels
  std::string noisy;                      // a picture file of over 8 MiB
  {
    engine::Picture p;
    // 1600 by 1600 at 4 bytes is 10,240,000 bytes, and noise hardly compresses, so the file stays
    // above 8 MiB while both sides stay well under 4096.
    p.width = p.height = 1600;
    p.rgba.resize(1600u * 1600u * 4);
    std::uint32_t x = 12345;
    // The unsigned product wraps at 32 bits, and the top eight bits are used because the low bits
    // of such a generator repeat quickly. The fixed start gives the same picture at each run.
    for (auto& b : p.rgba) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    auto bytes = platform::encodePng(p);
    noisy.assign(bytes.begin(), bytes.end());
  }
  // Guards the case itself: if the encoder packed the noise below 8,388,608 bytes, the download
  // would no longer test the cap.
  ASSERT_GT(noisy.size(), 8u << 20);
  LoopbackServer srv;
  auto file = [&](const std::string& picture) {
    return R"({"gameName":"Tower","storeLink":"https://store.test/tower","adsCounts":"1","imageUrls":[")" +
           srv.url(picture) + R"("]})";
  };
  // JSON allows blanks after the value, so this is still a well-formed file; the 1,048,576 blanks
  // make its size the reason for the refusal.
  const std::string huge = file("/wide.png") + std::string((1u << 20), ' ');
  srv.server.Get("/huge.json", [&](const httplib::Request&, httplib::Response& res) { res.set_content(huge, "application/json"); });
  srv.server.Get("/wide.json", [&](const httplib::Request&, httplib::Response& res) { res.set_content(file("/wide.png"), "application/json"); });
  srv.server.Get("/noisy.json", [&](const httplib::Request&, httplib::Response& res) { res.set_content(file("/noisy.png"), "application/json"); });
  srv.server.Get("/wide.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(wide, "image/png"); });
  srv.server.Get("/noisy.png", [&](const httplib::Request&, httplib::Response& res) { res.set_content(noisy, "image/png"); });
  srv.run();
  struct Case {
    const char* file;
    const char* error;  // the beginning of the logged line
  } cases[] = {{"/huge.json", "Could not download cross promo file "},
               {"/wide.json", "Texture is null"},
               {"/noisy.json", "Texture is null"}};
  for (const Case& c : cases) {
    // Opening the file for writing empties it, so each case leaves just its own address in the
    // configuration.
    write(dir.path() / "deploy.conf", "promo.enabled = true\npromo.url.other = " + srv.url(c.file) + "\n");
    Result r = run({"sim", "--config", (dir.path() / "deploy.conf").string(), "-"}, "wait 4\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    auto d = dumps(r.out);
    ASSERT_EQ(d.size(), 1u);
    bool found = false;
    // Compares beginnings, as the first error goes on after the part given in the table.
    for (const json& l : d[0]["log"]) found |= l.get<std::string>().rfind(c.error, 0) == 0;
    EXPECT_TRUE(found) << c.file << ": " << d[0]["log"].dump();
    EXPECT_EQ(object(d[0], "CrossPromoPopup"), nullptr) << c.file;
    // A refused picture must leave no id behind, or a later launch could take it for one that is
    // stored.
    EXPECT_FALSE(d[0]["settings"].contains("PictureID")) << c.file;
  }
}

TEST(PromoSim, AStalledVideoServerFallsBackToThePicture) {
  TempDir dir;
  const std::string video = demoVideo(dir);
  LoopbackServer srv;
  srv.server.Get("/v.mkv", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("video/x-matroska", [&](size_t offset, httplib::DataSink& sink) {
      // The first quarter of the file is enough for playback to begin. The 60 second pause is far
      // longer than the stall bound, so it is the player that has to give up, not the server.
      if (offset >= video.size() / 4) {
        srv.pause(std::chrono::seconds(60));  // the server says nothing more
        return false;
      }
      // The last piece is cut to end at the quarter: if that were 10,000 bytes, the pieces would
      // be 8192 and 1808.
      sink.write(video.data() + offset, std::min<size_t>(8192, video.size() / 4 - offset));
      return true;
    });
  });
  srv.run();
  // The video starts, then its server stalls: within the stall bound (8 s without a byte) the
  // panel shows the picture, and the failure is stored.
  Result r = run({"sim", "-"}, "setting text videourlId " + srv.url("/v.mkv") +
                                   "\nwait 4\ntap TrailerButton\nwait 1\ndump\nwait 12\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto d = dumps(r.out);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_TRUE((*object(d[0], "TrailerVideo"))["active"]);
  // The first dump comes one second after the tap, with the video on; this one comes at 13
  // seconds, past the 8 second bound.
  EXPECT_EQ(d[1]["settings"]["VideoPlayer_errorReceived"], 1);
  // A failure brings up the picture just as the end does, but it must not be stored as an end.
  EXPECT_EQ(d[1]["settings"]["EndReached"], 0);
  EXPECT_TRUE((*object(d[1], "TrailerPicture"))["active"]);
  EXPECT_FALSE((*object(d[1], "TrailerVideo"))["active"]);
}

TEST(PromoSim, AHugeVideoBodyFailsAndHoldsNothingUp) {
  TempDir dir;
  const std::string video = demoVideo(dir);
  // The start of a video, then 100 MB of noise that never makes a picture.
  constexpr std::size_t kBody = 100'000'000;
  LoopbackServer srv;
  srv.server.Get("/huge.mkv", [&](const httplib::Request&, httplib::Response& res) {
    // The full length is announced and the body is made piece by piece, so the 100 MB are not held
    // in memory at once.
    res.set_content_provider(kBody, "video/x-matroska", [&](size_t offset, size_t length, httplib::DataSink& sink) {
      char chunk[65536];
      std::size_t n = std::min(length, sizeof chunk);
      for (std::size_t i = 0; i < n; ++i) {
        // Each byte is worked out from its place in the whole body, so the noise is the same
        // however the library cuts the pieces. The first 20,000 bytes are read straight from the
        // video, which has to be at least that long.
        std::size_t at = offset + i;
        std::uint32_t x = static_cast<std::uint32_t>(at) * 2654435761u;
        chunk[i] = at < 20000 ? video[at] : static_cast<char>((x ^ (x >> 13)) >> 5);
      }
      // Returning false ends the transfer, either because the server is closing or because the
      // client has hung up.
      return !srv.stopping && sink.write(chunk, n);
    });
  });
  srv.run();
  const std::string url = srv.url("/huge.mkv");
  apptest::Child c({"sim", "--data-dir", (dir.path() / "data").string(), "-"});
  c.write("setting text videourlId " + url + "\nwait 4\ntap TrailerButton\nwait 3\ndump\n");
  // The limit is what checks that nothing is held up: a run that waited for the whole body without
  // end would fail here.
  Result r = c.finish(60000);
  ASSERT_EQ(r.status, 0) << r.err;
  auto d = dumps(r.out);
  ASSERT_EQ(d.size(), 1u);
  // The cap is 64 times 1024 times 1024. The body is larger, so the download is broken off before
  // it is complete.
  EXPECT_TRUE(logged(d[0], "video failed (" + url + "): it is larger than its cap of 67108864 bytes")) << d[0]["log"];
  EXPECT_EQ(d[0]["settings"]["VideoPlayer_errorReceived"], 1);
  EXPECT_TRUE((*object(d[0], "TrailerPicture"))["active"]);
}

TEST(PromoSim, AVideoAtAClosedPortFailsWithALine) {
  // A port that was just free: bound, then closed, so nothing listens there.
  int port = 0;
  {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    // The port is left at zero, which asks the system to choose a free one; getsockname then tells
    // which it was.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    // The port comes back in network byte order and has to be turned round before it is printed
    // into an address.
    port = ntohs(a.sin_port);
    close(fd);
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/v.mkv";
  Result r = run({"sim", "-"}, "setting text videourlId " + url + "\nwait 4\ntap TrailerButton\nwait 2\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto d = dumps(r.out);
  ASSERT_EQ(d.size(), 1u);
  int lines = 0;
  // Counts the lines that begin this way, as a failure repeated at every frame has to be told from
  // one said once.
  for (const json& l : d[0]["log"]) lines += l.get<std::string>().rfind("video failed (" + url + "): cannot open it: ", 0) == 0;
  EXPECT_EQ(lines, 1) << d[0]["log"];
  EXPECT_EQ(d[0]["settings"]["VideoPlayer_errorReceived"], 1);
}

TEST(DemoServices, StopEvenWhenStoppedAtOnce) {
  // Ended before their server's thread has begun to listen: each must still end.
  TempDir dir;
  // Each object is destroyed at the end of its pass, right after it was built. The passes are
  // repeated because the order of the threads varies; a stop that failed would show as a test that
  // hangs.
  for (int i = 0; i < 20; ++i) app::DemoServices d({true, "DE", 1}, dir.path());
}

TEST(PromoSim, DemoOptionsAreChecked) {
  // A country in small letters, one of three letters, a negative campaign, one that is no number,
  // and the demo services under a command other than sim. The first element spells out its type
  // because the type of the list is deduced from it.
  for (std::vector<std::string> args : {std::vector<std::string>{"sim", "--demo-country", "de", "-"},
                                        {"sim", "--demo-country", "DEU", "-"},
                                        {"sim", "--demo-campaign", "-1", "-"},
                                        {"sim", "--demo-campaign", "x", "-"},
                                        {"autoplay", "--demo-services"}}) {
    Result r = run(args);
    // Bad arguments have to end with status 2, not start a run.
    EXPECT_EQ(r.status, 2) << args[1] << " " << r.err;
  }
}
