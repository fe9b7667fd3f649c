// A video's sound reaches the sound device: the demo video, played from a loopback server with
// its sound routed to a sound source, through SDL's disk driver (which writes what it plays).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/world.h"
#include "platform/demo_video.h"
#include "platform/ffmpeg_video.h"
#include "platform/sdl_audio.h"
#include "web/loopback_server.h"

namespace fs = std::filesystem;

// Renders a three-second demo video to a temp directory, serves it from memory, and runs a world
// frame by frame until the raw file written by SDL's disk driver holds a loud sample. Finding one
// proves the whole path, from decoding through the audio source to the device.
TEST(VideoSound, TheSoundTrackPlaysThroughTheTargetSource) {
  fs::path dir = fs::temp_directory_path() / ("quiver-video-sound-" + std::to_string(getpid()));
  fs::create_directories(dir);
  platform::DemoVideoOptions options;
  options.seconds = 3;
  options.width = 160;
  options.height = 90;
  ASSERT_TRUE(platform::writeDemoVideo((dir / "v.mkv").string(), options));
  std::ifstream in(dir / "v.mkv", std::ios::binary);
  const std::string video{std::istreambuf_iterator<char>(in), {}};

  LoopbackServer srv;
  srv.server.Get("/v.mkv", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(video, "video/x-matroska");
  });
  srv.run();

  const fs::path raw = dir / "out.raw";
  // Both variables must be set before openSdlAudio, since SDL reads them while it opens the driver
  // and the device.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  {
    // Declared before the world, so it is destroyed after it. The block closes before the
    // directory is removed.
    engine::Log log;
    log.setEcho(false);
    std::unique_ptr<engine::AudioBackend> backend = platform::openSdlAudio(log);
    if (!backend) GTEST_SKIP() << "SDL's disk audio driver did not open here";
    engine::Services s;
    s.audio = std::move(backend);
    platform::FfmpegVideoOptions o;
    o.audio = true;
    s.video = platform::makeFfmpegVideo(o);
    engine::World w(std::move(s));
    w.log().setEcho(false);
    engine::Object& screen = w.create("Screen");
    auto& vp = screen.add<engine::VideoPlayer>();
    auto& sound = screen.add<engine::AudioSource>();
    vp.source = engine::VideoPlayer::Source::Url;
    vp.url = srv.url("/v.mkv");
    vp.enableAudioTrack(0, true);
    vp.setTargetAudioSource(0, &sound);
    // Real time, as in the window: the device reads the sound as it is decoded.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::uintmax_t written = 0;
    bool loud = false;
    while (std::chrono::steady_clock::now() < end && !loud) {
      w.frame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
      std::error_code ec;
      written = fs::exists(raw, ec) ? fs::file_size(raw, ec) : 0;
      if (written > 44100) {
        std::ifstream r(raw, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(r), {}};
        // The device may still be writing, so the byte count can be odd; i + 1 keeps a lone last
        // byte out.
        for (std::size_t i = 0; i + 1 < bytes.size() && !loud; i += 2) {
          // Joins two bytes, low one first: D0 07 gives 2000, still quiet, and D1 07 gives 2001,
          // loud. Without the unsigned cast a low byte of D0 would sign-extend and overwrite the
          // high byte.
          auto v = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) | (bytes[i + 1] << 8));
          loud = v > 2000 || v < -2000;
        }
      }
    }
    EXPECT_TRUE(vp.isPlaying() || vp.time() > 0);
    EXPECT_TRUE(loud) << written << " bytes written, all quiet";
  }
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("SDL_DISKAUDIOFILE");
  fs::remove_all(dir);
}
