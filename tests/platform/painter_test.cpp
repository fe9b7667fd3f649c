// The SDL painter on the software renderer: which pixels triangles cover (including the
// rectangle shortcut), text colour and outline, and the bounds of the text cache.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui.h"
#include "engine/world.h"
#include "platform/fonts.h"
#include "platform/sdl_painter.h"
#include "scenes/content.h"
#include "tools/busy_level.h"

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
    painter_->finish();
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

TEST(Painter, OpaqueAndTranslucentTrianglesInOneBatchKeepTheirOrder) {
  // Opaque runs go unblended and translucent ones blended; the order in the batch still rules.
  Surface surface(6, 6);
  auto tri = [](Color c) {
    return std::vector<Vertex>{{{0, 0}, c}, {{12, 0}, c}, {{0, 12}, c}};
  };
  struct Case {
    const char* name;
    std::vector<Color> layers;
    Color want;
  };
  const Case cases[] = {
      {"opaque over translucent", {{255, 255, 255, 128}, {10, 20, 30, 255}}, {10, 20, 30, 255}},
      {"translucent over opaque", {{10, 20, 30, 255}, {250, 250, 250, 0}}, {10, 20, 30, 255}},
      {"opaque, translucent, opaque", {{10, 20, 30, 255}, {255, 0, 0, 128}, {40, 50, 60, 255}}, {40, 50, 60, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surface.painter().clear({0, 0, 0, 255});
    std::vector<Vertex> batch;
    for (Color l : c.layers)
      for (const Vertex& v : tri(l)) batch.push_back(v);
    surface.painter().triangles(batch.data(), static_cast<int>(batch.size()));
    EXPECT_EQ(surface.at(2, 2), c.want);
  }
  surface.painter().clear({0, 0, 0, 255});
  std::vector<Vertex> batch = tri({10, 20, 30, 255});
  for (const Vertex& v : tri({255, 255, 255, 128})) batch.push_back(v);
  surface.painter().triangles(batch.data(), static_cast<int>(batch.size()));
  EXPECT_NEAR(surface.at(2, 2).r, 10 + (255 - 10) / 2, 3) << "translucent last: blended over it";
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

TEST(Painter, LinesPutTogetherFromGlyphsAreTheSamePixelsAsRenderedWhole) {
  // Digits, letters (pairs a font might kern or join among them), Turkish letters, at the sizes
  // the game draws (fractions scale the texture), in colours, over frames so that textures of
  // lines gone by are reused for longer and shorter ones.
  const std::string font = platform::findFont("", nullptr);
  ASSERT_FALSE(font.empty());
  const std::vector<std::string> lines = {
      "0123456789", "Score 1250", "x3", "1", "88888888", "AVATAR Type office ffi fl", "kKk Wave, yes.",
      "ğüşıöç ĞÜŞİÖÇ", "Bölüm 12 · Çıkış", "Mağaza: 900", "The quick brown fox jumps over the lazy dog",
      "W", " a ", "!?%+-/()", "Level 37 — 3/3"};
  const std::vector<float> sizes = {12.0f, 14.0f, 18.0f, 22.5f, 28.0f, 32.0f, 41.6f, 48.0f, 64.0f, 96.0f};
  Surface composed(960, 200, font), whole(960, 200, font);
  whole.painter().setComposeText(false);
  int frame = 0, differing = 0;
  for (float size : sizes)
    for (int pass = 0; pass < 2; ++pass) {
      for (Surface* s : {&composed, &whole}) {
        s->painter().clear({40, 90, 160, 255});
        float y = 20;
        for (std::size_t i = pass; i < lines.size(); i += 2) {
          const Color color{static_cast<Uint8>(255 - 20 * i), 230, static_cast<Uint8>(60 + 10 * i), 255};
          s->painter().text(lines[i], {float(8 + (i * 37) % 400), y}, size, color,
                            i % 3 == 0 ? engine::Align::Left : i % 3 == 1 ? engine::Align::Center : engine::Align::Right);
          y += size * 0.5f;
        }
      }
      ++frame;
      bool same = true;
      for (int y = 0; y < 200 && same; ++y)
        for (int x = 0; x < 960 && same; ++x) same = composed.at(x, y) == whole.at(x, y);
      differing += same ? 0 : 1;
      EXPECT_TRUE(same) << "size " << size << ", lines from " << pass;
    }
  EXPECT_EQ(differing, 0) << "of " << frame << " frames";
  EXPECT_GT(composed.painter().composedLines(), 0u);
  EXPECT_EQ(whole.painter().composedLines(), 0u);
  // Lines with a pair the font kerns or joins go whole; most are composed.
  EXPECT_GT(composed.painter().composedLines(), 3 * composed.painter().wholeLines())
      << composed.painter().wholeLines() << " whole";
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

namespace {

/// The same painter with its kept layers turned off: everything drawn directly.
class DirectPainter : public platform::SdlPainter {
 public:
  using SdlPainter::SdlPainter;
  bool drawCachedLayer(std::uint64_t) override { return false; }
  bool beginLayer(std::uint64_t) override { return false; }
};

/// A window-sized software surface that a World draws into through a given painter.
struct Frame {
  SDL_Surface* surface;
  SDL_Renderer* renderer;
  std::unique_ptr<platform::SdlPainter> painter;
  /// With `own`, the painter is given the surface and draws triangles into its pixels itself
  /// (and keeps layers as copies of them); without, everything goes through SDL.
  Frame(int w, int h, bool layers, const std::string& font = "", bool own = true) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Surface* given = own ? surface : nullptr;
    painter = layers ? std::make_unique<platform::SdlPainter>(renderer, font, given)
                     : std::make_unique<DirectPainter>(renderer, font, given);
  }
  ~Frame() {
    painter.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  std::vector<Uint32> draw(engine::World& w) {
    w.draw(*painter, surface->w, surface->h);
    painter->finish();
    SDL_RenderFlush(renderer);
    const auto* p = static_cast<const Uint32*>(surface->pixels);
    return {p, p + surface->w * surface->h};
  }
};

engine::Sprite& sprite(engine::World& w, const char* name, int order, bool still, engine::Shape shape) {
  auto& s = w.create(name).add<engine::Sprite>();
  s.order = order;
  s.still = still;
  s.shapes = {std::move(shape)};
  return s;
}

engine::Shape shape(engine::Shape::Kind kind, engine::Vec2 at, engine::Vec2 size, Color c) {
  engine::Shape s;
  s.kind = kind;
  s.center = at;
  s.size = size;
  s.color = c;
  return s;
}

}  // namespace

TEST(Painter, AStillBottomKeptAsALayerDrawsTheSamePixelsAsDrawnDirectly) {
  // Scenery (opaque and translucent), something moving among it and on top of it; then each
  // kind of change the kept picture must follow, frame after frame.
  using K = engine::Shape::Kind;
  engine::World w;
  w.log().setEcho(false);
  auto& sky = sprite(w, "Sky", -100, true, shape(K::Rect, {0, 0}, {20, 12}, {90, 140, 220, 255}));
  auto& sun = sprite(w, "Sun", -90, true, shape(K::Ellipse, {-3, 2}, {3, 3}, {255, 230, 120, 150}));
  auto& hill = sprite(w, "Hill", -80, true, shape(K::Capsule, {2, -3}, {9, 3}, {60, 150, 60, 255}));
  auto& mover = sprite(w, "Mover", 0, false, shape(K::Ellipse, {0, 0}, {1, 1}, {200, 30, 30, 200}));
  w.frame(1.0 / 60);
  // Kept layers against drawing directly, and both against SDL drawing it all. Wider than 16:9
  // the backdrop goes on into the sides, which SDL's kept picture (a texture) gives by a copy
  // within each side's cut.
  Frame kept(320, 180, true), direct(320, 180, false), sdl(320, 180, true, "", false);
  Frame directWide(400, 180, false), sdlWide(400, 180, true, "", false);
  std::size_t sidesCopied = 0;

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"first frame", [] {}},
      {"same frame again (copied)", [] {}},
      {"the moving thing moved", [&] { mover.object().setPosition({2, 1, 0}); }},
      {"a still sprite moved", [&] { sun.object().setPosition({1, 1, 0}); }},
      {"a still sprite's colour changed in place", [&] { hill.shapes[0].color = {120, 90, 40, 255}; }},
      {"a still sprite hidden", [&] { sun.setEnabled(false); }},
      {"something not still drawn between still ones", [&] { mover.order = -95; }},
      {"the tint of the bottom one", [&] { sky.tint = {200, 200, 200, 255}; }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    // Frames of one size after another: the still bottom is kept once it stays for a frame.
    for (int frame = 0; frame < 2; ++frame) {
      const std::vector<Uint32> picture = kept.draw(w);
      EXPECT_EQ(picture, direct.draw(w));
      EXPECT_EQ(picture, sdl.draw(w));
    }
    EXPECT_LE(kept.painter->cachedLayers(), platform::SdlPainter::kMaxLayers);
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE(frame);
      const std::size_t copies = sdlWide.painter->layerCopies();
      EXPECT_EQ(sdlWide.draw(w), directWide.draw(w));
      if (sdlWide.painter->layerCopies() >= copies + 3) ++sidesCopied;  // the view and both sides
    }
  }
  EXPECT_GE(kept.painter->cachedLayers(), 1u) << "the layer path was taken";
  EXPECT_GE(sidesCopied, 4u) << "the sides were copied from the kept picture";
  // Another window size: a picture of its own, still the same pixels.
  Frame keptWide(400, 180, true);
  EXPECT_EQ(keptWide.draw(w), directWide.draw(w));
}

TEST(Painter, StillPanelsAndLabelsOverAStillWorldKeptAsALayerDrawTheSamePixels) {
  // A menu: still scenery, a canvas of panels, a label and a button's image; then each change
  // the kept picture must follow (text, a greyed button, a resized pill, a page moved, something
  // moving in the world, a canvas shown on top), each drawn a few frames so that the picture is
  // made and then copied.
  using K = engine::Shape::Kind;
  engine::World w;
  w.log().setEcho(false);
  sprite(w, "Sky", -100, true, shape(K::Rect, {0, 0}, {20, 12}, {90, 140, 220, 255}));
  auto& canvas = w.create("Canvas");
  canvas.add<engine::Canvas>();
  auto child = [&](engine::Object& parent, const char* name, engine::Vec3 at) -> engine::Object& {
    auto& o = w.create(name);
    o.setParent(&parent, false);
    o.setLocalPosition(at);
    return o;
  };
  auto& page = child(canvas, "Page", {0, 0, 0});
  auto& panel = child(page, "Panel", {0, 0, 0}).add<engine::Image>();
  panel.size = {600, 300};
  panel.color = {20, 20, 30, 180};
  auto& pill = child(page, "Pill", {-100, 100, 0}).add<engine::Image>();
  pill.shapes = {shape(K::Capsule, {0, 0}, {200, 60}, {40, 40, 60, 200})};
  auto& label = child(page, "Label", {-100, 100, 0}).add<engine::Label>();
  label.text = "Coins : 20";
  auto& button = child(page, "Button", {150, -60, 0}).add<engine::Image>();
  button.size = {160, 80};
  button.color = {250, 180, 40, 255};
  engine::Sprite* mover = nullptr;
  engine::Object* veil = nullptr;
  w.frame(1.0 / 60);
  const std::string font = platform::findFont("", nullptr);
  Frame kept(320, 180, true, font), direct(320, 180, false, font), sdl(320, 180, true, font, false);

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"first frames", [] {}},
      {"a label's text", [&] { label.text = "Coins : 25"; }},
      {"a button greyed out", [&] { button.color = {128, 128, 128, 255}; }},
      {"a pill grown with its text", [&] { pill.shapes[0].size = {260, 60}; }},
      {"the page moved", [&] { page.setLocalPosition({40, 10, 0}); }},
      {"a label hidden", [&] { label.setEnabled(false); }},
      {"something moving in the world",
       [&] {
         mover = &sprite(w, "Mover", 0, false, shape(K::Ellipse, {0, 0}, {1, 1}, {200, 30, 30, 200}));
       }},
      {"it moved", [&] { mover->object().setPosition({2, 1, 0}); }},
      {"it left", [&] { mover->setEnabled(false); }},
      {"a veil on top",
       [&] {
         veil = &w.create("Veil");
         veil->add<engine::Canvas>().sortingOrder = 5;
         auto& shade = child(*veil, "Shade", {0, 0, 0}).add<engine::Image>();
         shade.size = {1280, 720};
         shade.color = {0, 0, 0, 90};
       }},
      {"the veil's colour", [&] { veil->children()[0]->get<engine::Image>()->color = {0, 0, 0, 120}; }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    w.frame(1.0 / 60);
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE(frame);
      const std::vector<Uint32> picture = kept.draw(w);
      EXPECT_EQ(picture, direct.draw(w));
      EXPECT_EQ(picture, sdl.draw(w)) << "the labels land in order between what the rasteriser draws";
    }
  }
  EXPECT_GE(kept.painter->cachedLayers(), 1u) << "the layer path was taken";
}

