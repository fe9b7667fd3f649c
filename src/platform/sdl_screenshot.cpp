#include "platform/sdl_screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/fonts.h"
#include "platform/sdl_painter.h"

#include <cstdint>

namespace platform {
namespace {
/// Larger pictures than this are refused: a mistyped size must not ask for gigabytes.
constexpr int kMaxSide = 8192;
/// The software renderer places vertices on whole pixels and cannot smooth edges, so the
/// picture is drawn larger and averaged down; this bounds the large one (about 4K).
constexpr std::int64_t kMaxSupersampledPixels = 3840LL * 2160LL;
constexpr int kMaxFactor = 3;

int supersampleFactor(int w, int h) {
  int k = kMaxFactor;
  while (k > 1 && std::int64_t(w) * k * std::int64_t(h) * k > kMaxSupersampledPixels) --k;
  return k;
}

/// Box-filters `big` (k times the size of `out`, both ARGB8888) into `out`.
void downsample(const SDL_Surface* big, SDL_Surface* out, int k) {
  const int n = k * k;
  for (int y = 0; y < out->h; ++y) {
    auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(out->pixels) + y * out->pitch);
    for (int x = 0; x < out->w; ++x) {
      std::uint32_t sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < k; ++j) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(big->pixels) + (y * k + j) * big->pitch);
        for (int i = 0; i < k; ++i) {
          std::uint32_t p = row[x * k + i];
          sum[0] += p & 0xFF;
          sum[1] += (p >> 8) & 0xFF;
          sum[2] += (p >> 16) & 0xFF;
          sum[3] += p >> 24;
        }
      }
      std::uint32_t r = (sum[0] + n / 2) / n, g = (sum[1] + n / 2) / n, b = (sum[2] + n / 2) / n,
                    a = (sum[3] + n / 2) / n;
      dst[x] = r | (g << 8) | (b << 16) | (a << 24);
    }
  }
}
}  // namespace

bool saveScreenshot(engine::World& world, const std::string& path, int width, int height,
                    const std::string& fontPath, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return fail("screenshot size " + std::to_string(width) + "x" + std::to_string(height) +
                " is outside 1x1 to " + std::to_string(kMaxSide) + "x" + std::to_string(kMaxSide));
  if (path.empty()) return fail("screenshot needs a file name");

  // An explicit font that cannot be read is an error; with none found the picture is still
  // drawn, without text, and the reason is logged.
  std::string fontError;
  std::string font = findFont(fontPath, &fontError);
  if (font.empty()) {
    if (!fontPath.empty()) return fail(fontError);
    world.log().warning("screenshot drawn without text: " + fontError);
  }

  const int k = supersampleFactor(width, height);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* big =
      k > 1 ? SDL_CreateRGBSurfaceWithFormat(0, width * k, height * k, 32, SDL_PIXELFORMAT_ARGB8888)
            : surface;
  if (!surface || !big) {
    std::string why = std::string("cannot make a ") + std::to_string(width) + "x" +
                      std::to_string(height) + " picture: " + SDL_GetError();
    if (big && big != surface) SDL_FreeSurface(big);
    if (surface) SDL_FreeSurface(surface);
    return fail(why);
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(big);
  if (!renderer) {
    std::string why = std::string("cannot start the software renderer: ") + SDL_GetError();
    if (big != surface) SDL_FreeSurface(big);
    SDL_FreeSurface(surface);
    return fail(why);
  }
  bool ok = true;
  std::string why;
  {
    SdlPainter painter(renderer, font, big);
    if (!font.empty() && !painter.fontError().empty()) {
      if (!fontPath.empty()) {
        ok = false;
        why = painter.fontError();
      } else {
        world.log().warning("screenshot drawn without text: " + painter.fontError());
      }
    }
    if (ok) {
      world.draw(painter, width * k, height * k);
      painter.finish();
      SDL_RenderFlush(renderer);  // runs the queued drawing into the surface
      if (big != surface) downsample(big, surface, k);
      if (IMG_SavePNG(surface, path.c_str()) != 0) {
        ok = false;
        why = "cannot write \"" + path + "\": " + IMG_GetError();
      }
    }
  }
  SDL_DestroyRenderer(renderer);
  if (big != surface) SDL_FreeSurface(big);
  SDL_FreeSurface(surface);
  return ok ? true : fail(why);
}

}  // namespace platform
