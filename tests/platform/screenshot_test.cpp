// Screenshots with the real renderer, offscreen, read back from the PNG; and finding the font.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/world.h"
#include "platform/fonts.h"
#include "platform/sdl_screenshot.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr Color kRed{220, 30, 30, 255};
constexpr Color kBlue{30, 60, 220, 255};
constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kSky{118, 182, 235, 255};

/// A fresh folder for one test's files, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    static int n = 0;
    path_ = fs::temp_directory_path() / ("quiver-shot-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

/// A picture read back from a PNG, for looking at pixels.
class PngFile {
 public:
  explicit PngFile(const fs::path& path) {
    if (SDL_Surface* raw = IMG_Load(path.c_str())) {
      surface_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
      SDL_FreeSurface(raw);
    }
  }
  ~PngFile() {
    if (surface_) SDL_FreeSurface(surface_);
  }
  bool ok() const { return surface_ != nullptr; }
  int w() const { return surface_->w; }
  int h() const { return surface_->h; }
  Color at(int x, int y) const {
    const auto* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

::testing::AssertionResult near(Color got, Color want, int tolerance = 6) {
  auto d = [](int a, int b) { return a > b ? a - b : b - a; };
  if (d(got.r, want.r) <= tolerance && d(got.g, want.g) <= tolerance && d(got.b, want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << int(got.r) << "," << int(got.g) << "," << int(got.b)
                                       << ") want (" << int(want.r) << "," << int(want.g) << ","
                                       << int(want.b) << ")";
}

/// Sky over the whole view and beyond, a red 2x2 square at (-4, 0), a label "Quiver" at (0, -3),
/// and on a canvas a blue 100x100 image at reference pixel (400, 200).
void buildScene(World& w) {
  Sprite& sky = w.create("Sky").add<Sprite>();
  sky.order = -1;
  Shape big;
  big.size = {40, 40};
  big.color = kSky;
  sky.shapes.push_back(big);
  Shape square;
  square.center = {-4, 0};
  square.size = {2, 2};
  square.color = kRed;
  w.create("Square").add<Sprite>().shapes.push_back(square);
  Object& label = w.create("Title");
  label.setPosition({0, -3, 0});
  Label& l = label.add<Label>();
  l.text = "Quiver";
  l.fontSize = 1;
  Object& canvas = w.create("Canvas");
  canvas.add<Canvas>();
  Object& image = w.create("Badge", &canvas);
  image.setLocalPosition({400, 200, 0});
  Image& im = image.add<Image>();
  im.size = {100, 100};
  im.color = kBlue;
}

}  // namespace

TEST(Screenshot, DrawsTheWorldWhereTheCameraPutsIt) {
  World w;
  w.log().setEcho(false);
  buildScene(w);
  w.frame(1.0 / 60);
  TempDir dir;
  fs::path file = dir / "scene.png";
  std::string error;
  ASSERT_TRUE(platform::saveScreenshot(w, file.string(), 640, 360, "", &error)) << error;
  PngFile pic(file);
  ASSERT_TRUE(pic.ok()) << IMG_GetError();
  EXPECT_EQ(pic.w(), 640);
  EXPECT_EQ(pic.h(), 360);
  // 36 pixels per unit: the square spans x 140..212, y 144..216.
  EXPECT_TRUE(near(pic.at(176, 180), kRed));
  EXPECT_TRUE(near(pic.at(140, 144), kRed));
  EXPECT_TRUE(near(pic.at(211, 215), kRed));
  EXPECT_TRUE(near(pic.at(139, 180), kSky));
  EXPECT_TRUE(near(pic.at(212, 180), kSky));
  EXPECT_TRUE(near(pic.at(176, 143), kSky));
  EXPECT_TRUE(near(pic.at(176, 216), kSky));
  // The canvas image: reference (400, 200) is pixel (520, 80); 100 reference pixels are 50.
  EXPECT_TRUE(near(pic.at(520, 80), kBlue));
  EXPECT_TRUE(near(pic.at(495, 55), kBlue));
  EXPECT_TRUE(near(pic.at(544, 104), kBlue));
  EXPECT_TRUE(near(pic.at(545, 80), kSky));
  // The label: white letters with a dark outline around (320, 288), nothing of it far away.
  int white = 0, dark = 0;
  for (int y = 270; y < 306; ++y)
    for (int x = 250; x < 390; ++x) {
      Color c = pic.at(x, y);
      if (c.r > 240 && c.g > 240 && c.b > 240) ++white;
      if (c.r < 40 && c.g < 40 && c.b < 40) ++dark;
    }
  EXPECT_GT(white, 200);
  EXPECT_GT(dark, 100);
  EXPECT_TRUE(near(pic.at(200, 288), kSky));
  EXPECT_TRUE(near(pic.at(440, 288), kSky));
}

TEST(Screenshot, WideAndTallPicturesAreLetterboxed) {
  World w;
  w.log().setEcho(false);
  buildScene(w);
  w.frame(1.0 / 60);
  TempDir dir;
  std::string error;
  {
    ASSERT_TRUE(platform::saveScreenshot(w, (dir / "wide.png").string(), 800, 360, "", &error)) << error;
    PngFile pic(dir / "wide.png");
    ASSERT_TRUE(pic.ok());
    EXPECT_EQ(pic.w(), 800);
    EXPECT_TRUE(near(pic.at(40, 180), kBlack));   // the bar, though the sky reaches there
    EXPECT_TRUE(near(pic.at(760, 180), kBlack));
    EXPECT_TRUE(near(pic.at(81, 10), kSky));
    EXPECT_TRUE(near(pic.at(80 + 176, 180), kRed));  // everything moved right by the bar
  }
  {
    ASSERT_TRUE(platform::saveScreenshot(w, (dir / "tall.png").string(), 320, 400, "", &error)) << error;
    PngFile pic(dir / "tall.png");
    ASSERT_TRUE(pic.ok());
    EXPECT_EQ(pic.h(), 400);
    // The view is 320x180 with bars of 110 above and below.
    EXPECT_TRUE(near(pic.at(160, 50), kBlack));
    EXPECT_TRUE(near(pic.at(160, 350), kBlack));
    EXPECT_TRUE(near(pic.at(160, 112), kSky));
    EXPECT_TRUE(near(pic.at(88, 200), kRed));
  }
}

// A window wider than the view shows the scene's backdrop in its sides instead of black bars,
// and nothing else: a thing of the game that reaches past the view stays cut off. Above and
// below a taller window's view the bars stay.
TEST(Screenshot, TheBackdropGoesOnIntoTheSidesOfAWideWindowAndNothingElse) {
  World w;
  w.log().setEcho(false);
  Sprite& back = w.create("Backdrop").add<Sprite>();
  back.order = engine::kBackdropOrderBelow - 10;
  Shape sky;
  sky.size = {40, 40};
  sky.color = kSky;
  back.shapes.push_back(sky);
  Shape past;  // a game object reaching from inside the view far into the sides
  past.size = {30, 1};
  past.color = kRed;
  w.create("Beam").add<Sprite>().shapes.push_back(past);
  w.frame(1.0 / 60);
  TempDir dir;
  std::string error;
  ASSERT_TRUE(platform::saveScreenshot(w, (dir / "wide.png").string(), 800, 360, "", &error)) << error;
  PngFile wide(dir / "wide.png");
  ASSERT_TRUE(wide.ok());
  for (int x : {5, 40, 760, 795}) {
    EXPECT_TRUE(near(wide.at(x, 30), kSky)) << x;
    EXPECT_TRUE(near(wide.at(x, 180), kSky)) << "the game's beam shows in the side at " << x;
  }
  EXPECT_TRUE(near(wide.at(400, 180), kRed));
  ASSERT_TRUE(platform::saveScreenshot(w, (dir / "tall.png").string(), 320, 400, "", &error)) << error;
  PngFile tall(dir / "tall.png");
  ASSERT_TRUE(tall.ok());
  EXPECT_TRUE(near(tall.at(160, 50), kBlack));
  EXPECT_TRUE(near(tall.at(160, 112), kSky));
}

TEST(Screenshot, FailuresSayWhy) {
  World w;
  w.log().setEcho(false);
  buildScene(w);
  struct Case {
    const char* what;
    std::string path;
    int width, height;
    std::string font;
    const char* mentions;
  };
  TempDir dir;
  const Case cases[] = {
      {"zero size", (dir / "a.png").string(), 0, 360, "", "size"},
      {"huge size", (dir / "a.png").string(), 100000, 100000, "", "size"},
      {"no file name", "", 64, 36, "", "file name"},
      {"missing folder", (dir / "no" / "such" / "a.png").string(), 64, 36, "", "no/such"},
      {"unreadable font", (dir / "b.png").string(), 64, 36, (dir / "none.ttf").string(), "none.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(platform::saveScreenshot(w, c.path, c.width, c.height, c.font, &error));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
  EXPECT_FALSE(fs::exists(dir / "b.png"));
}

TEST(Fonts, FindsDejaVuOrTheGivenFileAndSaysWhyNot) {
  std::string error;
  std::string found = platform::findFont("", &error);
  ASSERT_FALSE(found.empty()) << error;  // fonts-dejavu-core is part of the build machine
  EXPECT_NE(found.find("DejaVuSans"), std::string::npos) << found;
  EXPECT_TRUE(fs::exists(found));
  EXPECT_EQ(platform::findFont(found, &error), found);
  error.clear();
  EXPECT_EQ(platform::findFont("/nonexistent/font.ttf", &error), "");
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
}

TEST(Fonts, AFileThatIsNotAFontDrawsNoTextButTheRestStands) {
  TempDir dir;
  fs::path bogus = dir / "bogus.ttf";
  {
    std::FILE* f = std::fopen(bogus.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("this is not a font", f);
    std::fclose(f);
  }
  World w;
  w.log().setEcho(false);
  buildScene(w);
  std::string error;
  // Asked for by name, a bad font is an error; nothing half-drawn is written.
  EXPECT_FALSE(platform::saveScreenshot(w, (dir / "c.png").string(), 64, 36, bogus.string(), &error));
  EXPECT_NE(error.find("bogus.ttf"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir / "c.png"));
}
