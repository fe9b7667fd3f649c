// The user interface of "Play": the in-level labels and power-up bar, the main menu with its
// shop and level map, and the hidden win and lose screens; and the hand-over of the level's
// objects, which stay hidden until the main menu starts play.
//
// Everything here is placed in reference pixels (1280 x 720, origin at the centre, y up) under
// three canvases: the level's HUD (sorting order 10), the main menu (20) and the end-of-level
// screens (30). The power-up bar lies wholly below world y -3.4, where presses never aim.
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ads_controller.h"
#include "ads/show_interstitial_on_start.h"
#include "player/destroy_this.h"
#include "scenes/content.h"

#include "scenes/art.h"
#include "scenes/palette.h"
#include "enemies/level_plan.h"
#include "ui/again.h"
#include "ui/app_buttons.h"
#include "ui/announcer.h"
#include "ui/back_key.h"
#include "ui/button_controller.h"
#include "ui/label_row.h"
#include "ui/life_meter.h"
#include "ui/paused_veil.h"
#include "ui/pause_menu.h"
#include "ui/shop_feedback.h"
#include "ui/level_button.h"
#include "ui/map.h"
#include "ui/first_hint.h"
#include "ui/settings_menu.h"
#include "ui/start_game.h"
#include "ui/win_menu.h"

