// The rasteriser against SDL's software renderer: the same lists of triangles and rectangles,
// drawn over the same starting pixels, must leave the same pixels, every byte of every one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/soft_raster.h"

using engine::Color;

namespace {

/// Two pictures with the same noise in them (the unused byte included): one drawn by SDL, one by
/// the rasteriser.
class Twins {
 public:
  Twins(int w, int h, Uint32 format, std::uint32_t seed) {
    sdl_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    ours_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
    renderer_ = SDL_CreateSoftwareRenderer(sdl_);
    fallback_ = SDL_CreateSoftwareRenderer(ours_);
    std::mt19937 noise(seed);
    auto* a = static_cast<Uint32*>(sdl_->pixels);
    for (int i = 0; i < w * h; ++i) a[i] = noise();
    std::memcpy(ours_->pixels, sdl_->pixels, std::size_t(sdl_->pitch) * h);
  }
  ~Twins() {
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyRenderer(fallback_);
    SDL_FreeSurface(sdl_);
    SDL_FreeSurface(ours_);
  }
  SDL_Renderer* renderer() { return renderer_; }
  /// SDL on the rasteriser's picture, for the lists it leaves to SDL.
  SDL_Renderer* fallback() { return fallback_; }
  platform::raster::Target target(int top = 0, int bottom = -1) {
    return {static_cast<std::uint32_t*>(ours_->pixels), ours_->pitch / 4, ours_->w, ours_->h,
            ours_->format->Amask != 0, top, bottom < 0 ? ours_->h : bottom};
  }
  /// "" when the pictures are the same, else the first pixel that differs and how many do.
  std::string difference() {
    SDL_RenderFlush(renderer_);
    const auto* a = static_cast<const Uint32*>(sdl_->pixels);
    const auto* b = static_cast<const Uint32*>(ours_->pixels);
    int count = 0, first = -1;
    for (int i = 0; i < sdl_->w * sdl_->h; ++i)
      if (a[i] != b[i]) {
        if (first < 0) first = i;
        ++count;
      }
    if (count == 0) return "";
    char line[160];
    std::snprintf(line, sizeof line, "%d pixels differ; first at (%d, %d): SDL %08x, ours %08x", count,
                  first % sdl_->w, first / sdl_->w, a[first], b[first]);
    return line;
  }

