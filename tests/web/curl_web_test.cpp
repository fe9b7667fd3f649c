// The libcurl backend against loopback servers: each outcome, each cap, redirects, pictures.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "loopback_server.h"
#include "platform/curl_web.h"
#include "platform/sdl_pictures.h"

using engine::WebKind;
using engine::WebOutcome;
using engine::WebResponse;

namespace {

/// Caps small enough that every failure ends in a second or two.
engine::WebLimits testLimits() {
  // The tests below pick body sizes, picture sides and delays around these numbers, so changing
  // one here means revisiting the cases that sit on it. For example, 1000 text bytes is exactly
  // the size of the /at-cap body, and a side of 64 is what the 65-pixel picture exceeds by one.
  engine::WebLimits l;
  l.connectSeconds = 2;
  l.totalSeconds = 3;
  l.lowSpeedBytes = 1;
  l.lowSpeedSeconds = 1;
  l.textBytes = 1000;
  l.pictureBytes = 100000;
  l.pictureMaxSide = 64;
  return l;
}

// Owns a log and a backend with its own limits, so each test starts with nothing in flight. The
// log is declared before the backend that is given it; members are destroyed in reverse order, so
// the log outlives the backend.
struct Client {
  explicit Client(engine::WebLimits limits = testLimits()) {
    log.setEcho(false);
    platform::CurlWebOptions o;
    o.limits = limits;
    o.settleSeconds = 0.05;  // each poll waits a little, so the loop below does not spin
    web = platform::openCurlWeb(o, log);
  }
  /// Polls until the request ends; the caps guarantee it does.
  WebResponse get(const std::string& url, WebKind kind = WebKind::Text) {
    // Holding this reference for the whole call keeps the request alive; the last test shows that
    // letting go of it ends the request.
    engine::WebRequestRef r = web->start(url, kind);
    EXPECT_FALSE(r->done()) << "answered inside start()";
    // A bound rather than an endless loop: 2000 polls that each wait the full 0.05 s make 100 s,
    // far past the 3 s total cap, so a request that never ends fails the check below instead of
    // hanging the run.
    for (int i = 0; i < 2000 && !r->done(); ++i) web->poll();
    EXPECT_TRUE(r->done()) << url;
    return r->response();
  }
  engine::Log log;
  std::unique_ptr<engine::Web> web;
};

// Encodes a w by h picture whose RGBA byte i is i * 7 modulo 256. The pattern can be recomputed
// from the index alone, which is how the decoding test compares every byte after the round trip.
// For 3 by 2 there are 24 bytes, ending in 23 * 7 = 161.
std::string pngOf(int w, int h) {
  engine::Picture p;
  p.width = w;
  p.height = h;
  p.rgba.resize(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint8_t> png = platform::encodePng(p);
  return std::string(png.begin(), png.end());
}

// Makes a one-colour JPEG by saving it to a temporary file and reading that back; the process id
// in the name keeps test processes running side by side apart. If the file cannot be opened the
// result is empty. JPEG is lossy, so callers compare only the dimensions.
std::string jpegOf(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 40, 40, 255));
  std::string path = testing::TempDir() + "quiver-web-test-" + std::to_string(getpid()) + ".jpg";
  IMG_SaveJPG(s, path.c_str(), 90);
  SDL_FreeSurface(s);
  FILE* f = std::fopen(path.c_str(), "rb");
  std::string bytes;
  if (f) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  std::remove(path.c_str());
  return bytes;
}

}  // namespace

// A 404 or 503 is still a complete answer: the outcome is ProtocolError, but the status and the
// body must reach the caller unchanged.
TEST(CurlWeb, TextAndStatusOutcomes) {
  LoopbackServer s;
  s.server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"status\":\"success\"}", "application/json");
  });
  s.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("{\"message\":\"no such campaign\"}", "application/json");
  });
  s.server.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
    res.status = 503;
    res.set_content("down", "text/plain");
  });
  s.run();
  Client c;
  struct Case {
    const char* path;
    WebOutcome outcome;
    long status;
    const char* body;
  } cases[] = {
      {"/ok", WebOutcome::Success, 200, "{\"status\":\"success\"}"},
      {"/missing", WebOutcome::ProtocolError, 404, "{\"message\":\"no such campaign\"}"},
      {"/broken", WebOutcome::ProtocolError, 503, "down"},
  };
  for (const Case& k : cases) {
    WebResponse r = c.get(s.url(k.path));
    EXPECT_EQ(r.result, k.outcome) << k.path << ": " << r.error;
    EXPECT_EQ(r.status, k.status) << k.path;
    EXPECT_EQ(r.text, k.body) << k.path;
  }
}

TEST(CurlWeb, NoServerIsAConnectionError) {
  // A port that was just free: bound, then closed, so nothing listens there.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Zero initialisation leaves the port at 0, which asks the system to choose a free one at bind;
  // getsockname then reads back which it was.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  Client c;
  WebResponse r = c.get("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/");
  EXPECT_EQ(r.result, WebOutcome::ConnectionError);
  // No HTTP answer arrived, so there is no status to report and the error text alone carries the
  // reason.
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.error.empty());
}