namespace content {
namespace {

using art::rect;
using art::capsule;
using art::ellipse;
using art::polygon;
using art::polyline;

using engine::Color;
using engine::Object;
using engine::Shape;
using engine::Vec2;
using engine::World;
using Shapes = std::vector<Shape>;
using W = engine::WordIDs;

/// The word's text in the language of this run.
std::string words(World& w, engine::WordIDs id) { return w.localization().getText(id); }

// --- colours of the interface, on top of the shared palette -------------------------------

constexpr Color kShadow{0, 0, 0, 90};
constexpr Color kDim{8, 10, 20, 150};
constexpr Color kTextDark{40, 28, 16, 255};
constexpr Color kPanelEdge{70, 78, 110, 255};
constexpr Color kButtonBlue{60, 140, 230, 255};
constexpr Color kButtonGreen{70, 180, 80, 255};
constexpr Color kButtonRed{215, 60, 60, 255};
constexpr Color kButtonGrey{128, 130, 138, 255};
constexpr Color kBarSlot{24, 28, 44, 235};
constexpr Color kShieldBlue{70, 150, 240, 255};
constexpr Color kHeartRed{228, 52, 72, 255};
constexpr Color kSteel{205, 210, 220, 255};
constexpr Color kPadlock{200, 170, 60, 255};
constexpr Color kRedArrow{230, 36, 36, 255};
constexpr Color kOfferOrange{236, 140, 36, 255};
// How far the menu's wallet moves down, below the 50-pixel test banner, when ads are on.
constexpr float kBannerRoom = 64;

constexpr Color kWhiteA(std::uint8_t a) { return engine::kWhite.withAlpha(a); }

/// Darker (f < 1) or lighter (f > 1, toward white) copy of a colour, alpha kept.
Color shade(Color c, float f) {
  auto ch = [f](std::uint8_t v) {
    float x = f >= 1 ? v + (255 - v) * (f - 1) : v * f;
    return static_cast<std::uint8_t>(engine::clampf(x, 0, 255));
  };
  return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

// --- shapes -------------------------------------------------------------------------------

/// A rectangle with rounded corners, as one convex polygon (so a faded image stays even).
Shape roundRect(Vec2 c, Vec2 size, float radius, Color col) {
  float hx = size.x * 0.5f, hy = size.y * 0.5f;
  float r = std::fmin(radius, std::fmin(hx, hy));
  std::vector<Vec2> pts;
  const Vec2 corners[4] = {{hx - r, hy - r}, {-hx + r, hy - r}, {-hx + r, -hy + r}, {hx - r, -hy + r}};
  constexpr int kSteps = 6;
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i <= kSteps; ++i) {
      float a = (90.0f * k + 90.0f * i / kSteps) * engine::kDegToRad;
      pts.push_back({c.x + corners[k].x + r * std::cos(a), c.y + corners[k].y + r * std::sin(a)});
    }
  }
  return polygon(std::move(pts), col);
}

/// Points of a circular arc, degrees counter-clockwise from `from` to `to`.
std::vector<Vec2> arc(Vec2 c, float r, float from, float to, int steps = 16) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= steps; ++i) {
    float a = (from + (to - from) * i / steps) * engine::kDegToRad;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

void append(Shapes& to, const Shapes& more) { to.insert(to.end(), more.begin(), more.end()); }

/// The face of a button: a soft shadow, the body, and a lighter band across its top.
Shapes buttonFace(Vec2 size, Color face, float radius = -1) {
  if (radius < 0) radius = std::fmin(size.x, size.y) * 0.3f;
  Shapes s;
  s.push_back(roundRect({0, -5}, size, radius, kShadow));
  s.push_back(roundRect({0, 0}, size, radius, shade(face, 0.72f)));
  s.push_back(roundRect({0, 3}, {size.x - 8, size.y - 10}, radius * 0.8f, face));
  s.push_back(roundRect({0, size.y * 0.2f}, {size.x - 22, size.y * 0.3f}, radius * 0.5f,
                        shade(face, 1.3f).withAlpha(150)));
  return s;
}

/// A round button face (for icon buttons).
Shapes roundFace(float diameter, Color face) { return buttonFace({diameter, diameter}, face, diameter * 0.5f); }

// --- icons (drawn in a box of half-size h around c) ---------------------------------------

Shapes arrowIcon(Vec2 from, Vec2 to, float h, Color shaft, Color head) {
  Vec2 d = (to - from).normalized();
  Vec2 n{-d.y, d.x};
  float headLen = 0.38f * h, headW = 0.24f * h;
  Vec2 base = to - d * headLen;
  Shapes s;
  s.push_back(polyline({from, base}, 0.11f * h, shaft));
  s.push_back(polygon({to, base + n * headW, base - n * headW}, head));
  Vec2 tail = from + d * 0.05f * h;
  Vec2 back = from + d * 0.3f * h;
  s.push_back(polygon({tail, back, back + n * 0.18f * h, tail + n * 0.2f * h}, palette::kFletch));
  s.push_back(polygon({tail, tail - n * 0.2f * h, back - n * 0.18f * h, back}, palette::kFletch));
  return s;
}

Shapes shieldIcon(Vec2 c, float h) {
  auto at = [&](float x, float y, float k) { return Vec2{c.x + x * h * k, c.y + y * h * k}; };
  auto outline = [&](float k) {
    return std::vector<Vec2>{at(-0.78f, 0.72f, k), at(0, 0.95f, k),     at(0.78f, 0.72f, k),
                             at(0.74f, -0.1f, k),  at(0.42f, -0.6f, k), at(0, -0.95f, k),
                             at(-0.42f, -0.6f, k), at(-0.74f, -0.1f, k)};
  };
  Shapes s;
  s.push_back(polygon(outline(1.0f), shade(kShieldBlue, 0.6f)));
  s.push_back(polygon(outline(0.8f), kShieldBlue));
  s.push_back(rect({c.x, c.y + 0.02f * h}, {0.16f * h, 1.1f * h}, palette::kGold));
  s.push_back(rect({c.x, c.y + 0.25f * h}, {0.9f * h, 0.16f * h}, palette::kGold));
  return s;
}

Shapes heartIcon(Vec2 c, float h) {
  Shapes s;
  s.push_back(ellipse({c.x - 0.37f * h, c.y + 0.28f * h}, {0.86f * h, 0.86f * h}, kHeartRed));
  s.push_back(ellipse({c.x + 0.37f * h, c.y + 0.28f * h}, {0.86f * h, 0.86f * h}, kHeartRed));
  s.push_back(polygon({{c.x - 0.8f * h, c.y + 0.18f * h},
                       {c.x, c.y - 0.9f * h},
                       {c.x + 0.8f * h, c.y + 0.18f * h}},
                      kHeartRed));
  s.push_back(ellipse({c.x - 0.42f * h, c.y + 0.42f * h}, {0.3f * h, 0.22f * h}, kWhiteA(150)));
  s.push_back(rect({c.x, c.y + 0.05f * h}, {0.5f * h, 0.14f * h}, engine::kWhite));
  s.push_back(rect({c.x, c.y + 0.05f * h}, {0.14f * h, 0.5f * h}, engine::kWhite));
  return s;
}

Shapes intenseIcon(Vec2 c, float h) {
  Shapes s;
  // A rain of arrows falling to the right, each with a flame at its tail.
  const float offsets[3] = {-0.5f, 0.0f, 0.5f};
  for (float o : offsets) {
    Vec2 from{c.x - 0.75f * h + o * h * 0.55f, c.y + 0.55f * h + o * h * 0.55f};
    Vec2 to{c.x + 0.35f * h + o * h * 0.55f, c.y - 0.55f * h + o * h * 0.55f};
    s.push_back(ellipse(from, {0.32f * h, 0.32f * h}, palette::kFire));
    s.push_back(ellipse(from, {0.16f * h, 0.16f * h}, palette::kGold));
    append(s, arrowIcon(from, to, h, palette::kArrowShaft, palette::kArrowHead));
  }
  return s;
}

Shapes threeShotIcon(Vec2 c, float h) {
  Shapes s;
  Vec2 from{c.x - 0.8f * h, c.y - 0.05f * h};
  const float angles[3] = {28, 0, -28};
  for (float a : angles) {
    Vec2 dir = engine::rotate({1, 0}, a);
    append(s, arrowIcon(from, from + dir * (1.6f * h), h, palette::kArrowShaft, palette::kArrowHead));
  }
  return s;
}

Shapes homeIcon(Vec2 c, float h, Color col) {
  Shapes s;
  s.push_back(polygon({{c.x - 0.85f * h, c.y + 0.02f * h},
                       {c.x, c.y + 0.82f * h},
                       {c.x + 0.85f * h, c.y + 0.02f * h}},
                      col));
  s.push_back(rect({c.x, c.y - 0.4f * h}, {1.1f * h, 0.85f * h}, col));
  s.push_back(rect({c.x, c.y - 0.52f * h}, {0.34f * h, 0.62f * h}, shade(col, 0.45f)));
  return s;
}

Shapes playIcon(Vec2 c, float h, Color col) {
  return {polygon({{c.x - 0.45f * h, c.y + 0.7f * h}, {c.x + 0.7f * h, c.y}, {c.x - 0.45f * h, c.y - 0.7f * h}}, col)};
}

Shapes againIcon(Vec2 c, float h, Color col) {
  Shapes s;
  s.push_back(polyline(arc(c, 0.58f * h, 70, 340), 0.2f * h, col));
  Vec2 tip = {c.x + 0.58f * h * std::cos(70 * engine::kDegToRad), c.y + 0.58f * h * std::sin(70 * engine::kDegToRad)};
  s.push_back(polygon({{tip.x - 0.42f * h, tip.y}, {tip.x + 0.1f * h, tip.y + 0.36f * h}, {tip.x + 0.1f * h, tip.y - 0.36f * h}}, col));
  return s;
}

Shapes nextIcon(Vec2 c, float h, Color col) {
  Shapes s = playIcon({c.x - 0.25f * h, c.y}, h * 0.85f, col);
  append(s, playIcon({c.x + 0.4f * h, c.y}, h * 0.85f, col));
  return s;
}

Shapes chevron(Vec2 c, float h, bool right, Color col) {
  float k = right ? 1.0f : -1.0f;
  return {polyline({{c.x - 0.28f * h * k, c.y + 0.62f * h}, {c.x + 0.32f * h * k, c.y}, {c.x - 0.28f * h * k, c.y - 0.62f * h}},
                   0.3f * h, col)};
}

Shapes crossIcon(Vec2 c, float h, Color col) {
  return {polyline({{c.x - 0.5f * h, c.y + 0.5f * h}, {c.x + 0.5f * h, c.y - 0.5f * h}}, 0.26f * h, col),
          polyline({{c.x - 0.5f * h, c.y - 0.5f * h}, {c.x + 0.5f * h, c.y + 0.5f * h}}, 0.26f * h, col)};
}

/// A cog: eight teeth round a wheel with a hole.
Shapes gearIcon(Vec2 c, float h, Color col, Color hole) {
  Shapes s;
  for (int i = 0; i < 8; ++i) {
    const float a = 45.0f * static_cast<float>(i);
    const float r = h * 0.42f, rad = a * 3.14159265f / 180.0f;
    s.push_back(rect({c.x + r * std::cos(rad), c.y + r * std::sin(rad)}, {h * 0.26f, h * 0.24f}, col, a));
  }
  s.push_back(ellipse(c, {h * 0.86f, h * 0.86f}, col));
  s.push_back(ellipse(c, {h * 0.34f, h * 0.34f}, hole));
  return s;
}

Shapes speakerIcon(Vec2 c, float h, bool on) {
  Shapes s;
  Color col = engine::kWhite;
  s.push_back(rect({c.x - 0.55f * h, c.y}, {0.34f * h, 0.5f * h}, col));
  s.push_back(polygon({{c.x - 0.42f * h, c.y + 0.25f * h},
                       {c.x + 0.02f * h, c.y + 0.66f * h},
                       {c.x + 0.02f * h, c.y - 0.66f * h},
                       {c.x - 0.42f * h, c.y - 0.25f * h}},
                      col));
  if (on) {
    s.push_back(polyline(arc({c.x + 0.05f * h, c.y}, 0.36f * h, -45, 45, 10), 0.12f * h, col));
    s.push_back(polyline(arc({c.x + 0.05f * h, c.y}, 0.66f * h, -50, 50, 12), 0.12f * h, col));
  } else {
    Color red = kButtonRed;
    s.push_back(polyline({{c.x + 0.25f * h, c.y + 0.35f * h}, {c.x + 0.8f * h, c.y - 0.35f * h}}, 0.16f * h, red));
    s.push_back(polyline({{c.x + 0.25f * h, c.y - 0.35f * h}, {c.x + 0.8f * h, c.y + 0.35f * h}}, 0.16f * h, red));
  }
  return s;
}

/// An arrow down onto a tray: "install".
Shapes installIcon(Vec2 c, float h, Color col) {
  return {rect({c.x, c.y + 0.12f * h}, {0.18f * h, 0.6f * h}, col),
          polygon({{c.x - 0.34f * h, c.y - 0.02f * h}, {c.x + 0.34f * h, c.y - 0.02f * h}, {c.x, c.y - 0.4f * h}}, col),
          rect({c.x, c.y - 0.52f * h}, {0.8f * h, 0.12f * h}, col)};
}

Shapes coinIcon(Vec2 c, float h) {
  return {ellipse({c.x, c.y - 0.08f * h}, {1.8f * h, 1.8f * h}, shade(palette::kGold, 0.7f)),
          ellipse(c, {1.8f * h, 1.8f * h}, palette::kGold),
          ellipse(c, {1.3f * h, 1.3f * h}, shade(palette::kGold, 1.25f)),
          rect(c, {0.22f * h, 0.8f * h}, shade(palette::kGold, 0.75f))};
}

Shapes padlockIcon(Vec2 c, float h) {
  Shapes s;
  std::vector<Vec2> shackle = arc({c.x, c.y + 0.18f * h}, 0.4f * h, 0, 180, 12);
  shackle.insert(shackle.begin(), {c.x + 0.4f * h, c.y - 0.1f * h});
  shackle.push_back({c.x - 0.4f * h, c.y - 0.1f * h});
  s.push_back(polyline(shackle, 0.18f * h, kSteel));
  s.push_back(roundRect({c.x, c.y - 0.4f * h}, {1.2f * h, 0.9f * h}, 0.16f * h, shade(kPadlock, 0.7f)));
  s.push_back(roundRect({c.x, c.y - 0.36f * h}, {1.08f * h, 0.78f * h}, 0.14f * h, kPadlock));
  s.push_back(ellipse({c.x, c.y - 0.3f * h}, {0.24f * h, 0.24f * h}, kTextDark));
  s.push_back(rect({c.x, c.y - 0.5f * h}, {0.1f * h, 0.3f * h}, kTextDark));
  return s;
}

Shapes redArrowIcon(Vec2 c, float h) {
  auto arrow = [&](float k, Color col) {
    return Shapes{rect({c.x, c.y + 0.35f * h}, {0.5f * h * k, 0.7f * h * k}, col),
                  polygon({{c.x - 0.62f * h * k, c.y + 0.02f * h}, {c.x + 0.62f * h * k, c.y + 0.02f * h},
                           {c.x, c.y - 0.75f * h * k}},
                          col)};
  };
  Shapes s = arrow(1.18f, engine::kWhite);
  append(s, arrow(1.0f, kRedArrow));
  return s;
}

Shapes starIcon(Vec2 c, float h, Color col) {
  Shapes s;
  std::vector<Vec2> inner;
  for (int i = 0; i < 5; ++i) {
    float a = (90 + 72 * i) * engine::kDegToRad;
    float l = (90 + 72 * i - 36) * engine::kDegToRad, r = (90 + 72 * i + 36) * engine::kDegToRad;
    Vec2 tip{c.x + h * std::cos(a), c.y + h * std::sin(a)};
    Vec2 lb{c.x + 0.42f * h * std::cos(l), c.y + 0.42f * h * std::sin(l)};
    Vec2 rb{c.x + 0.42f * h * std::cos(r), c.y + 0.42f * h * std::sin(r)};
    s.push_back(polygon({tip, lb, rb}, col));
    inner.push_back(rb);
  }
  s.push_back(polygon(inner, col));
  return s;
}

// --- objects ------------------------------------------------------------------------------

/// The first object of this name, shown or hidden (World::find sees only live objects).
Object* findAny(World& w, std::string_view name) {
  for (Object* o : w.objects())
    if (!o->removing() && o->name() == name) return o;
  return nullptr;
}

Object& node(World& w, Object& parent, std::string_view name, Vec2 at) {
  Object& o = w.create(name, &parent);
  o.setLocalPosition({at.x, at.y, 0});
  return o;
}

engine::Image& image(Object& o, Vec2 size, Shapes shapes) {
  auto& img = o.add<engine::Image>();
  img.size = size;
  img.shapes = std::move(shapes);
  return img;
}

Object& picture(World& w, Object& parent, std::string_view name, Vec2 at, Shapes shapes) {
  Object& o = node(w, parent, name, at);
  image(o, {1, 1}, std::move(shapes));
  return o;
}

engine::Label& label(World& w, Object& parent, std::string_view name, Vec2 at, std::string text,
                     float fontSize, Color color = palette::kUiText) {
  Object& o = node(w, parent, name, at);
  auto& l = o.add<engine::Label>();
  l.text = std::move(text);
  l.fontSize = fontSize;
  l.color = color;
  return l;
}

/// A label with a dark copy behind it, so it reads on any background.
engine::Label& shadowedLabel(World& w, Object& parent, std::string_view name, Vec2 at,
                             std::string text, float fontSize, Color color = palette::kUiText) {
  label(w, parent, std::string(name) + "Shadow", {at.x + 2, at.y - 3}, text, fontSize, kShadow.withAlpha(160));
  return label(w, parent, name, at, std::move(text), fontSize, color);
}

/// A handler that calls a member function of a component for as long as the component exists.
template <class T>
std::function<void()> bind(T& component, void (T::*fn)()) {
  engine::Ref<T> ref(&component);
  return [ref, fn] {
    if (T* c = ref.get()) (c->*fn)();
  };
}

Object& button(World& w, Object& parent, std::string_view name, Vec2 at, Vec2 size, Shapes shapes,
               std::function<void()> onClick) {
  Object& o = node(w, parent, name, at);
  image(o, size, std::move(shapes));
  auto& b = o.add<engine::Button>();
  b.size = size;
  b.onClick = std::move(onClick);
  return o;
}

/// A wide button with a caption (and optionally an icon on its left).
Object& textButton(World& w, Object& parent, std::string_view name, Vec2 at, Vec2 size, Color face,
                   std::string caption, float fontSize, std::function<void()> onClick,
                   Shapes icon = {}) {
  Shapes shapes = buttonFace(size, face);
  float textX = 0;
  if (!icon.empty()) {
    append(shapes, icon);
    textX = size.y * 0.35f;
  }
  Object& o = button(w, parent, name, at, size, std::move(shapes), std::move(onClick));
  label(w, o, std::string(name) + "Caption", {textX, 4}, std::move(caption), fontSize);
  return o;
}

Object& panel(World& w, Object& parent, std::string_view name, Vec2 at, Vec2 size) {
  Object& o = node(w, parent, name, at);
  image(o, size,
        {roundRect({0, -8}, size, 28, kShadow), roundRect({0, 0}, size, 28, kPanelEdge),
         roundRect({0, 0}, {size.x - 10, size.y - 10}, 24, palette::kUiPanel)});
  return o;
}

/// A ribbon across the top of a panel, carrying a title.
void ribbon(World& w, Object& parent, std::string_view name, Vec2 at, float width, Color col,
            std::string title) {
  picture(w, parent, name, at,
          {polygon({{-width * 0.5f - 40, 26}, {-width * 0.5f - 10, -4}, {-width * 0.5f - 40, -34},
                    {-width * 0.5f + 20, -34}, {-width * 0.5f + 20, 26}},
                   shade(col, 0.65f)),
           polygon({{width * 0.5f + 40, 26}, {width * 0.5f - 20, 26}, {width * 0.5f - 20, -34},
                    {width * 0.5f + 40, -34}, {width * 0.5f + 10, -4}},
                   shade(col, 0.65f)),
           roundRect({0, 0}, {width, 74}, 14, col)});
  if (!title.empty()) shadowedLabel(w, parent, std::string(name) + "Title", {at.x, at.y + 2}, std::move(title), 44);
}

/// A full-screen dimming layer that also takes presses, so nothing behind a screen reacts.
void blocker(Object& o) {
  image(o, {1280, 720}, {rect({0, 0}, {1400, 800}, kDim)}).fillsScreen = true;
  o.add<engine::Button>().size = {1400, 800};
}

Object& canvas(World& w, std::string_view name, int sortingOrder) {
  Object& o = w.create(name);
  o.add<engine::Canvas>().sortingOrder = sortingOrder;
  return o;
}

// --- effects ------------------------------------------------------------------------------

constexpr float kEffectSeconds = 1.5f;  // a little longer than the bursts last

void registerEffects(World& w) {
  if (!w.findTemplate("GreenParticle")) {
    w.addTemplate({"GreenParticle", [](Object& root) {
                     auto& p = root.add<engine::Particles>();
                     p.count = 28;
                     p.lifetime = 0.9f;
                     p.speedMin = 0.6f;
                     p.speedMax = 2.4f;
                     p.size = 0.14f;
                     p.gravity = 2.5f;  // a heal rises
                     p.color = palette::kLifeGreen;
                     root.add<DestroyThis>().Timer = kEffectSeconds;
                   }});
  }
  if (!w.findTemplate("BlueParticle")) {
    w.addTemplate({"BlueParticle", [](Object& root) {
                     auto& p = root.add<engine::Particles>();
                     p.count = 32;
                     p.lifetime = 0.8f;
                     p.speedMin = 1.5f;
                     p.speedMax = 3.5f;
                     p.size = 0.12f;
                     p.gravity = 0;
                     p.color = palette::kShield.withAlpha(255);
                     root.add<DestroyThis>().Timer = kEffectSeconds;
                   }});
  }
}

// --- the level's HUD ----------------------------------------------------------------------

// The level's corner: home and pause buttons, then the pills in rows below them (canvas units).
constexpr float kHudLeft = -630;
constexpr float kCornerButton = 76;
constexpr float kCornerGap = 10;
constexpr float kPillRows[3] = {322, 262, 202};

struct Hud {
  Object* bar = nullptr;
  Object* home = nullptr;
  engine::Label* score = nullptr;
  engine::Label* level = nullptr;
  engine::Label* coin = nullptr;
};

/// A pill along the top of the level: a dark capsule holding a label (and an icon on its left),
/// laid out from the label's measured width so that neither runs into the other or into the
/// next pill, whatever the number.
struct Pill {
  engine::Label* label = nullptr;
  LabelRow* row = nullptr;
};

Pill infoPill(World& w, Object& parent, std::string_view name, float minWidth, std::string text,
              Shapes icon = {}) {
  Object& o = node(w, parent, std::string(name) + "Pill", {0, kPillRows[0]});
  Pill p;
  p.row = &o.add<LabelRow>();  // before the background, so it is sized before it is drawn
  image(o, {minWidth, 50}, {capsule({0, -3}, {minWidth, 50}, kShadow), capsule({0, 0}, {minWidth, 50}, palette::kUiPanel)});
  if (!icon.empty()) {
    Object& ic = picture(w, o, std::string(name) + "Icon", {0, 0}, std::move(icon));
    p.row->Cells.push_back({engine::ObjectRef(&ic), {}, 28, 12});
  }
  p.label = &label(w, o, name, {0, 0}, std::move(text), 30);
  p.row->Cells.push_back({engine::ObjectRef(&p.label->object()), engine::Ref<engine::Label>(p.label), 0, 0});
  p.row->Padding = 26;
  p.row->MinWidth = minWidth;
  return p;
}

/// A bar that fills from its left end: a dark track with the fill as a child, whose x scale is
/// the share shown (the fill's shapes are white; its image's colour tints them).
Object& meterBar(World& w, Object& parent, std::string_view name, Vec2 at, Vec2 size) {
  Object& track = picture(w, parent, std::string(name) + "Track", at,
                          {capsule({0, 0}, {size.x + 6, size.y + 6}, {10, 12, 20, 220})});
  Object& fill = node(w, track, name, {-size.x * 0.5f, 0});
  image(fill, size, {rect({size.x * 0.5f, 0}, size, engine::kWhite),
                     rect({size.x * 0.5f, size.y * 0.25f}, {size.x, size.y * 0.3f}, kWhiteA(70))});
  return fill;
}

/// The pause panel: over the level and its screens, under the quit confirm.
void buildPausePanel(World& w, PauseMenu& pause) {
  Object& root = canvas(w, "PauseCanvas", 35);
  Object& veil = node(w, root, "PausePanel", {0, 0});
  blocker(veil);
  Object& p = panel(w, veil, "PauseBox", {0, 0}, {560, 400});
  ribbon(w, p, "PauseRibbon", {0, 186}, 400, kButtonBlue, words(w, W::Paused));
  textButton(w, p, "ResumeButton", {0, 40}, {340, 100}, kButtonGreen, words(w, W::Resume), 46,
             bind(pause, &PauseMenu::ResumeButton), playIcon({-110, 3}, 30, engine::kWhite));
  Shapes soundOn = roundFace(96, kButtonBlue);
  append(soundOn, speakerIcon({-4, 2}, 34, true));
  Shapes soundOff = roundFace(96, kButtonBlue);
  append(soundOff, speakerIcon({-4, 2}, 34, false));
  Object& sound = button(w, p, "PauseSoundButton", {-90, -110}, {96, 96}, soundOn, bind(pause, &PauseMenu::SoundButton));
  Shapes home = roundFace(96, kButtonBlue);
  append(home, homeIcon({0, 2}, 30, engine::kWhite));
  button(w, p, "PauseHomeButton", {90, -110}, {96, 96}, std::move(home), bind(pause, &PauseMenu::HomeButton));
  pause.Sound = engine::Ref<engine::Image>(sound.get<engine::Image>());
  pause.SoundSprite = {std::move(soundOn), std::move(soundOff)};
  pause.Panel = engine::ObjectRef(&veil);
  veil.setActive(false);
}

Hud buildLevelHud(World& w) {
  Hud hud;
  Object& root = canvas(w, "HudCanvas", 10);

  // Labels in the top left corner, over the player's side of the sky, where no archer stands:
  // the target positions' riders (heads included, bobbing ones at their highest) keep to the
  // right of x -20 and below y 320, and the pills keep to the left of x -40 below the corner's
  // buttons. The test banner of the ads (320 x 50 at the top centre) stays clear of them too.
  // Each pill grows from its left end as its text needs. Manage writes the texts.
  Pill score = infoPill(w, root, "ScoreLabel", 260, w.localization().format(W::ScoreIs, {0}));
  score.row->anchor = LabelRow::Anchor::Left;
  score.row->AnchorX = kHudLeft + 2 * kCornerButton + kCornerGap + 12;
  Pill coin = infoPill(w, root, "CoinLabel", 370, w.localization().format(W::CoinScoreIs, {0}), coinIcon({0, 0}, 15));
  coin.row->anchor = LabelRow::Anchor::Left;
  coin.row->AnchorX = kHudLeft;
  coin.row->object().setLocalPosition({0, kPillRows[1], 0});
  Pill level = infoPill(w, root, "LevelLabel", 230, w.localization().format(W::LevelIs, {1}));
  level.row->anchor = LabelRow::Anchor::Left;
  level.row->AnchorX = kHudLeft;
  level.row->object().setLocalPosition({0, kPillRows[2], 0});
  // The wave counter shares the level's pill; the announcer writes it.
  engine::Label& wave = label(w, level.row->object(), "WaveLabel", {0, 0}, "", 30, palette::kGold);
  level.row->Cells.back().gap = 22;
  level.row->Cells.push_back({engine::ObjectRef(&wave.object()), engine::Ref<engine::Label>(&wave), 0, 0});
  hud.coin = coin.label;
  hud.level = level.label;
  hud.score = score.label;

  // The bar: four power-ups on a slot strip, each with a count badge.
  Object& bar = node(w, root, "PowerUpBar", {0, -308});
  image(bar, {470, 96}, {roundRect({0, -4}, {470, 96}, 30, kShadow), roundRect({0, 0}, {470, 96}, 30, kBarSlot)});
  auto& bc = bar.add<ButtonController>();
  hud.bar = &bar;

  struct Slot {
    const char* name;
    const char* count;
    Shapes icon;
    void (ButtonController::*fn)();
  };
  const Slot slots[4] = {
      {"ShieldButton", "ShieldCount", shieldIcon({0, 2}, 30), &ButtonController::ShieldButton},
      {"LifeButton", "LifeCount", heartIcon({0, 0}, 28), &ButtonController::LifeButton},
      {"IntenseShootingButton", "IntenseShootingCount", intenseIcon({4, 0}, 30),
       &ButtonController::IntenseShootingButton},
      {"ThreeShotButton", "ThreeArrowCount", threeShotIcon({0, 0}, 28), &ButtonController::ThreeShotButton},
  };
  const Vec2 size{88, 84};
  Object* buttons[4];
  Object* badges[4];
  engine::Label* counts[4];
  for (int i = 0; i < 4; ++i) {
    Shapes shapes = buttonFace(size, palette::kUiButton, 22);
    append(shapes, slots[i].icon);
    buttons[i] = &button(w, bar, slots[i].name, {-168.0f + 112.0f * i, 0}, size, std::move(shapes), bind(bc, slots[i].fn));
    badges[i] = &picture(w, *buttons[i], std::string(slots[i].count) + "Badge", {34, 28},
                         {ellipse({0, -2}, {36, 36}, kShadow), ellipse({0, 0}, {34, 34}, engine::kWhite),
                          ellipse({0, 0}, {28, 28}, kButtonRed)});
    counts[i] = &label(w, *badges[i], slots[i].count, {0, 1}, "0", 20);
  }
  bc.Shield = buttons[0]->get<engine::Button>();
  bc.Life = buttons[1]->get<engine::Button>();
  bc.IntenseShooting = buttons[2]->get<engine::Button>();
  bc.ThreeArrow = buttons[3]->get<engine::Button>();
  bc.ShieldText = counts[0];
  bc.LifeText = counts[1];
  bc.IntenseShootingText = counts[2];
  bc.ThreeArrowText = counts[3];
  bc.DisplayTheNumberOfItems = {badges[1], badges[2], badges[3], badges[0]};  // life, intense, three, shield
  // The player's life, beside the bar for the whole level.
  Object& life = node(w, bar, "LifeMeter", {-400, 0});
  image(life, {250, 60}, {capsule({0, -3}, {250, 60}, kShadow), capsule({0, 0}, {250, 60}, kBarSlot)});
  Object& lifeIcon = picture(w, life, "LifeMeterIcon", {-94, 0}, heartIcon({0, 0}, 20));
  auto& meter = life.add<LifeMeter>();
  Object& fill = meterBar(w, life, "LifeMeterFill", {22, 0}, {170, 20});
  {
    // Whole, cracked once, broken in two.
    const Color crack{40, 20, 30, 255};
    Shapes cracked = heartIcon({0, 0}, 20);
    cracked.push_back(polyline({{-2, 14}, {3, 6}, {-3, -2}, {2, -10}}, 3.5f, crack));
    Shapes broken;
    for (Shape part : heartIcon({0, 0}, 20)) {
      part.center.x += part.center.x < 0 ? -3 : 3;
      broken.push_back(part);
    }
    broken.push_back(polyline({{-1, 16}, {4, 7}, {-4, -1}, {3, -9}, {0, -18}}, 5, crack));
    meter.IconStates = {heartIcon({0, 0}, 20), std::move(cracked), std::move(broken)};
    meter.Icon = engine::Ref<engine::Image>(lifeIcon.get<engine::Image>());
    // Notches on the track at a half and a quarter, where the state changes.
    for (float at : {0.25f, 0.5f})
      picture(w, life, at < 0.3f ? "LifeMeterNotchQuarter" : "LifeMeterNotchHalf", {22 - 85 + 170 * at, 0},
              {rect({0, 0}, {3, 30}, {235, 235, 245, 230})});
  }
  meter.Fill = engine::ObjectRef(&fill);
  meter.FillImage = engine::Ref<engine::Image>(fill.get<engine::Image>());

  bc.GreenParticle = w.findTemplate("GreenParticle");
  bc.BlueParticle = w.findTemplate("BlueParticle");

  // Home, in the corner away from the play area.
  Shapes home = roundFace(76, kButtonBlue);
  append(home, homeIcon({0, 2}, 24, engine::kWhite));
  hud.home = &button(w, root, "HomeButton", {kHudLeft + kCornerButton * 0.5f, 316}, {kCornerButton, kCornerButton},
                     std::move(home), bind(bc, &ButtonController::HomeButton));
  // Pause, beside home (its child, so it comes and goes with the level's home button).
  auto& pause = root.add<PauseMenu>();
  Shapes pauseFace = roundFace(kCornerButton, kButtonBlue);
  append(pauseFace, {roundRect({-9, 2}, {10, 30}, 3, engine::kWhite), roundRect({9, 2}, {10, 30}, 3, engine::kWhite)});
  Object& pauseButton = button(w, *hud.home, "PauseButton", {kCornerButton + kCornerGap, 0}, {kCornerButton, kCornerButton},
                               std::move(pauseFace), bind(pause, &PauseMenu::PauseButton));
  pause.Pause = engine::ObjectRef(&pauseButton);
  buildPausePanel(w, pause);

  // Announcements: the banner as balloons or the boss come, and the boss's life while it lives.
  auto& an = root.add<Announcer>();
  an.BossNames = {words(w, W::BronzeWarden), words(w, W::SilverMarksman), words(w, W::GoldenChampion),
                 words(w, W::BlackArcherKing)};
  an.WaveText = engine::Ref<engine::Label>(&wave);
  // Both clear of the field, like the pills: over the player's side, below the pills.
  Object& banner = node(w, root, "Banner", {-330, 40});
  ribbon(w, banner, "BannerRibbon", {0, 0}, 520, palette::kUiButton, "");
  an.BannerText = engine::Ref<engine::Label>(&shadowedLabel(w, banner, "BannerText", {0, 2}, "", 46));
  an.Banner = engine::ObjectRef(&banner);
  Object& bossBar = node(w, root, "BossBar", {kHudLeft + 220, 130});
  image(bossBar, {440, 70}, {capsule({0, -3}, {440, 70}, kShadow), capsule({0, 0}, {440, 70}, palette::kUiPanel)});
  an.BossName = engine::Ref<engine::Label>(&label(w, bossBar, "BossName", {0, 13}, "", 24, palette::kGold));
  Object& bossFill = meterBar(w, bossBar, "BossFill", {0, -14}, {380, 14});
  bossFill.get<engine::Image>()->color = kButtonRed;
  an.BossFill = engine::ObjectRef(&bossFill);
  an.BossBar = engine::ObjectRef(&bossBar);
  banner.setActive(false);
  bossBar.setActive(false);
  return hud;
}

// --- win and lose screens -----------------------------------------------------------------

struct Screens {
  Object* win = nullptr;
  Object* again = nullptr;
};

/// The coins a screen reports: the coin, then "Coin : N", laid out from the text's width so the
/// number never runs into the coin. `screen` names the parts ("WinCoinIcon", "WinCoinLabel").
engine::Label& coinRow(World& w, Object& parent, const std::string& screen, Vec2 at, float fontSize) {
  Object& row = node(w, parent, screen + "CoinRow", at);
  auto& layout = row.add<LabelRow>();
  Object& icon = picture(w, row, screen + "CoinIcon", {0, 0}, coinIcon({0, 0}, 16));
  auto& l = label(w, row, screen + "CoinLabel", {0, 0}, w.localization().format(W::CoinIs, {0}), fontSize, palette::kGold);
  layout.Cells = {{engine::ObjectRef(&icon), {}, 32, 16}, {engine::ObjectRef(&l.object()), engine::Ref<engine::Label>(&l), 0, 0}};
  layout.AnchorX = at.x;
  return l;
}

Screens buildScreens(World& w) {
  Screens sc;
  Object& root = canvas(w, "ScreensCanvas", 30);

  // Level complete.
  Object& win = node(w, root, "WinMenu", {0, 0});
  blocker(win);
  auto& wm = win.add<WinMenu>();
  if (adsConfigured(w)) win.add<ShowInterstitialOnStart>();
  Object& wp = panel(w, win, "WinPanel", {0, -10}, {640, 470});
  for (int i = 0; i < 3; ++i)
    wm.Stars.emplace_back(&picture(w, wp, "WinStar-" + std::to_string(i + 1), {-110.0f + 110 * i, i == 1 ? 150.0f : 132.0f},
                                   [&] {
                                     Shapes s = starIcon({0, -4}, i == 1 ? 52 : 42, shade(palette::kGold, 0.6f));
                                     append(s, starIcon({0, 0}, i == 1 ? 48 : 38, palette::kGold));
                                     return s;
                                   }()));
  ribbon(w, wp, "WinRibbon", {0, 232}, 470, kButtonGreen, "");
  wm.Level = &label(w, wp, "WinLevelLabel", {0, 236}, w.localization().format(W::LevelComplete, {1}), 40);
  wm.Score = &label(w, wp, "WinScoreLabel", {0, 52}, w.localization().format(W::ScoreIs, {0}), 38);
  wm.Coin = &coinRow(w, wp, "Win", {0, -8}, 38);
  Shapes homeShapes = roundFace(96, kButtonBlue);
  append(homeShapes, homeIcon({0, 3}, 30, engine::kWhite));
  button(w, wp, "WinHomeButton", {-160, -150}, {96, 96}, std::move(homeShapes), bind(wm, &WinMenu::HomeButton));
  Shapes againShapes = roundFace(96, palette::kUiButton);
  append(againShapes, againIcon({0, 3}, 34, engine::kWhite));
  button(w, wp, "WinAgainButton", {0, -150}, {96, 96}, std::move(againShapes), bind(wm, &WinMenu::AgainButton));
  Shapes nextShapes = roundFace(96, kButtonGreen);
  append(nextShapes, nextIcon({0, 3}, 30, engine::kWhite));
  Object& next = button(w, wp, "NextLevelButton", {160, -150}, {96, 96}, std::move(nextShapes), bind(wm, &WinMenu::NextLevelButton));
  wm.NextLevel = &next;
  // The finishing post, shown in the next-level button's place once the last level is won.
  Object& post = picture(w, wp, "FinalPost", {168, -140},
                         {rect({-26, -6}, {10, 120}, palette::kWoodDark),
                          polygon({{-21, 54}, {34, 40}, {-21, 22}}, kButtonRed),
                          ellipse({-26, -64}, {44, 12}, palette::kWoodDark)});
  label(w, post, "FinalPostCaption", {-26, -92}, words(w, W::AllDone), 22, palette::kGold);
  post.setActive(false);
  wm.Finalpost = &post;
  win.setActive(false);
  sc.win = &win;

  // Game over.
  Object& lose = node(w, root, "AgainMenu", {0, 0});
  blocker(lose);
  auto& ag = lose.add<Again>();
  if (adsConfigured(w)) lose.add<ShowInterstitialOnStart>();
  Object& lp = panel(w, lose, "AgainPanel", {0, -10}, {600, 440});
  ribbon(w, lp, "AgainRibbon", {0, 216}, 430, kButtonRed, words(w, W::GameOver));
  ag.Level = &label(w, lp, "AgainLevelLabel", {0, 110}, w.localization().format(W::LevelIs, {1}), 40);
  ag.Score = &label(w, lp, "AgainScoreLabel", {0, 40}, w.localization().format(W::ScoreIs, {0}), 36);
  ag.Coin = &coinRow(w, lp, "Again", {0, -24}, 36);
  textButton(w, lp, "AgainButton", {0, -140}, {260, 92}, palette::kUiButton, words(w, W::Again), 40,
             bind(ag, &Again::AgainButton), againIcon({-80, 3}, 28, engine::kWhite));
  lose.setActive(false);
  sc.again = &lose;
  return sc;
}

// --- the level map ------------------------------------------------------------------------

struct PageTheme {
  W title;
  Color sky, hill, ground, path;
};

// One page per band of ten levels, in the look of that band's background.
constexpr PageTheme kPages[4] = {
    {W::GreenMeadows, {120, 190, 240, 255}, {110, 180, 80, 255}, {80, 150, 60, 255}, {235, 215, 160, 255}},
    {W::AutumnWoods, {250, 196, 140, 255}, {196, 112, 52, 255}, {140, 84, 44, 255}, {245, 215, 160, 255}},
    {W::DesertCanyon, {240, 150, 110, 255}, {205, 115, 70, 255}, {205, 145, 85, 255}, {255, 232, 185, 255}},
    {W::SnowyNight, {34, 44, 86, 255}, {205, 214, 232, 255}, {225, 233, 246, 255}, {120, 150, 190, 255}},
};
constexpr float kPageWidth = 1280;

/// Where level button j (0..9) of a page sits on the page: two rows along a winding path.
Vec2 levelSpot(int j) {
  int row = j / 5, col = j % 5;
  if (row == 1) col = 4 - col;  // the path turns back on the second row
  float x = -420.0f + 210.0f * col;
  float y = (row == 0 ? 110.0f : -120.0f) + (col % 2 ? 24.0f : -14.0f);
  return {x, y};
}

Shapes pageArt(int page) {
  const PageTheme& t = kPages[page];
  Shapes s;
  s.push_back(rect({0, 0}, {kPageWidth + 2, 720}, t.sky));
  // Distant hills, then the ground band.
  // Pages lie side by side on one strip, so nothing may reach past a page's edges.
  for (int i = 0; i < 5; ++i) {
    float x = -480.0f + 240.0f * i + (page % 2 ? 20.0f : -20.0f);
    s.push_back(ellipse({x, -200}, {300, 330 + 70.0f * (i % 2)}, shade(t.hill, 0.9f + 0.08f * (i % 2))));
  }
  s.push_back(rect({0, -300}, {kPageWidth + 2, 160}, t.ground));
  // Page-specific touches.
  switch (page) {
    case 0:
      for (int i = 0; i < 6; ++i) {
        float x = -560.0f + 220.0f * i;
        s.push_back(rect({x, -215}, {16, 50}, palette::kWoodDark));
        s.push_back(ellipse({x, -175}, {70, 80}, shade(t.hill, 0.7f)));
      }
      s.push_back(ellipse({480, 250}, {110, 110}, {255, 240, 150, 255}));
      break;
    case 1:  // autumn woods: red and orange crowns under a low sun
      s.push_back(ellipse({-470, 250}, {130, 130}, {255, 226, 150, 255}));
      for (int i = 0; i < 6; ++i) {
        float x = -560.0f + 220.0f * i;
        Color crown = i % 2 ? Color{214, 88, 40, 255} : Color{236, 150, 40, 255};
        s.push_back(rect({x, -215}, {16, 54}, palette::kWoodDark));
        s.push_back(ellipse({x, -172}, {76, 88}, crown));
      }
      break;
    case 2:  // desert canyon at dusk: a setting sun, a mesa and cacti
      s.push_back(ellipse({380, 120}, {190, 190}, {255, 214, 120, 255}));
      s.push_back(polygon({{-640, -150}, {-600, 60}, {-380, 60}, {-330, -150}}, {176, 86, 56, 255}));
      for (int i = 0; i < 4; ++i) {
        float x = -420.0f + 280.0f * i;
        s.push_back(rect({x, -205}, {22, 90}, {70, 140, 70, 255}));
        s.push_back(rect({x - 22, -190}, {12, 40}, {70, 140, 70, 255}));
        s.push_back(rect({x + 22, -180}, {12, 44}, {70, 140, 70, 255}));
      }
      break;
    default:  // snowy mountains at night: peaks, a moon and falling snow
      s.push_back(ellipse({480, 250}, {100, 100}, {240, 240, 220, 255}));
      for (int i = 0; i < 4; ++i) {
        float x = -450.0f + 300.0f * i;
        s.push_back(polygon({{x - 170, -150}, {x, 140 + 30.0f * (i % 2)}, {x + 170, -150}}, {90, 108, 150, 255}));
        s.push_back(polygon({{x - 52, 50 + 30.0f * (i % 2)}, {x, 140 + 30.0f * (i % 2)}, {x + 52, 50 + 30.0f * (i % 2)}}, engine::kWhite));
      }
      for (int i = 0; i < 24; ++i)
        s.push_back(ellipse({-600.0f + 53.0f * i, 300.0f - 37.0f * (i * 7 % 11)}, {8, 8}, kWhiteA(200)));
      break;
  }
  // The path through the ten levels.
  std::vector<Vec2> path;
  for (int j = 0; j < 10; ++j) path.push_back(levelSpot(j));
  s.push_back(polyline(path, 26, shade(t.path, 0.8f)));
  s.push_back(polyline(path, 16, t.path));
  // Title plaque.
  s.push_back(roundRect({0, 283}, {420, 66}, 20, kShadow));
  s.push_back(roundRect({0, 286}, {420, 66}, 20, palette::kUiPanel));
  return s;
}

/// Whether any wave of a level's plan is of this kind.
bool levelHas(int level, level_plan::Kind kind) {
  for (int i = 0; i < 5; ++i)
    if (level_plan::entry(level, i).kind == kind) return true;
  return false;
}

/// A round badge holding a balloon on its string.
Shapes balloonMark(Vec2 c, float h) {
  Shapes s{ellipse({c.x, c.y - 0.1f * h}, {2.2f * h, 2.2f * h}, kShadow),
           ellipse(c, {2.1f * h, 2.1f * h}, engine::kWhite),
           ellipse(c, {1.8f * h, 1.8f * h}, kButtonBlue)};
  s.push_back(polyline({{c.x, c.y - 0.3f * h}, {c.x + 0.12f * h, c.y - 0.55f * h}, {c.x - 0.05f * h, c.y - 0.8f * h}},
                       0.08f * h, engine::kWhite));
  s.push_back(ellipse({c.x, c.y + 0.18f * h}, {0.9f * h, 1.05f * h}, kButtonRed));
  s.push_back(polygon({{c.x - 0.14f * h, c.y - 0.4f * h}, {c.x + 0.14f * h, c.y - 0.4f * h}, {c.x, c.y - 0.28f * h}}, kButtonRed));
  s.push_back(ellipse({c.x - 0.2f * h, c.y + 0.38f * h}, {0.22f * h, 0.3f * h}, kWhiteA(170)));
  return s;
}

/// A round badge holding a crown: a boss waits at the end of the level.
Shapes bossMark(Vec2 c, float h) {
  Shapes s{ellipse({c.x, c.y - 0.1f * h}, {2.2f * h, 2.2f * h}, kShadow),
           ellipse(c, {2.1f * h, 2.1f * h}, engine::kWhite),
           ellipse(c, {1.8f * h, 1.8f * h}, kButtonRed)};
  // A band and three points, each convex.
  s.push_back(rect({c.x, c.y - 0.2f * h}, {1.3f * h, 0.46f * h}, palette::kGold));
  for (float x : {-0.65f, 0.0f, 0.65f}) {
    float top = x == 0 ? 0.62f : 0.48f;
    s.push_back(polygon({{c.x + (x - 0.32f) * h, c.y}, {c.x + (x + 0.32f) * h, c.y}, {c.x + x * h, c.y + top * h}},
                        palette::kGold));
  }
  s.push_back(rect({c.x, c.y - 0.33f * h}, {1.2f * h, 0.16f * h}, shade(palette::kGold, 0.7f)));
  return s;
}

Object& buildMap(World& w, Object& parent, Object& startMenu) {
  Object& mapRoot = node(w, parent, "LevelMap", {0, 0});
  auto& map = mapRoot.add<Map>();
  // Presses on the map's background go nowhere.
  image(mapRoot, {1280, 720}, {rect({0, 0}, {1400, 800}, palette::kUiPanel.withAlpha(255))});
  mapRoot.add<engine::Button>().size = {1400, 800};

  // Page anchors: where the background must stand for each page to be in view.
  for (int k = 0; k < 4; ++k)
    map.Target.push_back(&node(w, mapRoot, "MapAnchor-" + std::to_string(k + 1), {-kPageWidth * k, 0}));

  Object& strip = node(w, mapRoot, "MapBackground", {0, 0});
  map.MoveBackground = &strip;
  for (int k = 0; k < 4; ++k) {
    Object& page = picture(w, strip, "MapPage-" + std::to_string(k + 1), {kPageWidth * k, 0}, pageArt(k));
    label(w, page, "MapPageTitle-" + std::to_string(k + 1), {0, 289},
          words(w, kPages[k].title) + "  " + std::to_string(10 * k + 1) + "-" + std::to_string(10 * k + 10), 34);
    for (int j = 0; j < 10; ++j) {
      int n = 10 * k + j + 1;
      std::string num = std::to_string(n);
      Shapes face = roundFace(96, palette::kUiButton);
      Object& b = button(w, page, "LevelButton-" + num, levelSpot(j), {96, 96}, std::move(face), {});
      auto& lb = b.add<LevelButton>();
      lb.ButtonNumber = n;
      b.get<engine::Button>()->onClick = bind(lb, &LevelButton::SelectLevel);
      shadowedLabel(w, b, "LevelNumber-" + num, {0, 4}, num, 40);
      Object& lock = picture(w, b, "Padlock-" + num, {0, 0},
                             [&] {
                               Shapes s{roundRect({0, 0}, {92, 92}, 44, {28, 26, 36, 235})};
                               append(s, padlockIcon({0, 2}, 34));
                               return s;
                             }());
      lb.Lock = &lock;
      // Levels that end with balloons or a boss say so on their button, locked or not.
      if (levelHas(n, level_plan::Kind::Balloons))
        picture(w, b, "BalloonMark-" + num, {36, -34}, balloonMark({0, 0}, 17));
      else if (levelHas(n, level_plan::Kind::Boss))
        picture(w, b, "BossMark-" + num, {36, -34}, bossMark({0, 0}, 17));
      // The stars won on the level, under its button.
      Object& starRow = node(w, b, "LevelStars-" + num, {0, -60});
      for (int i = 0; i < 3; ++i) {
        Shapes st = starIcon({0, -1}, 22, shade(palette::kGold, 0.5f));
        append(st, starIcon({0, 0}, 19, palette::kGold));
        lb.Stars.emplace_back(&picture(w, starRow, "LevelStar-" + num + "-" + std::to_string(i + 1),
                                       {-30.0f + 30 * i, i == 1 ? -4.0f : 0.0f}, std::move(st)));
      }
      lb.StarRow = &starRow;
      Object& red = picture(w, b, "RedArrow-" + num, {0, 84}, redArrowIcon({0, 0}, 30));
      red.setActive(false);
      lb.RedArrow = &red;
    }
  }

  Shapes left = roundFace(92, kButtonBlue);
  append(left, chevron({-3, 2}, 30, false, engine::kWhite));
  map.Left = &button(w, mapRoot, "MapLeftButton", {-576, -10}, {92, 92}, std::move(left), bind(map, &Map::LeftButton));
  Shapes right = roundFace(92, kButtonBlue);
  append(right, chevron({3, 2}, 30, true, engine::kWhite));
  map.Right = &button(w, mapRoot, "MapRightButton", {576, -10}, {92, 92}, std::move(right), bind(map, &Map::RightButton));
  Shapes exit = roundFace(80, kButtonRed);
  append(exit, crossIcon({0, 2}, 26, engine::kWhite));
  map.Exit = &button(w, mapRoot, "MapExitButton", {584, 310}, {80, 80}, std::move(exit), bind(map, &Map::ExitButton));
  map.Menu = {&startMenu, &mapRoot};
  mapRoot.setActive(false);
  return mapRoot;
}

// --- the main menu and shop ---------------------------------------------------------------

struct ShopItem {
  const char* button;
  std::string name;
  std::string blurb;
  int price;
  Shapes icon;
  void (StartGame::*buy)();
};

/// The settings panel over the main menu: one row per setting, its name on the left.
void buildSettings(World& w, Object& root, Object& start, StartGame& sg) {
  auto& st = root.add<SettingsMenu>();
  st.Start = engine::Ref<StartGame>(&sg);
  Shapes gear = roundFace(84, kButtonBlue);
  append(gear, gearIcon({0, 0}, 40, engine::kWhite, kButtonBlue));
  button(w, start, "SettingsButton", {-490, 312}, {84, 84}, std::move(gear), bind(st, &SettingsMenu::OpenButton));

  Object& veil = node(w, root, "SettingsMenu", {0, 0});
  blocker(veil);
  Object& p = panel(w, veil, "SettingsPanel", {0, -20}, {760, 560});
  ribbon(w, p, "SettingsRibbon", {0, 266}, 400, kButtonBlue, words(w, W::Settings));
  Shapes back = roundFace(80, kButtonBlue);
  append(back, chevron({-3, 2}, 26, false, engine::kWhite));
  button(w, p, "SettingsBackButton", {-330, 236}, {80, 80}, std::move(back), bind(st, &SettingsMenu::CloseButton));

  auto rowName = [&](Object& row, std::string_view name, W word) {
    engine::Label& l = label(w, row, name, {-320, 2}, words(w, word), 34);
    l.align = engine::Align::Left;
  };
  auto caption = [](Object& b) -> engine::Label* {
    for (Object* c : b.children())
      if (auto* l = c->get<engine::Label>()) return l;
    return nullptr;
  };
  // A switch: one wide button whose caption is the value.
  auto toggle = [&](std::string_view row, std::string_view name, W word, float y, void (SettingsMenu::*fn)()) {
    Object& r = node(w, p, row, {0, y});
    rowName(r, std::string(row) + "Name", word);
    Object& b = textButton(w, r, name, {170, 0}, {260, 72}, kButtonGreen, "", 34, bind(st, fn));
    return std::pair<Object*, engine::Label*>(&r, caption(b));
  };
  // A volume: down, the value, up.
  auto volume = [&](std::string_view row, std::string_view down, std::string_view up, W word, float y,
                    void (SettingsMenu::*less)(), void (SettingsMenu::*more)()) {
    Object& r = node(w, p, row, {0, y});
    rowName(r, std::string(row) + "Name", word);
    textButton(w, r, down, {70, 0}, {72, 72}, kButtonBlue, "-", 44, bind(st, less));
    engine::Label& value = label(w, r, std::string(row) + "Value", {170, 2}, "10", 38, palette::kGold);
    textButton(w, r, up, {270, 0}, {72, 72}, kButtonBlue, "+", 44, bind(st, more));
    return &value;
  };
  st.SoundText = engine::Ref<engine::Label>(toggle("SoundRow", "SettingsSoundButton", W::Sound, 160, &SettingsMenu::SoundButton).second);
  st.MusicText = engine::Ref<engine::Label>(volume("MusicRow", "MusicDownButton", "MusicUpButton", W::Music, 70,
                                                   &SettingsMenu::MusicDown, &SettingsMenu::MusicUp));
  st.EffectsText = engine::Ref<engine::Label>(volume("EffectsRow", "EffectsDownButton", "EffectsUpButton", W::Effects,
                                                     -20, &SettingsMenu::EffectsDown, &SettingsMenu::EffectsUp));
  st.LanguageText =
      engine::Ref<engine::Label>(toggle("LanguageRow", "LanguageButton", W::LanguageWord, -110, &SettingsMenu::LanguageButton).second);
  auto vibration = toggle("VibrationRow", "VibrationButton", W::Vibration, -200, &SettingsMenu::VibrationButton);
  st.VibrationRow = engine::ObjectRef(vibration.first);
  st.VibrationText = engine::Ref<engine::Label>(vibration.second);
  st.Panel = engine::ObjectRef(&veil);
  veil.setActive(false);
}

void buildMainMenu(World& w, const Hud& hud, const Screens& screens, std::vector<engine::ObjectRef> items,
                   Object* shield, Object* intenseAnchor) {
  Object& root = canvas(w, "MainMenu", 20);
  auto& sg = root.add<StartGame>();

  // Start menu: title, play, levels, shop, sound.
  Object& start = node(w, root, "StartMenu", {0, 0});
  picture(w, start, "MenuShade", {0, 0}, {rect({0, 0}, {1400, 800}, {10, 14, 30, 90})}).get<engine::Image>()->fillsScreen = true;
  // With ads on, the wallet moves below the test banner and the title makes room for it.
  const float bannerRoom = adsConfigured(w) ? kBannerRoom : 0;
  picture(w, start, "TitleEmblem", {-400, 200 - bannerRoom * 0.4f},
          [] {
            // A drawn bow with an arrow on the string, aimed up and to the right.
            Shapes s;
            std::vector<Vec2> limb = arc({-40, -40}, 110, -10, 100, 18);
            s.push_back(polyline(limb, 14, palette::kWoodDark));
            s.push_back(polyline(limb, 8, palette::kWood));
            s.push_back(polyline({limb.front(), {-40, -40}, limb.back()}, 3, palette::kBowString));
            append(s, arrowIcon({-52, -52}, {70, 70}, 70, palette::kArrowShaft, palette::kArrowHead));
            return s;
          }());
  shadowedLabel(w, start, "Title", {30, 205 - bannerRoom * 0.7f}, "QUIVER", 120, palette::kGold);
  label(w, start, "Subtitle", {30, 120 - bannerRoom * 0.55f}, words(w, W::Subtitle), 30);
  textButton(w, start, "PlayButton", {0, -10}, {320, 110}, kButtonGreen, words(w, W::Play), 54,
             bind(sg, &StartGame::PlayButton), playIcon({-90, 3}, 34, engine::kWhite));
  textButton(w, start, "LevelsButton", {-175, -160}, {290, 88}, kButtonBlue, words(w, W::Levels), 38,
             bind(sg, &StartGame::LevelsButton));
  textButton(w, start, "ShopButton", {175, -160}, {290, 88}, palette::kUiButton, words(w, W::Shop), 38,
             bind(sg, &StartGame::ShopButton));
  Shapes soundOn = roundFace(84, kButtonBlue);
  append(soundOn, speakerIcon({-4, 2}, 30, true));
  Shapes soundOff = roundFace(84, kButtonBlue);
  append(soundOff, speakerIcon({-4, 2}, 30, false));
  Object& sound = button(w, start, "SoundButton", {-586, 312}, {84, 84}, soundOn, bind(sg, &StartGame::SoundButton));
  // What the device offers: the install button, shown while the system offers installing.
  auto& app = start.add<AppButtons>();
  app.Install = &textButton(w, start, "InstallButton", {-500, -300}, {230, 70}, kButtonGreen,
                            w.localization().getText(W::Install), 30, bind(app, &AppButtons::InstallButton),
                            installIcon({-80, 2}, 34, engine::kWhite));
  app.Install->setActive(w.device().canInstall());  // as it is, from the first frame drawn
  if (adsConfigured(w)) {
    // The free-coins offer: a rewarded ad, whose reward the menu's RewardCoin pays out.
    textButton(w, start, "RewardButton", {0, -275}, {360, 78}, kOfferOrange,
               w.localization().format(W::FreeCoins, {StartGame::kReward}), 34,
               [&w] {
                 if (auto* ads = engine::findComponent<AdsController>(w, "AdsController")) ads->ShowRewardedAd();
               },
               coinIcon({-118, 0}, 20));
  }

  // Shop: four cards with their prices.
  Object& shop = panel(w, root, "ShopPanel", {0, -30 - bannerRoom * 0.65f}, {1040, 520});
  auto& fb = shop.add<ShopFeedback>();
  ribbon(w, shop, "ShopRibbon", {0, 250}, 380, palette::kUiButton, words(w, W::ShopTitle));
  const ShopItem goods[4] = {
      {"BuyShieldButton", words(w, W::ShieldName), words(w, W::ShieldBlurb), StartGame::kCheapPrice, shieldIcon({0, 0}, 58), &StartGame::BuyShield},
      {"BuyLifeButton", words(w, W::LifeName), words(w, W::LifeBlurb), StartGame::kCheapPrice, heartIcon({0, 0}, 54), &StartGame::BuyLife},
      {"BuyIntenseShootingButton", words(w, W::IntenseName), words(w, W::IntenseBlurb), StartGame::kIntensePrice,
       intenseIcon({6, 0}, 56), &StartGame::BuyIntenseShooting},
      {"BuyThreeShotButton", words(w, W::ThreeShotName), words(w, W::ThreeShotBlurb), StartGame::kCheapPrice,
       threeShotIcon({0, 0}, 54), &StartGame::ByThreeShot},
  };
  for (int i = 0; i < 4; ++i) {
    const ShopItem& g = goods[i];
    float x = -375.0f + 250.0f * i;
    Object& card = node(w, shop, std::string("ShopCard-") + std::to_string(i + 1), {x, -10});
    image(card, {224, 380},
          {roundRect({0, 0}, {224, 380}, 22, kPanelEdge), roundRect({0, 0}, {214, 370}, 20, shade(palette::kUiPanel, 1.25f)),
           ellipse({0, 95}, {150, 150}, kWhiteA(30))});
    picture(w, card, std::string(g.button) + "Icon", {0, 95}, g.icon);
    label(w, card, std::string(g.button) + "Name", {0, -12}, g.name, 30, palette::kGold);
    label(w, card, std::string(g.button) + "Blurb", {0, -50}, g.blurb, 19);
    Object& buy = button(w, card, g.button, {0, -130}, {180, 76}, buttonFace({180, 76}, kButtonGreen),
                         [feedback = engine::Ref<ShopFeedback>(&fb), i] {
                           if (ShopFeedback* f = feedback.get()) f->Buy(static_cast<std::size_t>(i));
                         });
    picture(w, buy, std::string(g.button) + "Coin", {-38, 2}, coinIcon({0, 0}, 15));
    auto& price = label(w, buy, std::string(g.button) + "Price", {18, 4}, std::to_string(g.price), 36);
    fb.Goods.push_back({engine::ObjectRef(&buy), g.price, buttonFace({180, 76}, kButtonGreen),
                        buttonFace({180, 76}, kButtonGrey), engine::Ref<engine::Label>(&price),
                        bind(sg, g.buy)});
  }
  // The answer to a tap on a price the coins do not reach.
  Object& note = node(w, shop, "NotEnoughCoins", {0, -232});
  image(note, {300, 40}, {capsule({0, 0}, {300, 40}, kButtonRed)});
  label(w, note, "NotEnoughCoinsText", {0, 1}, words(w, W::NotEnoughCoins), 24);
  fb.Note = engine::ObjectRef(&note);
  Shapes back = roundFace(80, kButtonBlue);
  append(back, chevron({-3, 2}, 26, false, engine::kWhite));
  button(w, shop, "ShopBackButton", {-470, 220}, {80, 80}, std::move(back), bind(sg, &StartGame::ExitMenu));
  shop.setActive(false);

  // The wallet: coins and owned power-ups, seen in the menu and the shop.
  // A row laid out from the numbers' measured widths, its right end kept in the corner.
  Object& wallet = node(w, root, "MenuWallet", {300, 318 - bannerRoom});
  auto& row = wallet.add<LabelRow>();  // before the background, so it is sized before it is drawn
  image(wallet, {640, 64}, {capsule({0, -3}, {640, 64}, kShadow), capsule({0, 0}, {640, 64}, palette::kUiPanel)});
  row.anchor = LabelRow::Anchor::Right;
  row.AnchorX = 620;
  row.Padding = 26;
  row.MinWidth = 480;
  Object& coinIconObject = picture(w, wallet, "MenuCoinIcon", {0, 0}, coinIcon({0, 0}, 20));
  auto& coins = label(w, wallet, "MenuCoinLabel", {0, 2}, "0", 34, palette::kGold);
  row.Cells.push_back({engine::ObjectRef(&coinIconObject), {}, 40, 10});
  row.Cells.push_back({engine::ObjectRef(&coins.object()), engine::Ref<engine::Label>(&coins), 0, 34});
  struct Owned {
    const char* label;
    Shapes icon;
  };
  const Owned owned[4] = {{"MenuShieldLabel", shieldIcon({0, 0}, 20)},
                          {"MenuLifeLabel", heartIcon({0, 0}, 18)},
                          {"MenuIntenseShootingLabel", intenseIcon({2, 0}, 19)},
                          {"MenuThreeShotLabel", threeShotIcon({0, 0}, 18)}};
  engine::Label* ownedLabels[4];
  for (int i = 0; i < 4; ++i) {
    Object& icon = picture(w, wallet, std::string(owned[i].label) + "Icon", {0, 0}, owned[i].icon);
    ownedLabels[i] = &label(w, wallet, owned[i].label, {0, 2}, "0", 30);
    row.Cells.push_back({engine::ObjectRef(&icon), {}, 40, 10});
    row.Cells.push_back({engine::ObjectRef(&ownedLabels[i]->object()), engine::Ref<engine::Label>(ownedLabels[i]), 0,
                         i < 3 ? 30.0f : 0.0f});
  }

  Object& mapRoot = buildMap(w, root, start);
  buildSettings(w, root, start, sg);

  // The start-up's scene fields.
  sg.WinMenu = screens.win;
  sg.Score = hud.score;
  sg.Level = hud.level;
  sg.Coin = hud.coin;
  sg.Again = screens.again;
  sg.Items = std::move(items);
  sg.IntenseShootingPosition = intenseAnchor;
  sg.Shield = shield;
  sg.Menu = {&start, &shop, &mapRoot};
  sg.CoinScore = &coins;
  sg.ShieldScore = ownedLabels[0];
  sg.LifeScore = ownedLabels[1];
  sg.IntenseShootingScore = ownedLabels[2];
  sg.ThreeShotScore = ownedLabels[3];
  sg.SoundSprite = {std::move(soundOn), std::move(soundOff)};
  sg.Sound = sound.get<engine::Image>();
  for (int i = 1; i <= 4; ++i) {
    Object* bg = findAny(w, "Background-" + std::to_string(i));
    if (bg) bg->setActive(false);  // the start-up shows the current level's band
    sg.Background.push_back(bg);
  }
  sg.StartMenu = &start;
  sg.Map = &mapRoot;
}

/// The back key's router, with the small confirm it shows on the main menu.
void buildBackKey(World& w) {
  Object& root = canvas(w, "QuitCanvas", 40);
  auto& bk = root.add<BackKey>();
  Object& confirm = node(w, root, "QuitConfirm", {0, 0});
  blocker(confirm);
  Object& p = panel(w, confirm, "QuitPanel", {0, 0}, {520, 280});
  shadowedLabel(w, p, "QuitQuestion", {0, 62}, words(w, W::QuitQuestion), 44);
  textButton(w, p, "QuitNoButton", {-120, -60}, {200, 84}, kButtonBlue, words(w, W::Stay), 36, bind(bk, &BackKey::QuitNo));
  textButton(w, p, "QuitYesButton", {120, -60}, {200, 84}, kButtonRed, words(w, W::Quit), 36, bind(bk, &BackKey::QuitYes));
  confirm.setActive(false);
  bk.QuitConfirm = engine::ObjectRef(&confirm);
}

}  // namespace