 private:
  SDL_Surface* sdl_ = nullptr;
  SDL_Surface* ours_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Renderer* fallback_ = nullptr;
};

void sdlGeometry(SDL_Renderer* r, const std::vector<float>& xy, const std::vector<Color>& colors, bool blend) {
  SDL_SetRenderDrawBlendMode(r, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  SDL_RenderGeometryRaw(r, nullptr, xy.data(), 2 * sizeof(float), reinterpret_cast<const SDL_Color*>(colors.data()),
                        sizeof(Color), nullptr, 0, int(colors.size()), nullptr, 0, 0);
  SDL_RenderFlush(r);
}

/// Random triangle lists of every kind the game can send, and some it should not.
class Lists {
 public:
  explicit Lists(std::uint32_t seed, int w, int h) : rng_(seed), w_(w), h_(h) {}

  struct List {
    std::vector<float> xy;
    std::vector<Color> colors;
    bool blend = false;
  };

  List next() {
    List l;
    l.blend = coin(0.6);
    huge_ = coin(0.1);
    const int triangles = 1 + int(pick(0, 40));
    for (int t = 0; t < triangles; ++t) add(l);
    return l;
  }

 private:
  float pick(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  bool coin(double p) { return std::bernoulli_distribution(p)(rng_); }
  /// Positions as the painter hands them over: often on half pixels, sometimes anywhere.
  float snap(float f) { return coin(0.5) ? std::floor(f) + 0.5f : f; }
  Color color() {
    const int kind = int(pick(0, 4));
    const Uint8 a = kind == 0 ? 255 : kind == 1 ? 0 : Uint8(pick(0, 256));
    return {Uint8(pick(0, 256)), Uint8(pick(0, 256)), Uint8(pick(0, 256)), a};
  }
  void vertex(List& l, float x, float y, Color c) {
    l.xy.push_back(snap(x));
    l.xy.push_back(snap(y));
    l.colors.push_back(c);
  }
  void add(List& l) {
    const Color c = color();
    const bool gradient = coin(0.4), fade = gradient && coin(0.5);  // fade: alpha alone varies
    auto shade = [&] { return fade ? Color{c.r, c.g, c.b, color().a} : gradient ? color() : c; };
    // A centre on or near the picture, and a reach from sub-pixel to past its whole width.
    const float cx = pick(-0.2f * w_, 1.2f * w_), cy = pick(-0.2f * h_, 1.2f * h_);
    const float reach[] = {0.7f, 3.0f, 12.0f, 80.0f, float(w_), 4.0f * w_};
    const float r = reach[int(pick(0, 6))];
    switch (huge_ && coin(0.2) ? 4 : int(pick(0, 4))) {
      case 0:  // any triangle
        for (int i = 0; i < 3; ++i) vertex(l, cx + pick(-r, r), cy + pick(-r, r), shade());
        break;
      case 1: {  // a sliver: two far corners and one close to the line between them
        const float x0 = cx + pick(-r, r), y0 = cy + pick(-r, r), x1 = cx + pick(-r, r), y1 = cy + pick(-r, r);
        const float k = pick(0, 1), off = pick(-1.5f, 1.5f);
        vertex(l, x0, y0, shade());
        vertex(l, x1, y1, shade());
        vertex(l, x0 + k * (x1 - x0) + off, y0 + k * (y1 - y0) - off, shade());
        break;
      }
      case 2:
      case 3: {  // a rectangle as two triangles, corners in either order (SDL fills some as one)
        const float x0 = cx, y0 = cy, x1 = cx + pick(-r, r), y1 = cy + pick(-r, r);
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
        const int orders[3][6] = {{0, 1, 2, 0, 2, 3}, {0, 1, 3, 1, 2, 3}, {2, 1, 0, 3, 2, 0}};
        const int* o = orders[int(pick(0, 3))];
        Color cs[4];
        for (Color& k : cs) k = shade();
        for (int i = 0; i < 6; ++i) {
          l.xy.push_back(xs[o[i]]);
          l.xy.push_back(ys[o[i]]);
          l.colors.push_back(cs[o[i]]);
        }
        break;
      }
      default: {  // huge: far past what 32-bit weights hold
        const float far = float(1 << 20);
        for (int i = 0; i < 3; ++i) vertex(l, pick(-far, far), pick(-far, far), shade());
        break;
      }
    }
  }

  std::mt19937 rng_;
  int w_, h_;
  bool huge_ = false;  // the list may hold triangles far too large for SDL's arithmetic
};

}  // namespace

TEST(SoftRaster, TriangleListsLeaveTheSamePixelsAsSdl) {
  // Lists drawn one over another, so that blending meets what earlier lists left. A list with a
  // triangle too large for SDL's own arithmetic is left to SDL, and drawn by it on both sides.
  int drawn = 0, refused = 0;
  const struct {
    Uint32 format;
    int w, h;
  } pictures[] = {{SDL_PIXELFORMAT_RGB888, 320, 180}, {SDL_PIXELFORMAT_ARGB8888, 320, 180},
                  {SDL_PIXELFORMAT_RGB888, 97, 61}};
  for (const auto& pic : pictures) {
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(SDL_GetPixelFormatName(pic.format)) + " " + std::to_string(pic.w) + "x" +
                   std::to_string(pic.h) + " seed " + std::to_string(seed));
      Twins twins(pic.w, pic.h, pic.format, seed);
      Lists lists(seed, pic.w, pic.h);
      for (int n = 0; n < 60; ++n) {
        const Lists::List l = lists.next();
        const int count = int(l.colors.size());
        sdlGeometry(twins.renderer(), l.xy, l.colors, l.blend);
        if (platform::raster::geometry(twins.target(), l.xy.data(), 2 * sizeof(float), l.colors.data(),
                                       sizeof(Color), count, l.blend)) {
          ++drawn;
        } else {
          ++refused;
          sdlGeometry(twins.fallback(), l.xy, l.colors, l.blend);
        }
        const std::string diff = twins.difference();
        ASSERT_EQ(diff, "") << "after list " << n << " (" << count / 3 << " triangles, "
                            << (l.blend ? "blended" : "opaque") << ")";
      }
    }
  }
  EXPECT_GT(refused, 0) << "some lists held huge triangles";
  EXPECT_GT(drawn, 4 * refused) << "the rest were drawn by the rasteriser";
}

