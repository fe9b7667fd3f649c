// Sound through SDL_mixer, on SDL's dummy and disk drivers, and the silent fallback when no
// device can be opened.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/world.h"
#include "platform/sdl_audio.h"

using namespace engine;

namespace {

/// Sets an environment variable for the scope, then puts the old value back.
class EnvScope {
 public:
  EnvScope(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~EnvScope() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

Clip tone(double seconds, int rate = 44100) {
  Clip c;
  c.name = "tone";
  c.sampleRate = rate;
  c.samples.resize(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < c.samples.size(); ++i)
    c.samples[i] = static_cast<std::int16_t>(8000 * std::sin(double(i) * 2 * 3.14159265 * 440 / rate));
  return c;
}

/// Waits (real time) until the condition holds or the time is up.
template <class F>
bool eventually(F f, double seconds = 3) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return f();
}

}  // namespace

TEST(Audio, PlaysStopsLoopsAndKnowsWhatIsPlaying) {
  EnvScope driver("SDL_AUDIODRIVER", "dummy");
  Log log;
  log.setEcho(false);
  std::unique_ptr<AudioBackend> audio = platform::openSdlAudio(log);
  if (!audio) GTEST_SKIP() << "SDL's dummy audio driver did not open here";
  Clip longClip = tone(2), shortClip = tone(0.03), otherRate = tone(0.5, 22050);

  int a = audio->play(longClip, false, 0.8f);
  ASSERT_GE(a, 0);
  EXPECT_TRUE(audio->isPlaying(a));
  audio->stop(a);
  EXPECT_FALSE(audio->isPlaying(a));

  // A sound that ends is no longer playing.
  int s = audio->play(shortClip, false, 1);
  ASSERT_GE(s, 0);
  EXPECT_TRUE(eventually([&] { return !audio->isPlaying(s); }));

  // A looped one goes on past its length until stopped.
  int loop = audio->play(shortClip, true, 1);
  ASSERT_GE(loop, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(audio->isPlaying(loop));
  audio->stop(loop);
  EXPECT_FALSE(audio->isPlaying(loop));

  // Clips at other rates are converted for the device.
  int r = audio->play(otherRate, false, 1);
  EXPECT_GE(r, 0);
  audio->stop(r);

  // 32 channels: with all of them busy a new sound is refused, the others play on.
  std::vector<int> ids;
  for (int i = 0; i < 32; ++i) ids.push_back(audio->play(shortClip, true, 0.1f));
  for (int id : ids) EXPECT_GE(id, 0);
  EXPECT_EQ(audio->play(shortClip, false, 1), -1);
  for (int id : ids) EXPECT_TRUE(audio->isPlaying(id));
  for (int id : ids) audio->stop(id);

  // Empty clips play nothing.
  EXPECT_EQ(audio->play(Clip{}, false, 1), -1);
  EXPECT_FALSE(audio->isPlaying(-1));
}

TEST(Audio, AnOldIdNeverStopsTheSoundThatNowUsesItsChannel) {
  EnvScope driver("SDL_AUDIODRIVER", "dummy");
  Log log;
  log.setEcho(false);
  std::unique_ptr<AudioBackend> audio = platform::openSdlAudio(log);
  if (!audio) GTEST_SKIP() << "SDL's dummy audio driver did not open here";
  Clip shortClip = tone(0.02), music = tone(1);
  int old = audio->play(shortClip, false, 1);
  ASSERT_GE(old, 0);
  ASSERT_TRUE(eventually([&] { return !audio->isPlaying(old); }));
  int now = audio->play(music, true, 1);  // takes the first free channel: the same one
  ASSERT_GE(now, 0);
  EXPECT_NE(now, old);
  EXPECT_FALSE(audio->isPlaying(old));
  audio->stop(old);  // as an arrow's sound source does when the arrow goes
  EXPECT_TRUE(audio->isPlaying(now));
  audio->stop(now);
}

TEST(Audio, WithNoDeviceTheGameRunsSilent) {
  EnvScope driver("SDL_AUDIODRIVER", "no-such-driver");
  Log log;
  log.setEcho(false);
  EXPECT_EQ(platform::openSdlAudio(log), nullptr);
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("sound"), std::string::npos) << lines[0];

  // The world then uses its silent backend, which still follows each clip's length.
  Services services;
  services.audio = platform::openSdlAudio(log);
  World w(std::move(services));
  w.log().setEcho(false);
  AudioSource& src = w.create("Arrow-Audio").add<AudioSource>();
  src.clip = std::make_shared<Clip>(tone(0.1));
  src.play();
  EXPECT_TRUE(src.isPlaying());
  for (int i = 0; i < 12; ++i) w.frame(1.0 / 60);
  EXPECT_FALSE(src.isPlaying());
}

TEST(Audio, TheDiskDriverPlaysThroughAWorld) {
  std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("quiver-audio-" + std::to_string(::getpid()) + ".raw");
  EnvScope driver("SDL_AUDIODRIVER", "disk");
  EnvScope out("SDL_DISKAUDIOFILE", file.c_str());
  {
    Log log;
    log.setEcho(false);
    std::unique_ptr<AudioBackend> backend = platform::openSdlAudio(log);
    if (!backend) GTEST_SKIP() << "SDL's disk audio driver did not open here";
    Services services;
    services.audio = std::move(backend);
    World w(std::move(services));
    w.log().setEcho(false);
    AudioSource& src = w.create("Menu-Audio").add<AudioSource>();
    src.clip = std::make_shared<Clip>(tone(0.5));
    src.loop = true;
    src.play();
    for (int i = 0; i < 5; ++i) w.frame(1.0 / 60);
    EXPECT_TRUE(src.isPlaying());
    src.stop();
    EXPECT_FALSE(src.isPlaying());
    src.play();  // still playing when the world goes: closing must not crash
  }
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}