void buildPausedVeil(World& world) {
  if (findAny(world, "PausedCanvas")) return;  // the splash loaded again: the veil is still there
  Object& root = canvas(world, "PausedCanvas", 100);
  root.setSurviveLoads(true);
  Object& veil = node(world, root, "PausedVeil", {0, 0});
  image(veil, {1280, 720}, {rect({0, 0}, {1400, 800}, {8, 10, 20, 170})}).fillsScreen = true;
  picture(world, veil, "PausedIcon", {0, 70},
          {roundRect({-26, 0}, {30, 96}, 8, engine::kWhite), roundRect({26, 0}, {30, 96}, 8, engine::kWhite)});
  shadowedLabel(world, veil, "PausedLabel", {0, -40}, words(world, W::Paused), 72);
  veil.setActive(false);
  root.add<PausedVeil>().Veil = engine::ObjectRef(&veil);
}

namespace {

/// The first-level hint: a ghost finger, its pull and the reach of a full pull, in the world;
/// its line of text on the HUD, on the player's side below the pills.
void buildFirstHint(World& w) {
  Object* hudRoot = findAny(w, "HudCanvas");
  if (!hudRoot) return;
  auto& hint = hudRoot->add<FirstHint>();
  Object& root = w.create("FirstHint");
  constexpr int kOrderHint = 60;  // above the game's objects
  Object& ring = w.create("HintReach", &root);
  {
    auto& sp = ring.add<engine::Sprite>();
    sp.order = kOrderHint;
    std::vector<Vec2> circle;
    for (int i = 0; i <= 48; ++i) {
      const float a = static_cast<float>(i) / 48 * 2 * 3.14159265f;
      circle.push_back({0.42f * std::cos(a), 0.42f * std::sin(a)});
    }
    sp.shapes = {polyline(circle, 0.1f, kShadow.withAlpha(120)), polyline(std::move(circle), 0.06f, palette::kGold)};
  }
  Object& pull = w.create("HintPull", &root);
  {
    auto& sp = pull.add<engine::Sprite>();
    sp.order = kOrderHint;
    sp.shapes = {rect({0.5f, 0}, {1, 0.07f}, kWhiteA(190))};
  }
  Object& finger = w.create("HintFinger", &root);
  {
    auto& sp = finger.add<engine::Sprite>();
    sp.order = kOrderHint + 1;
    // A fingertip pressing: a soft halo, then the finger from below with a dark edge.
    sp.shapes = {ellipse({0, 0}, {0.7f, 0.7f}, kWhiteA(70)), capsule({0.08f, -0.5f}, {0.42f, 1.0f}, kShadow.withAlpha(160)),
                 capsule({0.08f, -0.5f}, {0.34f, 0.92f}, kWhiteA(230)), ellipse({0, 0}, {0.2f, 0.2f}, kShadow.withAlpha(120))};
  }
  engine::Label& text = shadowedLabel(w, *hudRoot, "HintText", {-330, -228}, words(w, W::PullFurther), 26);
  // The text and its shadow come and go together.
  Object& textRow = node(w, *hudRoot, "HintTextRow", {0, 0});
  for (Object* o : {findAny(w, "HintTextShadow"), &text.object()})
    if (o) o->setParent(&textRow);
  hint.Root = engine::ObjectRef(&root);
  hint.Finger = engine::ObjectRef(&finger);
  hint.Pull = engine::ObjectRef(&pull);
  hint.Ring = engine::ObjectRef(&ring);
  hint.Text = engine::ObjectRef(&textRow);
  hint.Player = engine::ObjectRef(findAny(w, "Player"));
  root.setActive(false);
  textRow.setActive(false);
}

}  // namespace

