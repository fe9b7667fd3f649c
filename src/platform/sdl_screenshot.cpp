#include "platform/sdl_screenshot.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/fonts.h"
#include "platform/sdl_painter.h"

namespace platform {
namespace {
/// Larger pictures than this are refused: a mistyped size must not ask for gigabytes.
constexpr int kMaxSide = 8192;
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

  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return fail(std::string("cannot make a ") + std::to_string(width) + "x" +
                            std::to_string(height) + " picture: " + SDL_GetError());
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    std::string why = std::string("cannot start the software renderer: ") + SDL_GetError();
    SDL_FreeSurface(surface);
    return fail(why);
  }
  bool ok = true;
  std::string why;
  {
    SdlPainter painter(renderer, font);
    if (!font.empty() && !painter.fontError().empty()) {
      if (!fontPath.empty()) {
        ok = false;
        why = painter.fontError();
      } else {
        world.log().warning("screenshot drawn without text: " + painter.fontError());
      }
    }
    if (ok) {
      world.draw(painter, width, height);
      SDL_RenderFlush(renderer);  // runs the queued drawing into the surface
      if (IMG_SavePNG(surface, path.c_str()) != 0) {
        ok = false;
        why = "cannot write \"" + path + "\": " + IMG_GetError();
      }
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  return ok ? true : fail(why);
}

}  // namespace platform