TEST(Painter, ABusyLevelDrawnIntoAWindowsPixelsIsTheSameAsSdlDrawsIt) {
  // The busy level (hundreds of arrows and their trails, archers, balloons, labels) in a
  // window's pixel format, drawn by the rasteriser (shared between threads) and by SDL alone,
  // frame after frame.
  engine::World w;
  w.log().setEcho(false);
  content::registerContent(w);
  w.loadScene(content::kFirstScene);
  app::BusyLevel busy;
  for (int i = 0; i < 4 * 60; ++i) {
    busy(w);
    w.frame(1.0 / 60);
  }
  const std::string font = platform::findFont("", nullptr);
  struct Window {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 360, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    std::unique_ptr<platform::SdlPainter> painter;
    ~Window() {
      painter.reset();
      SDL_DestroyRenderer(renderer);
      SDL_FreeSurface(surface);
    }
    std::vector<Uint32> draw(engine::World& world) {
      world.draw(*painter, surface->w, surface->h);
      painter->finish();
      SDL_RenderFlush(renderer);
      const auto* p = static_cast<const Uint32*>(surface->pixels);
      return {p, p + surface->w * surface->h};
    }
  } own, sdl;
  own.painter = std::make_unique<platform::SdlPainter>(own.renderer, font, own.surface);
  // SDL with no kept layers: on a surface of its own it would keep them in another format.
  sdl.painter = std::make_unique<DirectPainter>(sdl.renderer, font);
  for (int frame = 0; frame < 6; ++frame) {
    SCOPED_TRACE(frame);
    busy(w);
    w.frame(1.0 / 60);
    const std::vector<Uint32> a = own.draw(w), b = sdl.draw(w);
    int differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
    EXPECT_EQ(differ, 0) << "pixels differ";
  }
  EXPECT_GE(own.painter->cachedLayers(), 1u) << "the backdrop was kept";
}
