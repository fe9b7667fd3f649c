// quiver-icon: draws the app's icon (the title card's emblem on the night sky of the title
// card) into square PNG files, for the page's manifest and favicon. scripts/web runs it at
// build time.
//
//   quiver-icon [--maskable] SIZE FILE
//
// A maskable icon is cut to any shape by the system (a circle, a rounded square): its emblem
// sits inside the middle 80%, which every shape keeps, on a background to the edges.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/world.h"
#include "platform/sdl_screenshot.h"
#include "scenes/content.h"
#include "scenes/palette.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: quiver-icon [--maskable] SIZE FILE   (SIZE from 16 to 2048)\n");
  return 2;
}

/// The icon in the middle of a 16:9 picture of the world's view (the canvas's 720 reference
/// pixels high are the icon's side).
void build(engine::World& world, bool maskable) {
  using engine::Color;
  using engine::Shape;
  engine::Object& card = world.create("IconCanvas");
  card.add<engine::Canvas>();
  engine::Object& back = world.create("IconBackground", &card);
  auto& bg = back.add<engine::Image>();
  bg.size = {720, 720};
  auto rect = [](engine::Vec2 c, engine::Vec2 size, Color col) {
    Shape s;
    s.kind = Shape::Kind::Rect;
    s.center = c;
    s.size = size;
    s.color = col;
    return s;
  };
  // The title card's bands; a plain icon's corners are rounded off by the ring's own dark disc
  // only where the system does not cut it, so the square stays full.
  bg.shapes = {rect({0, 0}, {720, 720}, Color{24, 30, 50, 255}),
               rect({0, -250}, {720, 220}, Color{30, 38, 62, 255}),
               rect({0, -330}, {720, 60}, Color{38, 48, 76, 255})};
  if (!maskable) {
    bg.shapes.push_back(rect({0, 354}, {720, 12}, palette::kGold));
    bg.shapes.push_back(rect({0, -354}, {720, 12}, palette::kGold));
  }
  engine::Object& mark = world.create("IconEmblem", &card);
  const float scale = maskable ? 1.75f : 2.2f;  // the ring: 73% or 92% of the side
  mark.setLocalScale({scale, scale, 1});
  mark.setLocalAngle(30);
  mark.add<engine::Image>().shapes = content::emblem();
}

}  // namespace

int main(int argc, char** argv) {
  int at = 1;
  bool maskable = false;
  if (at < argc && std::string(argv[at]) == "--maskable") {
    maskable = true;
    ++at;
  }
  if (argc - at != 2) return usage();
  char* end = nullptr;
  const long size = std::strtol(argv[at], &end, 10);
  if (!end || *end || size < 16 || size > 2048) return usage();
  const std::string out = argv[at + 1];
  const int side = static_cast<int>(size);
  const int wide = (side * 16 + 8) / 9 + 2;  // a little wider than 16:9: the square is inside the view

  engine::World world;
  build(world, maskable);
  world.frame(0);
  const std::string wideFile = out + ".wide.png";
  std::string error;
  if (!platform::saveScreenshot(world, wideFile, wide, side, "", &error)) {
    std::fprintf(stderr, "quiver-icon: %s\n", error.c_str());
    return 1;
  }
  SDL_Surface* picture = IMG_Load(wideFile.c_str());
  std::remove(wideFile.c_str());
  if (!picture) {
    std::fprintf(stderr, "quiver-icon: cannot read back the picture: %s\n", IMG_GetError());
    return 1;
  }
  // Opaque: three bytes a pixel make a smaller file.
  SDL_Surface* square = SDL_CreateRGBSurfaceWithFormat(0, side, side, 24, SDL_PIXELFORMAT_RGB24);
  SDL_Rect from{(picture->w - side) / 2, 0, side, side};
  const bool ok = square && SDL_BlitSurface(picture, &from, square, nullptr) == 0 && IMG_SavePNG(square, out.c_str()) == 0;
  if (!ok) std::fprintf(stderr, "quiver-icon: cannot write %s: %s\n", out.c_str(), SDL_GetError());
  SDL_FreeSurface(square);
  SDL_FreeSurface(picture);
  return ok ? 0 : 1;
}
