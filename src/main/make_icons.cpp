// Draws the app's icon (scenes/icon_art.h) with the game's own drawing into PNG files of the
// hicolor theme: make_icons DIR SIZE... writes DIR/SIZExSIZE/apps/quiver.png for each size.
// Run by the build, so the installed icons always match the art.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/world.h"
#include "platform/sdl_painter.h"
#include "platform/sdl_pictures.h"
#include "scenes/icon_art.h"

namespace {

/// The icon as a size x size picture: the view is drawn as tall as the picture (16:9 wide), and
/// its middle square, where the icon lies, is kept.
std::vector<std::uint8_t> drawIcon(int size) {
  const int wide = (size * 16 + 8) / 9;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, wide, size, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return {};
  SDL_FillRect(surface, nullptr, 0);  // transparent outside the tile
  std::vector<std::uint8_t> png;
  if (SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface)) {
    {
      platform::SdlPainter painter(r, "");
      engine::World world;
      world.create("Icon").add<engine::Sprite>().shapes = art::appIcon();
      world.draw(painter, wide, size);
      SDL_RenderPresent(r);
    }
    SDL_DestroyRenderer(r);
    auto p = std::make_shared<engine::Picture>();
    p->width = size;
    p->height = size;
    p->rgba.resize(static_cast<std::size_t>(size) * size * 4);
    const int left = (wide - size) / 2;
    for (int y = 0; y < size; ++y)
      std::memcpy(p->rgba.data() + static_cast<std::size_t>(y) * size * 4,
                  static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch +
                      static_cast<std::size_t>(left) * 4,
                  static_cast<std::size_t>(size) * 4);
    png = platform::encodePng(*p);
  }
  SDL_FreeSurface(surface);
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icons DIR SIZE...\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (!end || *end || size < 16 || size > 1024) {
      std::fprintf(stderr, "make_icons: '%s' is not a size from 16 to 1024\n", argv[i]);
      return 2;
    }
    const std::vector<std::uint8_t> png = drawIcon(static_cast<int>(size));
    if (png.empty()) {
      std::fprintf(stderr, "make_icons: the %ld px icon could not be drawn: %s\n", size, SDL_GetError());
      return 1;
    }
    const std::string s = std::to_string(size);
    const std::filesystem::path out = dir / (s + "x" + s) / "apps" / "quiver.png";
    std::error_code ec;
    std::filesystem::create_directories(out.parent_path(), ec);
    std::ofstream f(out, std::ios::binary);
    f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!f) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", out.string().c_str());
      return 1;
    }
  }
  return 0;
}