// Refusals take the same path as network failures: get() also checks that start() has not answered
// yet, so the outcome must arrive through a poll even when no connection is needed.
TEST(CurlWeb, AddressesOtherThanHttpNeverLeave) {
  Client c;
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://x/", "http://", "/etc/passwd",
                          "http://127.0.0.1/\n", "javascript:alert(1)"}) {
    WebResponse r = c.get(url);
    EXPECT_EQ(r.result, WebOutcome::ConnectionError) << url;
  }
}

TEST(CurlWeb, StallsAndTricklesEndWithinTheirCaps) {
  LoopbackServer s;
  // Headers never come.
  s.server.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    // The pause returns early once the server is stopping. A plain 60 s sleep would hold up the
    // server's destructor, which joins the listening thread.
    s.pause(std::chrono::seconds(60));
    res.set_content("late", "text/plain");
  });
  // A body that never ends, one byte at a time: slower than the low-speed floor ...
  s.server.Get("/trickle-slow", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
      // One byte in 2.5 s is below the floor of 1 byte per second measured over 1 s.
      s.pause(std::chrono::milliseconds(2500));
      return !s.stopping && sink.write("x", 1);
    });
  });
  // ... and just above it, so only the whole-request cap ends it.
  s.server.Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
      // One byte every 0.4 s is about 2.5 bytes per second before chunk framing, so the low-speed
      // rule is satisfied and the 3 s total has to end it.
      s.pause(std::chrono::milliseconds(400));
      return !s.stopping && sink.write("x", 1);
    });
  });
  s.run();
  Client c;
  for (const char* path : {"/stall", "/trickle-slow", "/trickle"}) {
    WebResponse r = c.get(s.url(path));
    EXPECT_EQ(r.result, WebOutcome::ConnectionError) << path;
    // Leaving out the first letter matches both "Timeout" and "timeout".
    EXPECT_NE(r.error.find("imeout"), std::string::npos) << path << ": " << r.error;
  }
}

TEST(CurlWeb, BodiesCutShortOrOverTheirCap) {
  LoopbackServer s;
  s.server.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
    // The first call, at offset 0, sends 10 bytes; the next comes with offset 10 and returns
    // false, which breaks off the response short of its declared length.
    res.set_content_provider(100, "text/plain", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // hangs up after 10 of the 100 bytes promised
      sink.write("0123456789", 10);
      return true;
    });
  });
  s.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(5000, 'a'), "text/plain");
  });
  // Chunked answers declare no length in advance, so the cap can only be applied while counting
  // what arrives: two pieces of 500 reach 1000, and the third goes over.
  s.server.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= 5000) {
        sink.done();
        return true;
      }
      return sink.write(std::string(500, 'a').data(), 500);
    });
  });
  // Being over the cap takes precedence over the HTTP status: this ends as DataProcessingError,
  // not as the ProtocolError a short 500 answer would give.
  s.server.Get("/big-error", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content(std::string(5000, 'e'), "text/plain");
  });
  // The cap is inclusive: exactly 1000 bytes still succeed.
  s.server.Get("/at-cap", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(1000, 'a'), "text/plain");
  });
  s.run();
  Client c;
  struct Case {
    const char* path;
    WebOutcome outcome;
  } cases[] = {
      {"/cut", WebOutcome::ConnectionError},
      {"/big", WebOutcome::DataProcessingError},
      {"/big-chunked", WebOutcome::DataProcessingError},
      {"/big-error", WebOutcome::DataProcessingError},
      {"/at-cap", WebOutcome::Success},
  };
  for (const Case& k : cases) {
    WebResponse r = c.get(s.url(k.path));
    EXPECT_EQ(r.result, k.outcome) << k.path << ": " << r.error;
  }
}

TEST(CurlWeb, RedirectsAreFollowedFiveTimesAndOnlyToTheWeb) {
  LoopbackServer s;
  // Each hop redirects to the number below it, so /hop/5 takes five redirects to reach /hop/0 and
  // succeeds, while /hop/6 needs a sixth and fails.
  s.server.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    int n = std::stoi(req.matches[1]);
    if (n == 0)
      res.set_content("arrived", "text/plain");
    else
      res.set_redirect("/hop/" + std::to_string(n - 1));
  });
  s.server.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  s.server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("file:///etc/passwd");
  });
  // The target is this server's own port, so something is listening there.
  s.server.Get("/to-ftp", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("ftp://127.0.0.1:" + std::to_string(s.port()) + "/");
  });
  s.run();
  Client c;
  WebResponse five = c.get(s.url("/hop/5"));
  EXPECT_EQ(five.result, WebOutcome::Success) << five.error;
  EXPECT_EQ(five.text, "arrived");
  for (const char* path : {"/hop/6", "/loop", "/to-file", "/to-ftp"}) {
    WebResponse r = c.get(s.url(path));
    EXPECT_EQ(r.result, WebOutcome::ConnectionError) << path;
    // The body of a redirect answer must not be passed off as the result.
    EXPECT_TRUE(r.text.empty()) << path;
  }
}