void buildHud(World& world) {
  registerEffects(world);
  Hud hud = buildLevelHud(world);
  Screens screens = buildScreens(world);

  // Intense shooting rains from above the player's rise unless the player side placed a point.
  Object* intenseAnchor = findAny(world, "IntenseShootingPosition");
  if (!intenseAnchor) {
    intenseAnchor = &world.create("IntenseShootingPosition");
    intenseAnchor->setPosition({-5.5f, 3.2f, 0});
  }

  // The level's seven objects stay hidden until play begins, so their components start only
  // then (the player's start clears Manage.SelectLevel, which the main menu must read first).
  std::vector<engine::ObjectRef> items;
  for (std::string_view name : {std::string_view("Player"), std::string_view("EnemyController")}) {
    Object* o = findAny(world, name);
    if (!o) world.log().warning("Play: no level object \"" + std::string(name) + "\" to hand over");
    items.emplace_back(o);
  }
  items.emplace_back(hud.bar);
  items.emplace_back(hud.home);
  // The top labels come with their pills.
  items.emplace_back(hud.score->object().parent());
  items.emplace_back(hud.level->object().parent());
  items.emplace_back(hud.coin->object().parent());
  for (const engine::ObjectRef& o : items)
    if (o) o->setActive(false);

  buildFirstHint(world);
  buildMainMenu(world, hud, screens, std::move(items), findAny(world, "Shield"), intenseAnchor);
  buildBackKey(world);
}

}  // namespace content
