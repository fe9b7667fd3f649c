// The first scene: the title card, and "Manage" with "HeadShot-Audio" and "Notify", which
// outlive it.
#include <vector>

#include "game/manage.h"
#include "notifications/notify.h"
#include "scenes/content.h"
#include "scenes/palette.h"
#include "scenes/sounds.h"

namespace content {

namespace {

using engine::Color;
using engine::Shape;
using engine::Vec2;

// Power-ups a first run starts with, so each can be tried before the shop.
constexpr int kStartPowerUps = 1;

// Fills the fields that ellipses and rectangles are drawn from; points and width keep the defaults
// of Shape.
Shape shape(Shape::Kind kind, Vec2 c, Vec2 size, Color col, float angle = 0) {
  Shape s;
  s.kind = kind;
  s.center = c;
  s.size = size;
  s.color = col;
  s.angle = angle;
  return s;
}

// The outline's corners, in order. center is left at its default, so the points themselves place
// the polygon.
Shape poly(std::vector<Vec2> pts, Color col) {
  Shape s;
  s.kind = Shape::Kind::Polygon;
  s.points = std::move(pts);
  s.color = col;
  return s;
}

// Taking the points by value lets emblem() stroke the same limb twice: each call gets its own
// copy, and only that copy is moved from.
Shape stroke(std::vector<Vec2> pts, float width, Color col) {
  Shape s;
  s.kind = Shape::Kind::Line;
  s.points = std::move(pts);
  s.width = width;
  s.color = col;
  return s;
}

}  // namespace

// Shapes are listed back to front. The 250-wide dark disc covers the middle of the 300-wide one,
// leaving a translucent ring 25 wide.
std::vector<Shape> emblem() {
  std::vector<Shape> s;
  constexpr Color kRing{250, 200, 40, 60};
  s.push_back(shape(Shape::Kind::Ellipse, {0, 0}, {300, 300}, kRing));
  s.push_back(shape(Shape::Kind::Ellipse, {0, 0}, {250, 250}, Color{20, 26, 44, 255}));
  // The bow: an arc from (-40, 110) through (70, 0) to (-40, -110).
  std::vector<Vec2> limb;
  // 21 points on a parabola, from t = -1 to 1: i = 0 gives (-40, -110), i = 10 gives (70, 0), i =
  // 20 gives (-40, 110).
  for (int i = 0; i <= 20; ++i) {
    float t = -1.0f + 2.0f * float(i) / 20.0f;
    limb.push_back({70 - 110 * t * t, 110 * t});
  }
  // The wider dark stroke has to come first: the 9-wide one over it leaves a 3.5 edge on each
  // side.
  s.push_back(stroke(limb, 16, palette::kWoodDark));
  s.push_back(stroke(limb, 9, palette::kWood));
  // The string's ends repeat the limb's tips, so a change to the curve above must be made here
  // too.
  s.push_back(stroke({{-40, 110}, {-80, 0}, {-40, -110}}, 3, palette::kBowString));
  // The arrow, nocked at (-80, 0).
  s.push_back(shape(Shape::Kind::Rect, {10, 0}, {180, 7}, palette::kArrowShaft));
  // The shaft, 180 long and centred on x = 10, runs from -80 on the string to 100, where the
  // head's base sits.
  s.push_back(poly({{100, 16}, {135, 0}, {100, -16}}, palette::kArrowHead));
  // Two vanes mirrored about y = 0; their inner edges at 4 just clear the shaft's half thickness
  // of 3.5.
  s.push_back(poly({{-78, 4}, {-48, 4}, {-60, 22}, {-88, 22}}, palette::kEnemyCloth));
  s.push_back(poly({{-78, -4}, {-48, -4}, {-60, -22}, {-88, -22}}, palette::kEnemyCloth));
  return s;
}

namespace {

// The position is relative to parent, and the new object belongs to the world; the reference is
// only for further set-up.
engine::Object& label(engine::World& w, engine::Object& parent, const char* name, std::string text,
                      Vec2 at, float size, Color color) {
  engine::Object& o = w.create(name, &parent);
  o.setLocalPosition({at.x, at.y, 0});
  auto& l = o.add<engine::Label>();
  l.text = std::move(text);
  l.fontSize = size;
  l.color = color;
  return o;
}

}  // namespace

void buildSplash(engine::World& world) {
  // The manager and the head-shot sound, which survive every scene load.
  engine::Object& root = world.create("Manage");
  auto& m = root.add<Manage>();
  // Looked up once, here, so these templates must be registered before the splash is built.
  m.Arrow = {world.findTemplate("Arrow"), world.findTemplate("IntenseArrow"),
             world.findTemplate("TripleArrow")};
  m.EnemyArrow = world.findTemplate("EnemyArrow");  // null until the enemy side registers it
  m.NumberOfThreeArrows = kStartPowerUps;
  m.NumberOfShield = kStartPowerUps;
  m.NumberOfShootings = kStartPowerUps;
  m.NumberOfLife = kStartPowerUps;
  m.Coin = 0;
  m.Lock = 0;
  makeSound(world, "HeadShot-Audio", &root);
  buildAds(world);

  // The reminders, which outlive every scene too; one per launch, should the splash come again.
  if (!world.find("Notify")) {
    engine::Object& reminders = world.create("Notify");
    reminders.setSurviveLoads(true);
    reminders.add<Notify>();
  }
  buildConsent(world);
  buildPausedVeil(world);

  // The title card.
  engine::Object& card = world.create("SplashCanvas");
  card.add<engine::Canvas>().sortingOrder = 0;
  engine::Object& back = world.create("SplashBackground", &card);
  auto& bg = back.add<engine::Image>();
  bg.size = {1280, 720};
  // The backdrop overruns the 1280 x 720 image by 60 at each side and 40 at top and bottom. The
  // gold strips are centred on the edges at y = 360 and -360, so 6 of their 12 units lie inside.
  bg.shapes = {
      shape(Shape::Kind::Rect, {0, 0}, {1400, 800}, Color{24, 30, 50, 255}),
      shape(Shape::Kind::Rect, {0, -250}, {1400, 300}, Color{30, 38, 62, 255}),
      shape(Shape::Kind::Rect, {0, -330}, {1400, 140}, Color{38, 48, 76, 255}),
      shape(Shape::Kind::Rect, {0, 360}, {1400, 12}, palette::kGold),
      shape(Shape::Kind::Rect, {0, -360}, {1400, 12}, palette::kGold),
  };
  engine::Object& mark = world.create("SplashEmblem", &card);
  mark.setLocalPosition({0, 140, 0});
  // Tilts the whole emblem, which is drawn with its arrow level.
  mark.setLocalAngle(30);
  mark.add<engine::Image>().shapes = emblem();

  label(world, card, "SplashTitle", "QUIVER", {0, -110}, 132, palette::kGold);
  // The text is fetched in the language current at build time; the title above is a fixed literal.
  label(world, card, "SplashSubtitle", world.localization().getText(engine::WordIDs::SplashSubtitle), {0, -200}, 40, palette::kUiText);
  label(world, card, "SplashHint", world.localization().getText(engine::WordIDs::SplashHint), {0, -300}, 24,
        Color{180, 190, 210, 255});
}

}  // namespace content
