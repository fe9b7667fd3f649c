// The FFmpeg video backend against loopback servers, and the player component over it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/world.h"
#include "platform/demo_video.h"
#include "platform/ffmpeg_video.h"
#include "web/loopback_server.h"

namespace fs = std::filesystem;

namespace {

/// The demo video, made once for the whole suite.
const std::string& demoBytes() {
  // Handlers call this from the server's threads. The language makes the first caller build a
  // local static while others wait, so the video is made once even when requests meet.
  static const std::string bytes = [] {
    fs::path p = fs::temp_directory_path() / ("quiver-video-test-" + std::to_string(getpid()) + ".mkv");
    platform::DemoVideoOptions options;
    options.seconds = 2;
    options.width = 160;
    options.height = 90;
    std::string why;
    // The lambda returns a value, so an ASSERT cannot stand here; the reason for a failure is
    // printed instead.
    EXPECT_TRUE(platform::writeDemoVideo(p.string(), options, &why)) << why;
    std::ifstream in(p, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), {});
    fs::remove(p);
    return b;
  }();
  return bytes;
}

// How a playback went. If ended is false and error is empty, the frame budget ran out first.
// versions counts the frames that brought a new picture, and frames counts those that were run.
struct Playback {
  bool ended = false;
  std::string error;
  int versions = 0;
  double lastTime = 0;
  int frames = 0;
};

/// Plays `url` in a world until it ends or fails (or a generous frame budget runs out).
Playback play(const std::string& url, platform::FfmpegVideoOptions o, int maxFrames = 2000) {
  engine::Services s;
  s.video = platform::makeFfmpegVideo(o);
  engine::World w(std::move(s));
  w.log().setEcho(false);
  engine::Object& obj = w.create("Screen");
  auto& vp = obj.add<engine::VideoPlayer>();
  vp.source = engine::VideoPlayer::Source::Url;
  vp.url = url;
  Playback r;
  // Both listeners are in place before the first frame, so a failure reported at once is not
  // missed.
  vp.loopPointReached.add([&](engine::VideoPlayer*) { r.ended = true; });
  vp.errorReceived.add([&](engine::VideoPlayer*, const std::string& m) { r.error = m; });
  std::uint64_t seen = 0;
  for (; r.frames < maxFrames && !r.ended && r.error.empty(); ++r.frames) {
    w.frame(1.0 / 60);
    // A version tells that the picture has changed. Starting from 0, the blank texture is not
    // counted, and two changes within one frame count once.
    if (vp.texture().version != seen) {
      seen = vp.texture().version;
      ++r.versions;
    }
    r.lastTime = vp.time();
    // Outside lockstep the decoder works in real time beside the frames, so the loop has to let
    // time pass. The 2 ms also give the budget a length: 20,000 frames last at least 40 seconds.
    if (!o.lockstep) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return r;
}

// Frames wait for the decoder, so the result does not depend on the speed of the machine, and no
// sound is needed. The tests shorten the stall bound where they expect a failure.
platform::FfmpegVideoOptions lockstep(double stall = 5) {
  platform::FfmpegVideoOptions o;
  o.lockstep = true;
  o.audio = false;
  o.stallSeconds = stall;
  return o;
}

}  // namespace

TEST(FfmpegVideo, PlaysAStreamToItsEndInLockstep) {
  LoopbackServer srv;
  srv.server.Get("/v.mkv", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(demoBytes(), "video/x-matroska");
  });
  srv.run();
  Playback a = play(srv.url("/v.mkv"), lockstep());
  EXPECT_TRUE(a.ended) << a.error;
  // The demo video lasts 2 seconds; the margin is three frames of 1/60.
  EXPECT_NEAR(a.lastTime, 2.0, 0.05);
  EXPECT_GE(a.versions, 50);  // 60 pictures; a frame shows at most one
  // A second world and a second request for the same bytes. Equal counts show that neither the
  // network nor the threads shift what a lockstep run sees.
  Playback b = play(srv.url("/v.mkv"), lockstep());
  EXPECT_EQ(a.frames, b.frames);  // the end comes in the same frame at every run
  EXPECT_EQ(a.versions, b.versions);
}

