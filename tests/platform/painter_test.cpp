// The SDL painter on the software renderer: which pixels triangles cover (including the
// rectangle shortcut), text colour and outline, and the bounds of the text cache.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/fonts.h"
#include "platform/sdl_painter.h"

using engine::Color;
using engine::Vertex;

namespace {

/// A small software surface with a painter on it.
class Surface {
 public:
  Surface(int w, int h, const std::string& font = "") {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    painter_ = std::make_unique<platform::SdlPainter>(renderer_, font);
    painter_->clear({0, 0, 0, 255});
  }
  ~Surface() {
    painter_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }
  platform::SdlPainter& painter() { return *painter_; }
  Color at(int x, int y) {
    SDL_RenderFlush(renderer_);
    const auto* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }
  /// The filled pixels as a picture: '#' lit, '.' black, one string per row.
  std::vector<std::string> rows(int x0, int y0, int x1, int y1) {
    std::vector<std::string> out;
    for (int y = y0; y < y1; ++y) {
      std::string r;
      for (int x = x0; x < x1; ++x) r += at(x, y).r > 0 ? '#' : '.';
      out.push_back(r);
    }
    return out;
  }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<platform::SdlPainter> painter_;
};

void draw(platform::SdlPainter& p, std::vector<engine::Vec2> pts) {
  std::vector<Vertex> v;
  for (auto q : pts) v.push_back({q, Color{255, 255, 255, 255}});
  p.triangles(v.data(), static_cast<int>(v.size()));
}

}  // namespace

TEST(Painter, SoftwareRectanglesCoverTheSamePixelsAsTriangles) {
  // The same rectangle in the two orders the tessellator emits, at whole and at fractional
  // positions (rounded to the nearest pixel, as the software renderer's triangles are).
  const std::vector<std::string> want = {
      "........",
      ".######.",
      ".######.",
      ".######.",
      "........",
  };
  struct Case {
    const char* name;
    std::vector<engine::Vec2> pts;
  };
  const Case cases[] = {
      {"fan", {{1, 1}, {7, 1}, {7, 4}, {1, 1}, {7, 4}, {1, 4}}},
      {"zig-zag", {{1, 1}, {7, 1}, {1, 4}, {7, 1}, {7, 4}, {1, 4}}},
      {"fractional", {{0.6f, 1.4f}, {7.4f, 1.4f}, {7.4f, 3.6f}, {0.6f, 1.4f}, {7.4f, 3.6f}, {0.6f, 3.6f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface surface(8, 5);
    ASSERT_FALSE(surface.painter().subpixel());
    draw(surface.painter(), c.pts);
    EXPECT_EQ(surface.rows(0, 0, 8, 5), want);
  }
  // A translucent rectangle blends; an opaque one replaces.
  Surface surface(4, 4);
  std::vector<Vertex> v;
  for (auto q : std::vector<engine::Vec2>{{0, 0}, {4, 0}, {4, 4}, {0, 0}, {4, 4}, {0, 4}})
    v.push_back({q, Color{255, 255, 255, 128}});
  surface.painter().triangles(v.data(), 6);
  Color half = surface.at(2, 2);
  EXPECT_NEAR(half.r, 128, 2);
  for (auto& x : v) x.color = {10, 20, 30, 255};
  surface.painter().triangles(v.data(), 6);
  EXPECT_EQ(surface.at(2, 2), (Color{10, 20, 30, 255}));
  for (auto& x : v) x.color = {255, 255, 255, 128};  // and the painter still blends afterwards
  surface.painter().triangles(v.data(), 6);
  EXPECT_NEAR(surface.at(2, 2).r, 10 + (255 - 10) / 2, 3);
}

TEST(Painter, TextTakesItsColourKeepsADarkOutlineAndIsCachedWithinBounds) {
  std::string error;
  std::string font = platform::findFont("", &error);
  ASSERT_FALSE(font.empty()) << error;
  Surface surface(400, 100, font);
  surface.painter().clear({90, 140, 220, 255});
  EXPECT_TRUE(surface.painter().fontError().empty());
  surface.painter().text("HEADSHOT", {200, 50}, 48, {230, 30, 30, 255}, engine::Align::Center);
  int red = 0, dark = 0;
  for (int y = 20; y < 80; ++y)
    for (int x = 60; x < 340; ++x) {
      Color c = surface.at(x, y);
      if (c.r > 200 && c.g < 60 && c.b < 60) ++red;
      if (c.r < 40 && c.g < 40 && c.b < 50) ++dark;
    }
  EXPECT_GT(red, 500);
  EXPECT_GT(dark, 200);
  EXPECT_EQ(surface.at(20, 50), (Color{90, 140, 220, 255}));  // centred: nothing at the far left

  // Many different lines and sizes: the cache stays within its bounds.
  for (int i = 0; i < 400; ++i)
    surface.painter().text("Score " + std::to_string(i), {10, 10}, float(8 + (i % 60) * 4), {255, 255, 255, 255},
                          engine::Align::Left);
  EXPECT_LE(surface.painter().cachedTextures(), platform::SdlPainter::kMaxTextures);
  EXPECT_LE(surface.painter().cachedPixels(), platform::SdlPainter::kMaxTexturePixels);
}

TEST(Painter, WithoutAFontTextIsSkippedAndTheReasonKept) {
  Surface surface(64, 32, "");
  EXPECT_FALSE(surface.painter().fontError().empty());
  surface.painter().text("Hi", {32, 16}, 20, {255, 255, 255, 255}, engine::Align::Center);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(surface.at(x, y), (Color{0, 0, 0, 255}));
}

TEST(Painter, FarAwayVerticesAreSafeForTheSoftwareRenderer) {
  Surface surface(16, 16);
  const float far = 1e30f;
  std::vector<Vertex> v = {{{-far, -far}, {255, 255, 255, 255}}, {{far, -far}, {255, 255, 255, 255}},
                           {{far, far}, {255, 255, 255, 255}},   {{-far, -far}, {255, 255, 255, 255}},
                           {{far, far}, {255, 255, 255, 255}},   {{-far, far}, {255, 255, 255, 255}},
                           {{0, 0}, {255, 255, 255, 255}},       {{far, 8}, {255, 255, 255, 255}},
                           {{8, std::nanf("")}, {255, 255, 255, 255}}};
  surface.painter().triangles(v.data(), static_cast<int>(v.size()));
  EXPECT_EQ(surface.at(8, 8), (Color{255, 255, 255, 255}));  // the huge rectangle covers it all
}
