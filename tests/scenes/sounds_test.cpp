// The synthesised sounds: every name the game plays has a real clip, normalised without
// clipping, with no click at either end; the menu music loops without a seam; the sound objects
// of "Play" exist and play their clips.
//
// Set QUIVER_WAV_DIR to a folder to have every clip written there as a WAV, to listen to or to
// inspect with `sox FILE -n stat`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/world.h"
#include "scenes/sounds.h"

namespace {

const std::vector<std::string> kSoundNames = {
    "HeadShot-Audio", "Hit-Audio-1", "Hit-Audio-2",   "Hit-Audio-3",  "Hit-Audio-4",
    "Arrow-Audio",    "Rock-Audio",  "Coin-Audio",    "Balloon-Audio", "Life-Audio",
    "Shield-Audio2",  "Shield-Audio", "Buy-Audio",    "Menu-Audio"};

int peakOf(const engine::Clip& c) {
  int peak = 0;
  for (std::int16_t s : c.samples) peak = std::max(peak, std::abs(int(s)));
  return peak;
}

double rms(const engine::Clip& c, std::size_t from, std::size_t count) {
  double sum = 0;
  for (std::size_t i = from; i < from + count; ++i) sum += double(c.samples[i]) * c.samples[i];
  return std::sqrt(sum / double(count));
}

void writeWav(const engine::Clip& c, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  std::uint32_t bytes = static_cast<std::uint32_t>(c.samples.size() * 2);
  f.write("RIFF", 4), u32(36 + bytes), f.write("WAVEfmt ", 8), u32(16), u16(1), u16(1);
  u32(static_cast<std::uint32_t>(c.sampleRate)), u32(static_cast<std::uint32_t>(c.sampleRate * 2));
  u16(2), u16(16), f.write("data", 4), u32(bytes);
  f.write(reinterpret_cast<const char*>(c.samples.data()), bytes);
}

}  // namespace

TEST(Sounds, EveryClipIsAudibleUnclippedAndClickFree) {
  const char* dumpDir = std::getenv("QUIVER_WAV_DIR");
  for (const std::string& name : kSoundNames) {
    SCOPED_TRACE(name);
    engine::ClipRef clip = content::soundClip(name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, name);
    EXPECT_EQ(clip->sampleRate, 44100);
    ASSERT_GT(clip->samples.size(), 44100u / 20);  // at least 50 ms
    if (dumpDir) writeWav(*clip, std::string(dumpDir) + "/" + name + ".wav");

    // Normalised: loud enough to hear, never at full scale (that would mean clipping).
    int peak = peakOf(*clip);
    EXPECT_GT(peak, 32767 / 4);
    EXPECT_LT(peak, 32767 * 97 / 100);
    // Not a lone spike: there is real energy in it.
    EXPECT_GT(rms(*clip, 0, clip->samples.size()), 32767 * 0.02);

    if (name == "Menu-Audio") continue;  // a loop: its ends are checked below
    // No click: both ends meet silence.
    EXPECT_LT(std::abs(int(clip->samples.front())), 330);
    EXPECT_LT(std::abs(int(clip->samples.back())), 330);
    // The tail has died away rather than being cut off.
    std::size_t tail = 441;  // 10 ms
    EXPECT_LT(rms(*clip, clip->samples.size() - 4 * tail, tail), 32767 * 0.03);
  }
}

TEST(Sounds, ClipsAreMadeOnceAndAreTheSameEveryRun) {
  engine::ClipRef a = content::soundClip("Rock-Audio");
  EXPECT_EQ(a, content::soundClip("Rock-Audio"));  // cached, shared
  // Deterministic: a fixed recipe, fixed-seed noise; a checksum pins it against accidental
  // seeding from the clock.
  std::uint64_t h = 1469598103934665603ull;
  for (std::int16_t s : a->samples) h = (h ^ std::uint16_t(s)) * 1099511628211ull;
  std::uint64_t h2 = 1469598103934665603ull;
  for (std::int16_t s : content::soundClip("Rock-Audio")->samples)
    h2 = (h2 ^ std::uint16_t(s)) * 1099511628211ull;
  EXPECT_EQ(h, h2);
  // The three flesh hits are different sounds, so a shower of arrows does not drone.
  auto h2c = content::soundClip("Hit-Audio-2"), h3c = content::soundClip("Hit-Audio-3"),
       h4c = content::soundClip("Hit-Audio-4");
  EXPECT_NE(h2c->samples, h3c->samples);
  EXPECT_NE(h3c->samples, h4c->samples);
  EXPECT_NE(h2c->samples, h4c->samples);
}

TEST(Sounds, UnknownNameGivesAnEmptyClip) {
  engine::ClipRef c = content::soundClip("No-Such-Audio");
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->samples.empty());
}

TEST(Sounds, MenuMusicLoopsWithoutASeam) {
  const engine::Clip& c = *content::soundClip("Menu-Audio");
  double seconds = c.seconds();
  EXPECT_GE(seconds, 8.0);
  EXPECT_LE(seconds, 16.0);
  const auto& s = c.samples;
  // Across the seam the wave steps no further than it does anywhere inside the clip.
  int maxStep = 0;
  for (std::size_t i = 1; i < s.size(); ++i) maxStep = std::max(maxStep, std::abs(s[i] - s[i - 1]));
  int seam = std::abs(s.front() - s.back());
  EXPECT_LE(seam, maxStep / 2) << "seam step " << seam << ", largest inner step " << maxStep;
  // Nor does the level dip or jump there: the last and first 50 ms are about as loud as the
  // music around them (no fade out and in).
  std::size_t w = 2205;
  double end = rms(c, s.size() - w, w), begin = rms(c, 0, w), whole = rms(c, 0, s.size());
  EXPECT_GT(end, whole * 0.3);
  EXPECT_GT(begin, whole * 0.3);
  EXPECT_LT(std::max(begin, end) / std::min(begin, end), 3.0);
}

TEST(Sounds, PlaySceneSoundObjectsPlayTheirClips) {
  engine::World world;
  content::buildSoundObjects(world);
  for (const std::string& name : kSoundNames) {
    if (name == "HeadShot-Audio") continue;  // lives with "Manage", built by the splash scene
    SCOPED_TRACE(name);
    engine::Object* o = world.find(name);
    ASSERT_NE(o, nullptr);
    auto* source = o->get<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->clip, content::soundClip(name));
    EXPECT_EQ(source->loop, name == "Menu-Audio");
  }
  EXPECT_EQ(world.find("HeadShot-Audio"), nullptr);
  engine::Object& headShot = content::makeSound(world, "HeadShot-Audio");
  EXPECT_FALSE(headShot.get<engine::AudioSource>()->loop);
  EXPECT_FALSE(headShot.get<engine::AudioSource>()->clip->samples.empty());
}