TEST(FfmpegVideo, RefusesEveryInputButTheNetworkProtocols) {
  // Besides the file scheme and a bare path, the list has FFmpeg's concat, pipe and subfile
  // protocols, which read local input under another name, then an empty address and one without a
  // host.
  for (const char* url : {"file:///etc/hostname", "/etc/hostname", "concat:/etc/hostname|/etc/hostname",
                          "pipe:0", "", "http://", "subfile,,start,0,end,10,,:/etc/hostname"}) {
    Playback r = play(url, lockstep(2), 50);
    // A refusal has to be reported as an error; a stream that stayed silent would just use up the
    // 50 frames and fail here.
    EXPECT_FALSE(r.error.empty()) << url;
    EXPECT_FALSE(r.ended) << url;
  }
}

TEST(FfmpegVideo, APlaylistCannotReachALocalFile) {
  // The white list holds for inputs opened by the stream itself, not only for the address.
  LoopbackServer srv;
  srv.server.Get("/list.m3u8", [](const httplib::Request&, httplib::Response& res) {
    // The playlist itself comes over HTTP and is well formed, but its one segment is a local file.
    res.set_content("#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nfile:///etc/hostname\n#EXT-X-ENDLIST\n",
                    "application/vnd.apple.mpegurl");
  });
  srv.run();
  Playback r = play(srv.url("/list.m3u8"), lockstep(2), 200);
  EXPECT_FALSE(r.error.empty());
  EXPECT_FALSE(r.ended);
}

TEST(FfmpegVideo, NotAVideoIsAnError) {
  LoopbackServer srv;
  srv.server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
    // The answer claims to be a video, so it has to be refused for what it contains.
    res.set_content(std::string(5000, 'x'), "video/x-matroska");
  });
  srv.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  srv.run();
  for (const char* path : {"/text", "/missing"}) {
    Playback r = play(srv.url(path), lockstep(2), 200);
    EXPECT_FALSE(r.error.empty()) << path;
    EXPECT_FALSE(r.ended) << path;
  }
}

TEST(FfmpegVideo, AStreamCutShortIsAnErrorNotAnEnd) {
  LoopbackServer srv;
  // Chunked: the cut looks like a clean end of the answer; only the timestamps tell.
  srv.server.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("video/x-matroska", [](size_t offset, httplib::DataSink& sink) {
      const std::string& b = demoBytes();
      // Half of the file, followed by a proper end of the chunked body: as far as HTTP goes, the
      // answer is complete.
      if (offset >= b.size() / 2) {
        sink.done();
        return true;
      }
      // The last piece is cut so that no byte beyond the half is sent.
      sink.write(b.data() + offset, std::min<size_t>(4096, b.size() / 2 - offset));
      return true;
    });
  });
  // With a length: the server closes before it.
  srv.server.Get("/length", [](const httplib::Request&, httplib::Response& res) {
    // The whole length is announced, but the provider gives up at the half, so the connection
    // closes with bytes still owed.
    res.set_content_provider(demoBytes().size(), "video/x-matroska",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               const std::string& b = demoBytes();
                               if (offset >= b.size() / 2) return false;
                               sink.write(b.data() + offset, std::min<size_t>(4096, b.size() / 2 - offset));
                               return true;
                             });
  });
  srv.run();
  for (const char* path : {"/chunked", "/length"}) {
    Playback r = play(srv.url(path), lockstep(3));
    // Either way the timestamps stop at about half, and taking that for the end would store a
    // trailer as watched to its end.
    EXPECT_FALSE(r.ended) << path;
    EXPECT_FALSE(r.error.empty()) << path;
  }
}

TEST(FfmpegVideo, AStalledServerFailsTheStream) {
  LoopbackServer srv;
  srv.server.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("video/x-matroska", [&](size_t offset, httplib::DataSink& sink) {
      const std::string& b = demoBytes();
      // A third of the video is sent without delay, so the stall meets a stream that has already
      // begun.
      if (offset >= b.size() / 3) {
        srv.pause(std::chrono::seconds(60));  // says nothing more
        return false;
      }
      sink.write(b.data() + offset, std::min<size_t>(4096, b.size() / 3 - offset));
      return true;
    });
  });
  srv.run();
  // In a window nothing waits on the decoder; the stall bound ends the stream.
  platform::FfmpegVideoOptions o;
  o.audio = false;
  o.stallSeconds = 1;
  // The budget is at least 40 seconds, far more than the bound of one second, so running out of
  // frames does not stand in for the error.
  Playback r = play(srv.url("/stall"), o, 20000);
  EXPECT_FALSE(r.ended);
  EXPECT_FALSE(r.error.empty());
}