TEST(CurlWeb, PicturesDecodeOrFailAsDataProcessing) {
  const std::string png = pngOf(3, 2), jpeg = jpegOf(5, 4), wide = pngOf(65, 1);
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(jpeg.empty());
  LoopbackServer s;
  auto serve = [&](const char* path, const std::string& body) {
    // The body is captured by copy because some callers pass temporaries that are gone before a
    // request arrives. Everything is labelled image/png, even the JPEG and the HTML page, so the
    // outcome has to follow from the bytes and not from the declared type.
    s.server.Get(path, [body](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "image/png");
    });
  };
  serve("/a.png", png);
  serve("/a.jpg", jpeg);
  serve("/wide.png", wide);                     // 65 pixels: over the test cap of 64
  // The PNG signature and IHDR chunk take 8 + 25 = 33 bytes, so a cut at 40 leaves a readable size
  // but ends inside the next chunk.
  serve("/cut.png", png.substr(0, 40));         // a header and no pixels
  serve("/page.html", "<html><body>hello</body></html>");
  serve("/huge.png", std::string(200000, 'p'));  // over the byte cap
  s.run();
  Client c;
  WebResponse a = c.get(s.url("/a.png"), WebKind::Picture);
  ASSERT_EQ(a.result, WebOutcome::Success) << a.error;
  ASSERT_TRUE(a.picture);
  EXPECT_EQ(a.picture->width, 3);
  EXPECT_EQ(a.picture->height, 2);
  for (std::size_t i = 0; i < a.picture->rgba.size(); ++i)
    ASSERT_EQ(a.picture->rgba[i], static_cast<std::uint8_t>(i * 7)) << "byte " << i;
  WebResponse j = c.get(s.url("/a.jpg"), WebKind::Picture);
  ASSERT_EQ(j.result, WebOutcome::Success) << j.error;
  EXPECT_EQ(j.picture->width, 5);
  EXPECT_EQ(j.picture->height, 4);
  for (const char* path : {"/wide.png", "/cut.png", "/page.html", "/huge.png"}) {
    WebResponse r = c.get(s.url(path), WebKind::Picture);
    EXPECT_EQ(r.result, WebOutcome::DataProcessingError) << path;
    EXPECT_FALSE(r.picture) << path;
  }
}

TEST(CurlWeb, PictureSizesAreReadFromTheHeaderAlone) {
  const std::string png = pngOf(300, 20), jpeg = jpegOf(33, 17);
  // The span only views the string. The temporaries from substr() below live until the end of the
  // full expression, long enough for the call they are passed to.
  auto bytes = [](const std::string& s) {
    return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  // Width and height end at byte 24 of a PNG: 8 of signature, 4 of chunk length, 4 of chunk type,
  // then 4 for each side. The 20-byte prefix further down lacks the height and must give no size.
  auto p = platform::sniffPictureSize(bytes(png.substr(0, 24)));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 300);
  EXPECT_EQ(p->height, 20);
  auto q = platform::sniffPictureSize(bytes(jpeg));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->width, 33);
  EXPECT_EQ(q->height, 17);
  EXPECT_FALSE(platform::sniffPictureSize(bytes(png.substr(0, 20))));
  EXPECT_FALSE(platform::sniffPictureSize(bytes("GIF89a....")));
  // The side cap refuses before decoding.
  EXPECT_FALSE(platform::decodePicture(bytes(png), 299));
  // The side cap is inclusive: a width of 300 passes at 300 and is refused at 299.
  EXPECT_TRUE(platform::decodePicture(bytes(png), 300));
  // A chunk that claims more bytes than follow (libpng would read on past the end for ever).
  std::string longChunk = png.substr(0, 33) + std::string("\0\0\x01\x09pHYs", 8) + "12345678";
  // The length field 00 00 01 09 claims 265 bytes, but only 8 follow. The explicit count of 8 when
  // building the string keeps its leading zero bytes, which would otherwise end it at once.
  EXPECT_FALSE(platform::decodePicture(bytes(longChunk), 300));
}

TEST(CurlWeb, ARequestNobodyWaitsForIsDropped) {
  LoopbackServer s;
  s.server.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    s.pause(std::chrono::seconds(60));
    res.set_content("late", "text/plain");
  });
  s.run();
  Client c;
  {
    // The inner block is what drops the request: r is its only holder in the test, and once it
    // goes out of scope the next poll must take the transfer out of flight, well before any cap
    // would.
    engine::WebRequestRef r = c.web->start(s.url("/stall"), WebKind::Text);
    c.web->poll();
    EXPECT_EQ(c.web->inFlight(), 1u);
  }
  c.web->poll();
  EXPECT_EQ(c.web->inFlight(), 0u);
}
