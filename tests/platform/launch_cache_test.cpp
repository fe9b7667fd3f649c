// What a window's launch keeps for the next one in its data folder: the sounds, sample for
// sample, and nothing that does not hold any more.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/process.h"
#include "platform/clip_files.h"
#include "platform/fonts.h"
#include "scenes/sounds.h"

namespace {

namespace fs = std::filesystem;

TEST(ClipFiles, GiveBackTheSamplesMadeAndNothingThatDoesNotHold) {
  ASSERT_FALSE(platform::programBuildId().empty()) << "this build has no build id: nothing would be kept";
  apptest::TempDir dir;
  const std::string folder = (dir.path() / "sounds").string();
  auto store = platform::openClipFiles(folder);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->load("HeadShot-Audio"), nullptr);  // nothing kept yet

  engine::ClipRef made = content::soundClip("HeadShot-Audio");
  ASSERT_FALSE(made->samples.empty());
  store->save(*made);
  engine::ClipRef back = platform::openClipFiles(folder)->load("HeadShot-Audio");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, made->name);
  EXPECT_EQ(back->sampleRate, made->sampleRate);
  EXPECT_EQ(back->samples, made->samples);

  const fs::path file = fs::path(folder) / "HeadShot-Audio.clip";
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto write = [&](const std::string& b) { std::ofstream(file, std::ios::binary | std::ios::trunc) << b; };
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flipped = bytes;
  flipped[bytes.size() - 7] ^= 0x10;  // one sample changed: the hash no longer agrees
  std::string otherBuild = bytes;
  otherBuild[12] = otherBuild[12] == 'a' ? 'b' : 'a';  // a character of the build id
  const Case cases[] = {{"a sample changed", flipped},
                        {"cut short", bytes.substr(0, bytes.size() - 2)},
                        {"longer", bytes + "xx"},
                        {"another build", otherBuild},
                        {"empty", ""},
                        {"not a clip", "hello"}};
  for (const Case& c : cases) {
    write(c.bytes);
    EXPECT_EQ(platform::openClipFiles(folder)->load("HeadShot-Audio"), nullptr) << c.what;
  }
  // Under another name, a clip is not taken for the one asked for; odd names are not kept.
  write(bytes);
  fs::copy_file(file, fs::path(folder) / "Coin-Audio.clip");
  EXPECT_EQ(store->load("Coin-Audio"), nullptr);
  EXPECT_EQ(store->load("../HeadShot-Audio"), nullptr);
  EXPECT_TRUE(store->load("HeadShot-Audio"));
}

TEST(FontMemo, IsTakenOnlyWhileItNamesAFont) {
  apptest::TempDir dir;
  std::string error;
  const std::string font = platform::findFont("", &error);
  ASSERT_FALSE(font.empty()) << error;
  const std::string memo = (dir.path() / "font-path").string();
  const std::string text = dir.write("notes.txt", "not a font at all\n");
  struct Case {
    const char* what;
    const char* memo;  // null: no memo file
    std::string names;
    std::string expected;
  };
  const Case cases[] = {{"a font", "", font, font},
                        {"a text file", "", text, ""},
                        {"a file gone", "", (dir.path() / "gone.ttf").string(), ""},
                        {"a relative path", "", "fonts/DejaVuSans.ttf", ""},
                        {"a folder", "", dir.path().string(), ""},
                        {"no memo", nullptr, "", ""}};
  for (const Case& c : cases) {
    std::filesystem::remove(memo);
    if (c.memo) dir.write("font-path", c.names + "\n");
    EXPECT_EQ(platform::rememberedFont(memo), c.expected) << c.what;
  }
  EXPECT_EQ(platform::rememberedFont(""), "");
}

}  // namespace