TEST(FfmpegVideo, AStreamTooBigTooSlowOrWithNoPictureFailsAndSaysWhy) {
  LoopbackServer srv;
  srv.server.Get("/v.mkv", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(demoBytes(), "video/x-matroska");
  });
  // The start of a video, then bytes that never make a picture, trickled so the stall bound
  // never ends it.
  srv.server.Get("/endless", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("video/x-matroska", [&](size_t offset, httplib::DataSink& sink) {
      const std::string& b = demoBytes();
      // The first 1000 bytes are the real beginning of the file, which lets it be recognised as a
      // video; a write that falls short is taken up again from its offset.
      if (offset < 1000) return sink.write(b.data() + offset, 1000 - offset);
      // 512 bytes about every 20 ms keep the 5 second stall bound from being reached.
      srv.pause(std::chrono::milliseconds(20));
      static const std::string junk(512, '\x7f');
      return !srv.stopping && sink.write(junk.data(), junk.size());
    });
  });
  // The whole video, at a fraction of the pace it plays at (but never stalling).
  srv.server.Get("/trickle", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("video/x-matroska", [&](size_t offset, httplib::DataSink& sink) {
      const std::string& b = demoBytes();
      if (offset >= b.size()) {
        sink.done();
        return true;
      }
      srv.pause(std::chrono::milliseconds(40));
      // 256 bytes every 40 ms are at most 6400 bytes a second. The pauses are far below the stall
      // bound of one second used for this stream, so another limit has to end it.
      return !srv.stopping && sink.write(b.data() + offset, std::min<size_t>(256, b.size() - offset));
    });
  });
  srv.run();
  platform::FfmpegVideoOptions capped = lockstep();
  // The file itself is good and is served in full, so its size is the one thing that can make it
  // fail.
  capped.maxBytes = static_cast<std::int64_t>(demoBytes().size() / 2);
  Playback r = play(srv.url("/v.mkv"), capped);
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(r.error, "it is larger than its cap of " + std::to_string(capped.maxBytes) + " bytes");

  platform::FfmpegVideoOptions slow = lockstep();
  // One second to the first picture, while the stall bound stays at 5, so the message shows which
  // of the two limits ended the stream.
  slow.prepareSeconds = 1;
  r = play(srv.url("/endless"), slow);
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(r.error, "no picture within 1 s");

  // A headless run waits on the decoder, but not for as long as a slow download takes.
  r = play(srv.url("/trickle"), lockstep(1));
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(r.error, "it does not keep up with playback (the run waited 2 s for it)");
}

TEST(FfmpegVideo, RemovingThePlayerEndsItsDownload) {
  LoopbackServer srv;
  // Written by the server's thread and read by the test's, so they have to be atomic.
  std::atomic<bool> served{false}, hungUp{false};
  srv.server.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("video/x-matroska", [&](size_t offset, httplib::DataSink& sink) {
      const std::string& b = demoBytes();
      srv.pause(std::chrono::milliseconds(5));
      // The file is sent over and over, so the download cannot finish by itself. A piece stops at
      // the end of the file: with 1000 bytes and an offset of 900, it has 100.
      std::size_t n = std::min<std::size_t>(512, b.size() - offset % b.size());
      served = true;
      if (srv.stopping || !sink.write(b.data() + offset % b.size(), n)) {
        // A write also ends when the server is being stopped; that must not count as the player
        // hanging up.
        hungUp = !srv.stopping;
        return false;
      }
      return true;
    });
  });
  srv.run();
  engine::Services s;
  platform::FfmpegVideoOptions o;
  o.audio = false;
  s.video = platform::makeFfmpegVideo(o);
  engine::World w(std::move(s));
  w.log().setEcho(false);
  engine::Object& obj = w.create("Screen");
  auto& vp = obj.add<engine::VideoPlayer>();
  vp.source = engine::VideoPlayer::Source::Url;
  vp.url = srv.url("/slow");
  // Up to 2 seconds for the first request to arrive; the frames are what start the player.
  for (int i = 0; i < 400 && !served; ++i) {
    w.frame(1.0 / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Without a download under way, the wait for a hang-up below would say nothing about the
  // removal.
  ASSERT_TRUE(served);
  obj.remove();
  // One frame carries out the removal.
  w.frame(1.0 / 60);
  // Up to 10 seconds, with no more frames run. The world is still alive, so the hang-up must come
  // from the removal and not from the world's own end.
  for (int i = 0; i < 1000 && !hungUp; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(hungUp) << "the server is still asked for bytes";
}