TEST(SoftRaster, RectanglesLeaveTheSamePixelsAsSdl) {
  std::mt19937 rng(5);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    Twins twins(200, 120, format, 9);
    for (int n = 0; n < 400; ++n) {
      // Inside, across an edge, outside, a pixel wide, or larger than the picture.
      const SDL_Rect r{pick(-250, 220), pick(-150, 140), pick(1, 300), pick(1, 200)};
      const Uint8 alphas[] = {255, 0, Uint8(pick(1, 254))};
      const Color c{Uint8(pick(0, 255)), Uint8(pick(0, 255)), Uint8(pick(0, 255)), alphas[pick(0, 2)]};
      const bool blend = pick(0, 1) == 1;
      SDL_SetRenderDrawBlendMode(twins.renderer(), blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(twins.renderer(), c.r, c.g, c.b, c.a);
      SDL_RenderFillRect(twins.renderer(), &r);
      platform::raster::fillRect(twins.target(), r.x, r.y, r.w, r.h, c, blend);
      ASSERT_EQ(twins.difference(), "") << "rectangle " << n << " at " << r.x << "," << r.y << " " << r.w
                                        << "x" << r.h << (blend ? " blended" : " opaque");
    }
  }
}

TEST(SoftRaster, BlitsOfTintedPicturesLeaveTheSamePixelsAsSdlCopiesTheirTextures) {
  // A line of text as the painter keeps it: an ARGB8888 texture (clear, opaque and partly
  // covered pixels) copied at its own size, tinted and faded or not, inside, across an edge or
  // outside; ours drawn in two bands.
  std::mt19937 rng(13);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888}) {
    SCOPED_TRACE(SDL_GetPixelFormatName(format));
    Twins twins(200, 120, format, 21);
    for (int n = 0; n < 300; ++n) {
      const int w = pick(1, 90), h = pick(1, 50), pitch = w + pick(0, 7);
      std::vector<std::uint32_t> picture(std::size_t(pitch) * h);
      for (std::uint32_t& p : picture) {
        const std::uint32_t alphas[] = {0, 255, std::uint32_t(pick(1, 254))};
        p = alphas[pick(0, 2)] << 24 | (std::uint32_t(rng()) & 0xFFFFFFu);
      }
      SDL_Texture* texture =
          SDL_CreateTexture(twins.renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pitch, h);
      ASSERT_NE(texture, nullptr);
      SDL_UpdateTexture(texture, nullptr, picture.data(), pitch * 4);
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
      const Color tints[] = {{255, 255, 255, 255},
                             {Uint8(pick(0, 255)), Uint8(pick(0, 255)), Uint8(pick(0, 255)), 255},
                             {255, 255, 255, Uint8(pick(0, 254))},
                             {Uint8(pick(0, 255)), Uint8(pick(0, 255)), Uint8(pick(0, 255)), Uint8(pick(0, 255))}};
      const Color tint = tints[pick(0, 3)];
      SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
      SDL_SetTextureAlphaMod(texture, tint.a);
      const int x = pick(-100, 210), y = pick(-60, 130);
      const SDL_Rect from{0, 0, w, h}, to{x, y, w, h};
      SDL_RenderCopy(twins.renderer(), texture, &from, &to);
      SDL_RenderFlush(twins.renderer());
      SDL_DestroyTexture(texture);
      const platform::raster::Primitive p = platform::raster::blit(twins.target(), picture.data(), pitch, w, h, x, y, tint);
      const int cut = pick(0, 120);
      platform::raster::draw(twins.target(0, cut), p);
      platform::raster::draw(twins.target(cut, 120), p);
      ASSERT_EQ(twins.difference(), "") << "blit " << n << " at " << x << "," << y << " " << w << "x" << h
                                        << " tint " << int(tint.r) << "," << int(tint.g) << "," << int(tint.b)
                                        << "," << int(tint.a);
    }
  }
}

TEST(SoftRaster, BandsTogetherMakeTheWholePicture) {
  // Drawn band by band, rows split unevenly, the picture is the one drawn whole.
  Twins whole(160, 90, SDL_PIXELFORMAT_RGB888, 3), banded(160, 90, SDL_PIXELFORMAT_RGB888, 3);
  Lists lists(11, 160, 90);
  const int cuts[] = {0, 1, 17, 40, 41, 89, 90};
  for (int n = 0; n < 40; ++n) {
    const Lists::List l = lists.next();
    const int count = int(l.colors.size());
    const bool drawn = platform::raster::geometry(whole.target(), l.xy.data(), 2 * sizeof(float),
                                                  l.colors.data(), sizeof(Color), count, l.blend);
    for (int b = 0; b + 1 < int(std::size(cuts)); ++b)
      EXPECT_EQ(platform::raster::geometry(banded.target(cuts[b], cuts[b + 1]), l.xy.data(), 2 * sizeof(float),
                                           l.colors.data(), sizeof(Color), count, l.blend),
                drawn) << "every band takes or leaves a list alike";
  }
  const auto a = whole.target(), b = banded.target();
  EXPECT_EQ(std::memcmp(a.pixels, b.pixels, std::size_t(a.pitch) * a.height * 4), 0);
}
