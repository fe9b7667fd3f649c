// The world behind the level: four painted backgrounds (one per band of ten levels), the ground,
// the rise the player stands on, and the sixteen target positions the archers appear at.
//
// Layout in world units (the view is x -8.9..8.9, y -5..5):
// - "Ground": a solid box across the whole width, its top at y -4.2.
// - The rise: a second solid box of "Ground" under the player at the left, its top at y -2.48
//   where the player's feet rest (the player stands at x -6.8 with the bow near y -1.5); its
//   face is at x -5.45. Being part of "Ground", it stops enemy arrows and sounds like rock.
// - "Targer-position-1".."-16": four columns at x 0.5, 2.5, 4.5 and 6.5, each with four
//   heights 2.6, 1.0, -0.6 and -2.2. Positions 1-4 are the first column (x 0.5) from top to
//   bottom, 5-8 the second (x 2.5), 9-12 the third (x 4.5) and 13-16 the fourth (x 6.5): the
//   groups of four the level director picks from are the columns.
// - "Background-1".."-4": meadow by day, autumn forest in the late afternoon, desert canyon at
//   dusk, snowy mountains at night. Only "Background-1" is shown; the main menu shows the one
//   that belongs to the level. The ground and the rise are painted by each background in its
//   own materials, so the colliders themselves draw nothing.
//
// The backgrounds stay calm in the middle band where the archers, arrows and the white preview
// dots are: soft, hazy colours there, the detail and contrast at the edges and the bottom.
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scenes/art.h"
#include "scenes/content.h"
#include "scenes/layers.h"

namespace content {

namespace {

using art::Shapes;
using engine::Color;
using engine::Object;
using engine::Vec2;
using engine::World;
using Profile = std::function<float(float)>;

// Painted a little past the view's edges so that no edge ever shows.
constexpr float kLeft = -9.1f, kRight = 9.1f, kTop = 5.1f, kBottom = -5.1f;
// On a window wider than 16:9 the sides show the backdrop (the engine draws it on past the
// view): the sky, the hills' profiles and the ground go on to here, as wide as a 2.8:1 screen.
// The view's own art is the same whatever the width: the sides are painted as pieces of their
// own, and the scattered details (trees, tufts, stones) stay in the view.
constexpr float kFarLeft = -14.0f, kFarRight = 14.0f;
constexpr float kGroundTop = -4.2f;
constexpr float kRiseTop = -2.48f;
constexpr float kRiseFace = -5.45f;  // x of the rise's face at its top
constexpr float kColumns[4] = {0.5f, 2.5f, 4.5f, 6.5f};
constexpr float kRows[4] = {2.6f, 1.0f, -0.6f, -2.2f};

engine::Sprite& layer(World& w, Object& parent, const char* name, int order, Shapes shapes) {
  Object& o = w.create(name, &parent);
  auto& s = o.add<engine::Sprite>();
  s.order = order;
  s.shapes = std::move(shapes);
  s.still = true;  // scenery: drawn once into a kept picture
  return s;
}

// The profile pieces over [kLeft, kRight], and again over each side beyond the view.
void wideRidge(Shapes& s, float base, float step, const Profile& h, Color c) {
  for (auto [x0, x1] : {std::pair{kLeft, kRight}, {kFarLeft, kLeft}, {kRight, kFarRight}}) art::ridge(s, x0, x1, base, step, h, c);
}
void wideBand(Shapes& s, float step, const Profile& lower, const Profile& upper, Color c) {
  for (auto [x0, x1] : {std::pair{kLeft, kRight}, {kFarLeft, kLeft}, {kRight, kFarRight}}) art::band(s, x0, x1, step, lower, upper, c);
}
void wideRidgeLine(Shapes& s, float step, const Profile& h, float width, Color c, float dy = 0) {
  for (auto [x0, x1] : {std::pair{kLeft, kRight}, {kFarLeft, kLeft}, {kRight, kFarRight}})
    art::ridgeLine(s, x0, x1, step, h, width, c, dy);
}

/// Sum of sines: base + Σ a·sin(f·x + p).
Profile waves(float base, std::vector<Vec2> af, std::vector<float> phase) {
  return [=](float x) {
    float y = base;
    for (std::size_t i = 0; i < af.size(); ++i) y += af[i].x * std::sin(af[i].y * x + phase[i]);
    return y;
  };
}

/// Mountain peaks: each (x, height, slope); the highest cone wins, with a little roughness.
struct Peak {
  float x, h, slope;
};
Profile peaks(std::vector<Peak> ps, float floor, float rough) {
  return [=](float x) {
    float y = floor;
    for (const Peak& p : ps) y = std::max(y, p.h - p.slope * std::fabs(x - p.x));
    return y + rough * (0.6f * std::sin(9.1f * x + 0.4f) + 0.4f * std::sin(23.7f * x + 1.3f));
  };
}

/// Flat-topped mesas, each (left, right, top) with steep sides, over a base profile.
struct Mesa {
  float x0, x1, top;
};
Profile mesas(std::vector<Mesa> ms, Profile base, float side) {
  return [=](float x) {
    float y = base(x);
    for (const Mesa& m : ms) {
      float d = x < m.x0 ? m.x0 - x : (x > m.x1 ? x - m.x1 : 0);
      y = std::max(y, m.top - side * d * d - 0.6f * d);
    }
    return y;
  };
}

/// The sky gradient of a background.
void sky(World& w, Object& root, std::vector<std::pair<float, Color>> stops) {
  Shapes s;
  art::verticalGradient(s, kFarLeft, kFarRight, kBottom, kTop, std::move(stops), 72);
  layer(w, root, "Sky", art::kOrderSky, std::move(s));
}

/// Stars above `minY`, fewer toward it, tiny and dim so they never read as preview dots.
void stars(Shapes& s, int count, float minY, std::uint64_t seed, std::uint8_t maxAlpha) {
  art::Scatter r(seed);
  const Color tints[3] = {{255, 255, 255, 255}, {255, 240, 205, 255}, {205, 222, 255, 255}};
  for (int i = 0; i < count; ++i) {
    float x = r.range(kLeft, kRight);
    float t = r.range(0, 1);
    float y = minY + (kTop - minY) * std::sqrt(t);  // denser higher up
    float size = r.range(0.01f, 0.026f);
    auto a = static_cast<std::uint8_t>(r.range(0.45f, 1.0f) * maxAlpha);
    Color c = tints[r.next() % 3].withAlpha(a);
    s.push_back(art::circle({x, y}, size, c));
    if (size > 0.023f) s.push_back(art::circle({x, y}, size * 2.5f, c.withAlpha(a / 10)));
  }
}

/// Rows of small trees along a profile (a distant forest line).
void treeLine(Shapes& s, const Profile& h, float x0, float x1, float spacing, float minH, float maxH,
              const std::vector<Color>& leaves, Color trunk, float lightShare, std::uint64_t seed) {
  art::Scatter r(seed);
  for (float x = x0; x < x1; x += spacing * r.range(0.7f, 1.3f)) {
    float height = r.range(minH, maxH);
    Color c = leaves[r.next() % leaves.size()];
    art::roundTree(s, {x, h(x) - 0.08f}, height, trunk, c, art::shade(c, lightShare));
  }
}

/// The ground's painted face from the bottom of the view to its top, with a top band.
void groundFace(Shapes& s, Color face, Color deep, Color band, Color rim) {
  art::verticalGradient(s, kFarLeft, kFarRight, kBottom, kGroundTop, {{kBottom, deep}, {kGroundTop, face}}, 8);
  s.push_back(art::rect({0, kGroundTop - 0.11f}, {kFarRight - kFarLeft, 0.22f}, band));
  s.push_back(art::rect({0, kGroundTop - 0.02f}, {kFarRight - kFarLeft, 0.04f}, rim));
}

/// The rise's outline: a block from the left edge to its face, its top where the player stands,
/// its corner rounded, its face leaning out a little toward the ground; with `faceInset` the
/// face and the corner move left by that much (for the bevel of the lit body).
std::vector<Vec2> riseOutline(float faceInset) {
  const float bottom = kGroundTop - 0.1f;  // the ground's face covers the foot
  std::vector<Vec2> pts = {{kFarLeft, bottom}, {kRiseFace + 0.15f - faceInset, bottom}};
  const Vec2 c{kRiseFace - 0.22f - faceInset, kRiseTop - 0.22f};
  for (int i = 0; i <= 6; ++i) {
    float a = engine::kPi * 0.5f * float(i) / 6.0f;
    pts.push_back({c.x + 0.22f * std::cos(a), c.y + 0.22f * std::sin(a)});
  }
  pts.push_back({kFarLeft, kRiseTop});
  return pts;
}

/// The rise: a shaded face, the lit body, a cap of the background's ground cover. Drawn before
/// the ground's face, which hides its foot.
void riseBody(Shapes& s, Color body, Color faceShade, Color cap, Color capRim) {
  s.push_back(art::polygon(riseOutline(0), faceShade));
  s.push_back(art::polygon(riseOutline(0.34f), body));
  // The cap: a band across the top with a rounded lip hanging over the face.
  s.push_back(art::rect({(kFarLeft + kRiseFace - 0.15f) / 2, kRiseTop - 0.1f}, {kRiseFace - 0.15f - kFarLeft, 0.2f}, cap));
  s.push_back(art::capsule({kRiseFace - 0.2f, kRiseTop - 0.12f}, {0.42f, 0.24f}, cap));
  s.push_back(art::rect({(kFarLeft + kRiseFace - 0.2f) / 2, kRiseTop - 0.015f}, {kRiseFace - 0.2f - kFarLeft, 0.03f}, capRim));
}

// --- Background-1: a meadow by day ---------------------------------------------------------
void meadow(World& w, Object& root) {
  sky(w, root, {{kTop, {62, 128, 204, 255}}, {2.0f, {110, 174, 226, 255}}, {-1.0f, {166, 210, 236, 255}},
                {kBottom, {184, 220, 240, 255}}});
  {
    Shapes s;
    art::glow(s, {-4.6f, 3.7f}, 0.55f, {255, 244, 200, 11}, 14, 3.4f);
    s.push_back(art::circle({-4.6f, 3.7f}, 0.5f, {255, 247, 214, 255}));
    s.push_back(art::circle({-4.6f, 3.7f}, 0.42f, {255, 252, 232, 255}));
    layer(w, root, "Sun", art::kOrderSkyLights, std::move(s));
  }
  {
    Shapes s;
    const Color light{250, 252, 255, 230}, shadow{212, 226, 242, 230};
    art::cloud(s, {-7.0f, 3.95f}, 0.9f, light, shadow);
    art::cloud(s, {-1.3f, 4.3f}, 0.62f, light, shadow);
    art::cloud(s, {3.5f, 3.95f}, 0.95f, light, shadow);
    art::cloud(s, {7.7f, 4.4f}, 0.6f, light, shadow);
    art::wisp(s, {0.9f, 3.3f}, 1.8f, 0.12f, {240, 246, 252, 120});
    layer(w, root, "Clouds", art::kOrderClouds, std::move(s));
  }
  {
    Shapes s;
    Profile m = peaks({{-7.0f, 0.7f, 0.55f}, {-3.2f, 1.2f, 0.62f}, {0.6f, 0.6f, 0.5f}, {4.1f, 1.35f, 0.6f},
                       {7.7f, 0.85f, 0.5f}},
                      -1.2f, 0.03f);
    wideRidge(s, -2.0f, 0.1f, m, {150, 184, 212, 255});
    Profile snowLine = [](float x) { return 0.62f + 0.07f * std::sin(13.0f * x) + 0.04f * std::sin(31.0f * x); };
    wideBand(s, 0.1f, snowLine, m, {224, 236, 248, 255});
    Profile hills = waves(-0.65f, {{0.32f, 0.7f}, {0.18f, 1.7f}}, {1.0f, 0.3f});
    wideRidge(s, -2.5f, 0.2f, hills, {134, 184, 132, 255});
    treeLine(s, hills, kLeft, kRight, 0.5f, 0.28f, 0.42f, {{112, 164, 112, 255}, {104, 156, 106, 255}},
             {110, 120, 100, 255}, 1.08f, 11);
    layer(w, root, "FarHills", art::kOrderFar, std::move(s));
  }
  {
    Shapes s;
    Profile hills = waves(-1.75f, {{0.3f, 0.5f}, {0.15f, 1.3f}}, {2.0f, 0.0f});
    wideRidge(s, -3.5f, 0.2f, hills, {108, 166, 84, 255});
    wideRidgeLine(s, 0.2f, hills, 0.04f, {136, 190, 100, 255}, -0.02f);
    const Color trunk{96, 72, 52, 255};
    for (float x : {-4.1f, -3.45f, 1.35f, 5.6f}) {
      float h = x == -3.45f ? 0.75f : 0.95f;
      art::roundTree(s, {x, hills(x) - 0.05f}, h, trunk, {78, 136, 64, 255}, {110, 164, 84, 255});
    }
    layer(w, root, "Hills", art::kOrderMiddle, std::move(s));
  }
  {
    Shapes s;
    Profile hills = waves(-3.05f, {{0.24f, 0.9f}, {0.1f, 2.3f}}, {0.5f, 1.0f});
    wideRidge(s, -4.3f, 0.2f, hills, {92, 154, 66, 255});
    wideRidgeLine(s, 0.2f, hills, 0.05f, {130, 192, 90, 255}, -0.025f);
    art::grassTufts(s, -5.0f, kRight, -3.1f, 0.1f, {84, 142, 58, 255}, 40, 5);
    art::Scatter r(7);
    const Color petals[3] = {{255, 255, 255, 255}, {255, 220, 90, 255}, {240, 150, 190, 255}};
    for (int i = 0; i < 46; ++i) {
      float x = r.range(-5.0f, kRight);
      float y = hills(x) - r.range(0.12f, 0.9f);
      s.push_back(art::circle({x, y}, 0.028f, petals[r.next() % 3]));
    }
    // Bushes at the feet of the near hill.
    for (float x : {-3.6f, 0.9f, 3.9f})
      for (int k = 0; k < 3; ++k)
        s.push_back(art::circle({x + 0.22f * float(k - 1), -4.1f + (k == 1 ? 0.12f : 0.0f)}, 0.2f,
                                k == 1 ? Color{86, 146, 62, 255} : Color{70, 126, 52, 255}));
    layer(w, root, "NearHills", art::kOrderNear, std::move(s));
  }
  {
    Shapes s;
    art::roundTree(s, {8.95f, kGroundTop}, 4.6f, {104, 76, 52, 255}, {66, 124, 54, 255}, {98, 156, 72, 255});
    art::roundTree(s, {-8.55f, kRiseTop - 0.05f}, 2.5f, {104, 76, 52, 255}, {70, 130, 56, 255},
                   {102, 160, 74, 255});
    layer(w, root, "EdgeTrees", art::kOrderFrame, std::move(s));
  }
  {
    Shapes s;
    riseBody(s, {128, 94, 60, 255}, {110, 80, 52, 255}, {94, 162, 62, 255}, {132, 196, 86, 255});
    groundFace(s, {124, 90, 58, 255}, {92, 66, 44, 255}, {94, 162, 62, 255}, {132, 196, 86, 255});
    layer(w, root, "GroundArt", art::kOrderGround, std::move(s));
  }
  {
    Shapes s;
    art::grassTufts(s, kLeft, kRight, kGroundTop, 0.13f, {110, 178, 70, 255}, 110, 21);
    art::grassTufts(s, kLeft, kRiseFace, kRiseTop, 0.12f, {110, 178, 70, 255}, 34, 22);
    art::Scatter r(23);
    for (int i = 0; i < 16; ++i) {
      float x = r.range(kLeft, kRight), y = r.range(-4.95f, -4.5f);
      art::stone(s, {x, y}, {r.range(0.1f, 0.22f), r.range(0.07f, 0.13f)}, {112, 100, 90, 255}, 100 + i);
    }
    art::stone(s, {-6.0f, -3.5f}, {0.34f, 0.22f}, {126, 116, 104, 255}, 1);
    art::stone(s, {-8.2f, -3.1f}, {0.28f, 0.18f}, {126, 116, 104, 255}, 2);
    art::stone(s, {-5.3f, -4.2f}, {0.5f, 0.3f}, {120, 110, 100, 255}, 3);
    for (float x : {-8.9f, -8.15f})
      s.push_back(art::circle({x, kRiseTop + 0.05f}, 0.03f, {255, 230, 110, 255}));
    layer(w, root, "GroundDetail", art::kOrderGroundDetail, std::move(s));
  }
}

// --- Background-2: an autumn forest in the late afternoon ----------------------------------
void autumn(World& w, Object& root) {
  sky(w, root, {{kTop, {82, 106, 164, 255}}, {2.5f, {150, 138, 168, 255}}, {0.5f, {212, 166, 150, 255}},
                {-2.0f, {234, 188, 136, 255}}, {kBottom, {240, 196, 142, 255}}});
  {
    Shapes s;
    art::glow(s, {-3.9f, 2.6f}, 0.6f, {255, 200, 130, 11}, 14, 3.6f);
    s.push_back(art::circle({-3.9f, 2.6f}, 0.56f, {255, 226, 170, 255}));
    s.push_back(art::circle({-3.9f, 2.6f}, 0.47f, {255, 238, 196, 255}));
    layer(w, root, "Sun", art::kOrderSkyLights, std::move(s));
  }
  {
    Shapes s;
    const Color c{250, 212, 196, 150};
    art::wisp(s, {-6.6f, 3.95f}, 3.2f, 0.22f, c);
    art::wisp(s, {1.4f, 4.35f}, 4.0f, 0.2f, c);
    art::wisp(s, {6.0f, 3.55f}, 2.6f, 0.2f, c);
    art::wisp(s, {-1.6f, 3.25f}, 2.0f, 0.14f, c.withAlpha(110));
    layer(w, root, "Clouds", art::kOrderClouds, std::move(s));
  }
  {
    Shapes s;
    Profile hills = waves(-0.35f, {{0.4f, 0.45f}, {0.18f, 1.2f}}, {0.6f, 2.0f});
    wideRidge(s, -2.5f, 0.2f, hills, {156, 124, 136, 255});
    treeLine(s, hills, kLeft, kRight, 0.34f, 0.35f, 0.55f,
             {{170, 120, 118, 255}, {152, 112, 124, 255}, {176, 136, 118, 255}}, {130, 100, 110, 255}, 1.05f, 31);
    layer(w, root, "FarHills", art::kOrderFar, std::move(s));
  }
  {
    Shapes s;
    Profile hills = waves(-1.55f, {{0.25f, 0.6f}, {0.12f, 1.7f}}, {1.3f, 0.0f});
    wideRidge(s, -3.5f, 0.2f, hills, {136, 88, 60, 255});
    const Color haze{150, 112, 104, 255};
    std::vector<Color> leaves;
    for (Color c : {Color{200, 104, 48, 255}, Color{180, 68, 44, 255}, Color{208, 158, 60, 255},
                    Color{162, 94, 48, 255}})
      leaves.push_back(art::mix(c, haze, 0.38f));
    treeLine(s, hills, kLeft, kRight, 0.5f, 0.85f, 1.25f, leaves, {96, 64, 48, 255}, 1.12f, 37);
    // A looser row in front, a shade darker, so the slope below is not bare.
    std::vector<Color> nearer;
    for (Color c : leaves) nearer.push_back(art::shade(c, 0.9f));
    Profile lower = [hills](float x) { return hills(x) - 0.55f; };
    treeLine(s, lower, kLeft + 0.4f, kRight, 1.5f, 0.75f, 1.0f, nearer, {86, 58, 44, 255}, 1.1f, 39);
    layer(w, root, "Forest", art::kOrderMiddle, std::move(s));
  }
  {
    Shapes s;
    Profile hills = waves(-3.0f, {{0.2f, 0.8f}, {0.1f, 2.1f}}, {2.2f, 1.0f});
    wideRidge(s, -4.3f, 0.2f, hills, {116, 72, 42, 255});
    wideRidgeLine(s, 0.2f, hills, 0.05f, {172, 106, 52, 255}, -0.025f);
    const Color needles{58, 76, 50, 255}, trunk{70, 50, 36, 255};
    art::pine(s, {-4.7f, hills(-4.7f) - 0.1f}, 1.7f, needles, trunk);
    art::pine(s, {-4.05f, hills(-4.05f) - 0.1f}, 1.25f, art::shade(needles, 1.1f), trunk);
    art::pine(s, {5.55f, hills(5.55f) - 0.1f}, 1.4f, needles, trunk);
    for (float x : {-2.6f, 1.5f, 3.6f})
      for (int k = 0; k < 3; ++k)
        s.push_back(art::circle({x + 0.22f * float(k - 1), -4.08f + (k == 1 ? 0.12f : 0.0f)}, 0.2f,
                                k == 1 ? Color{196, 112, 44, 255} : Color{170, 84, 40, 255}));
    layer(w, root, "NearHills", art::kOrderNear, std::move(s));
  }
  {
    Shapes s;
    // A great old tree at the right: trunk and the low edge of its crown across the top corner.
    const Color bark{86, 58, 42, 255}, barkLight{110, 76, 54, 255};
    s.push_back(art::polygon({{8.25f, kGroundTop}, {9.3f, kGroundTop}, {9.2f, kTop}, {8.55f, kTop}}, bark));
    s.push_back(art::polygon({{8.35f, kGroundTop}, {8.55f, kGroundTop}, {8.7f, kTop}, {8.62f, kTop}}, barkLight));
    s.push_back(art::polygon({{7.85f, kGroundTop - 0.05f}, {9.3f, kGroundTop - 0.05f}, {9.3f, -3.4f}, {8.4f, -3.55f}}, bark));
    s.push_back(art::polyline({{8.6f, 2.9f}, {7.9f, 3.6f}, {7.3f, 3.9f}}, 0.14f, bark));
    art::Scatter r(41);
    const Color crown[4] = {{206, 102, 40, 255}, {186, 64, 38, 255}, {222, 160, 56, 255}, {168, 86, 36, 255}};
    for (int i = 0; i < 26; ++i) {
      float x = r.range(6.7f, 9.4f), y = r.range(3.9f, 5.3f) - (x < 7.4f ? 0.2f : 0.0f);
      s.push_back(art::circle({x, y}, r.range(0.24f, 0.42f), crown[r.next() % 4]));
    }
    art::pine(s, {-8.6f, kRiseTop - 0.05f}, 3.4f, {52, 70, 46, 255}, {70, 50, 36, 255});
    layer(w, root, "EdgeTrees", art::kOrderFrame, std::move(s));
  }
  {
    Shapes s;
    riseBody(s, {118, 78, 48, 255}, {98, 64, 40, 255}, {172, 100, 42, 255}, {200, 128, 58, 255});
    groundFace(s, {118, 76, 44, 255}, {86, 56, 34, 255}, {168, 98, 44, 255}, {196, 126, 58, 255});
    layer(w, root, "GroundArt", art::kOrderGround, std::move(s));
  }
  {
    Shapes s;
    art::Scatter r(43);
    const Color fallen[4] = {{214, 110, 40, 255}, {190, 62, 36, 255}, {228, 170, 60, 255}, {150, 82, 36, 255}};
    auto leaf = [&](float x, float y) {
      s.push_back(art::ellipse({x, y}, {0.1f, 0.05f}, fallen[r.next() % 4], r.range(-60, 60)));
    };
    for (int i = 0; i < 90; ++i) leaf(r.range(kLeft, kRight), r.range(-4.95f, -4.12f));
    for (int i = 0; i < 26; ++i) leaf(r.range(kLeft, kRiseFace), r.range(kRiseTop - 0.2f, kRiseTop + 0.02f));
    // A stump with two mushrooms behind the player.
    s.push_back(art::rect({-8.2f, kRiseTop + 0.12f}, {0.36f, 0.28f}, {104, 70, 46, 255}));
    s.push_back(art::ellipse({-8.2f, kRiseTop + 0.26f}, {0.36f, 0.1f}, {176, 138, 96, 255}));
    for (float x : {-7.85f, -7.72f}) {
      s.push_back(art::rect({x, kRiseTop + 0.05f}, {0.03f, 0.1f}, {236, 226, 206, 255}));
      s.push_back(art::ellipse({x, kRiseTop + 0.11f}, {0.12f, 0.07f}, {196, 52, 40, 255}));
    }
    art::stone(s, {-5.3f, -4.2f}, {0.5f, 0.3f}, {122, 104, 90, 255}, 3);
    layer(w, root, "GroundDetail", art::kOrderGroundDetail, std::move(s));
  }
}

// --- Background-3: a desert canyon at dusk -------------------------------------------------
void desert(World& w, Object& root) {
  sky(w, root, {{kTop, {42, 36, 90, 255}}, {3.0f, {100, 60, 116, 255}}, {1.2f, {186, 94, 106, 255}},
                {-0.5f, {234, 140, 96, 255}}, {kBottom, {246, 174, 104, 255}}});
  {
    Shapes s;
    stars(s, 26, 3.5f, 51, 150);
    art::glow(s, {-2.4f, 0.05f}, 0.85f, {255, 150, 96, 12}, 14, 3.0f);
    s.push_back(art::circle({-2.4f, 0.05f}, 0.8f, {255, 186, 112, 255}));
    s.push_back(art::circle({-2.4f, 0.05f}, 0.7f, {255, 204, 136, 255}));
    layer(w, root, "Sun", art::kOrderSkyLights, std::move(s));
  }
  {
    Shapes s;
    const Color c{214, 122, 140, 150};
    art::wisp(s, {-5.6f, 2.6f}, 3.0f, 0.18f, c);
    art::wisp(s, {3.0f, 3.15f}, 3.6f, 0.16f, c);
    art::wisp(s, {6.6f, 2.2f}, 2.2f, 0.14f, c.withAlpha(120));
    art::wisp(s, {-0.8f, 1.7f}, 2.4f, 0.12f, {240, 150, 120, 110});
    layer(w, root, "Clouds", art::kOrderClouds, std::move(s));
  }
  {
    Shapes s;
    Profile far = mesas({{-8.6f, -6.3f, 0.65f}, {0.2f, 2.0f, 0.95f}, {4.6f, 5.5f, 0.45f}, {6.9f, 9.2f, 1.15f}},
                        waves(-0.3f, {{0.12f, 0.9f}, {0.06f, 2.3f}}, {0.3f, 1.0f}), 3.0f);
    wideRidge(s, -2.5f, 0.08f, far, {140, 76, 98, 255});
    wideBand(s, 0.08f, [&](float x) { return far(x) - 0.1f; }, far, {162, 92, 108, 255});
    layer(w, root, "FarMesas", art::kOrderFar, std::move(s));
  }
  {
    Shapes s;
    Profile walls = mesas({{-5.3f, -3.5f, -0.55f}, {2.6f, 4.1f, -0.85f}},
                          waves(-1.65f, {{0.18f, 0.6f}, {0.08f, 1.9f}}, {1.7f, 0.4f}), 4.0f);
    const Color rock{174, 88, 70, 255};
    wideRidge(s, -3.5f, 0.08f, walls, rock);
    // Strata: thin darker bands at fixed heights, following the walls' outline.
    for (float y : {-2.3f, -1.9f, -1.45f, -1.05f, -0.75f}) {
      wideBand(s, 0.08f, [y](float x) { return y + 0.03f * std::sin(1.3f * x); },
                [&, y](float x) { return std::min(walls(x) - 0.05f, y + 0.07f + 0.03f * std::sin(1.3f * x)); },
                art::shade(rock, 0.88f));
    }
    wideBand(s, 0.08f, [&](float x) { return walls(x) - 0.08f; }, walls, {204, 116, 84, 255});
    layer(w, root, "Canyon", art::kOrderMiddle, std::move(s));
  }
  {
    Shapes s;
    Profile dunes = waves(-2.95f, {{0.22f, 0.7f}, {0.12f, 1.9f}}, {0.4f, 1.1f});
    wideRidge(s, -4.3f, 0.2f, dunes, {206, 130, 82, 255});
    wideRidgeLine(s, 0.2f, dunes, 0.05f, {236, 168, 108, 255}, -0.025f);
    const Color body{88, 96, 66, 255}, light{110, 120, 80, 255};
    art::cactus(s, {-3.9f, dunes(-3.9f) - 0.1f}, 1.15f, body, light);
    art::cactus(s, {-1.3f, dunes(-1.3f) - 0.1f}, 0.65f, body, light);
    art::cactus(s, {3.5f, dunes(3.5f) - 0.1f}, 0.85f, body, light);
    layer(w, root, "Dunes", art::kOrderNear, std::move(s));
  }
  {
    Shapes s;
    // A hoodoo of banded rock at the right edge, with its wider cap stone.
    const Color rock{168, 86, 62, 255};
    s.push_back(art::polygon({{7.95f, kGroundTop}, {9.3f, kGroundTop}, {9.2f, 1.8f}, {8.15f, 1.8f}}, rock));
    auto leftEdge = [](float y) { return 7.95f + 0.2f * (y - kGroundTop) / (1.8f - kGroundTop); };
    for (float y : {-3.0f, -1.8f, -0.6f, 0.6f})
      s.push_back(art::polygon({{leftEdge(y - 0.06f), y - 0.06f}, {9.3f, y - 0.06f}, {9.3f, y + 0.06f},
                                {leftEdge(y + 0.06f), y + 0.06f}},
                               art::shade(rock, 0.86f)));
    s.push_back(art::polygon({{7.95f, kGroundTop}, {8.25f, kGroundTop}, {8.4f, 1.8f}, {8.15f, 1.8f}},
                             art::shade(rock, 1.14f)));
    s.push_back(art::polygon({{7.75f, 1.75f}, {9.3f, 1.75f}, {9.3f, 2.25f}, {7.95f, 2.3f}}, {150, 76, 58, 255}));
    s.push_back(art::rect({8.5f, 2.27f}, {1.5f, 0.06f}, {200, 110, 78, 255}));
    art::cactus(s, {-8.7f, kRiseTop - 0.05f}, 1.3f, {88, 96, 66, 255}, {110, 120, 80, 255});
    layer(w, root, "EdgeRocks", art::kOrderFrame, std::move(s));
  }
  {
    Shapes s;
    riseBody(s, {184, 98, 64, 255}, {158, 82, 54, 255}, {206, 124, 78, 255}, {226, 150, 98, 255});
    for (float y : {-3.0f, -3.55f})
      s.push_back(art::rect({(kFarLeft + kRiseFace - 0.3f) / 2, y}, {kRiseFace - 0.3f - kFarLeft, 0.07f}, {160, 84, 56, 255}));
    groundFace(s, {218, 156, 96, 255}, {186, 124, 76, 255}, {230, 174, 110, 255}, {244, 196, 132, 255});
    layer(w, root, "GroundArt", art::kOrderGround, std::move(s));
  }
  {
    Shapes s;
    art::Scatter r(53);
    for (int i = 0; i < 14; ++i) {  // wind ripples in the sand
      float x = r.range(kLeft, kRight), y = r.range(-4.9f, -4.45f), l = r.range(0.4f, 0.9f);
      s.push_back(art::polyline({{x - l / 2, y}, {x, y + 0.03f}, {x + l / 2, y}}, 0.025f, {198, 136, 84, 255}));
    }
    for (int i = 0; i < 10; ++i) {
      float x = r.range(kLeft, kRight), y = r.range(-4.95f, -4.5f);
      art::stone(s, {x, y}, {r.range(0.1f, 0.2f), r.range(0.07f, 0.12f)}, {150, 96, 70, 255}, 200 + i);
    }
    art::stone(s, {-5.3f, -4.2f}, {0.5f, 0.3f}, {160, 90, 64, 255}, 3);
    layer(w, root, "GroundDetail", art::kOrderGroundDetail, std::move(s));
  }
}

// --- Background-4: snowy mountains at night ------------------------------------------------
void night(World& w, Object& root) {
  sky(w, root, {{kTop, {8, 14, 36, 255}}, {2.0f, {22, 36, 74, 255}}, {-1.0f, {42, 64, 110, 255}},
                {kBottom, {52, 78, 124, 255}}});
  {
    Shapes s;
    stars(s, 90, 1.8f, 61, 210);
    // An aurora: broad faint ribbons.
    auto ribbon = [&](float y, float amp, float freq, float phase, float width, Color c) {
      std::vector<Vec2> pts;
      for (float x = kLeft; x <= kRight + 0.01f; x += 0.3f) pts.push_back({x, y + amp * std::sin(freq * x + phase)});
      s.push_back(art::polyline(std::move(pts), width, c));
    };
    ribbon(3.7f, 0.35f, 0.45f, 0.5f, 0.7f, {90, 220, 170, 18});
    ribbon(3.75f, 0.3f, 0.45f, 0.6f, 0.32f, {130, 250, 200, 26});
    ribbon(4.3f, 0.25f, 0.6f, 2.0f, 0.45f, {150, 120, 230, 16});
    art::glow(s, {-3.5f, 3.4f}, 0.45f, {180, 200, 255, 9}, 14, 3.6f);
    s.push_back(art::circle({-3.5f, 3.4f}, 0.42f, {234, 238, 248, 255}));
    for (auto [dx, dy, r] : {std::tuple{-0.12f, 0.1f, 0.09f}, {0.14f, -0.05f, 0.07f}, {0.02f, -0.2f, 0.05f},
                             {-0.2f, -0.12f, 0.04f}})
      s.push_back(art::circle({-3.5f + dx, 3.4f + dy}, r, {212, 218, 234, 255}));
    layer(w, root, "Moon", art::kOrderSkyLights, std::move(s));
  }
  {
    Shapes s;
    const Color c{70, 86, 130, 120};
    art::wisp(s, {5.6f, 4.05f}, 3.0f, 0.16f, c);
    art::wisp(s, {-7.0f, 2.7f}, 2.4f, 0.14f, c);
    layer(w, root, "Clouds", art::kOrderClouds, std::move(s));
  }
  {
    Shapes s;
    Profile far = peaks({{-7.8f, 0.85f, 0.6f}, {-5.1f, 1.55f, 0.7f}, {-1.6f, 1.05f, 0.62f}, {1.7f, 1.75f, 0.72f},
                         {4.9f, 1.15f, 0.62f}, {7.7f, 1.65f, 0.7f}},
                        -1.4f, 0.035f);
    wideRidge(s, -2.5f, 0.08f, far, {56, 74, 116, 255});
    wideBand(s, 0.08f,
              [](float x) { return 0.72f + 0.08f * std::sin(13.0f * x) + 0.05f * std::sin(29.0f * x); }, far,
              {160, 178, 216, 255});
    layer(w, root, "FarPeaks", art::kOrderFar, std::move(s));
  }
  {
    Shapes s;
    Profile mid = peaks({{-6.2f, -0.3f, 0.55f}, {-2.6f, 0.1f, 0.6f}, {2.7f, -0.2f, 0.55f}, {6.3f, 0.2f, 0.6f}},
                        -1.75f, 0.03f);
    wideRidge(s, -3.5f, 0.08f, mid, {48, 64, 104, 255});
    wideBand(s, 0.08f,
              [](float x) { return -0.68f + 0.07f * std::sin(11.0f * x) + 0.04f * std::sin(27.0f * x); }, mid,
              {126, 146, 190, 255});
    art::Scatter r(67);
    for (float x = kLeft; x < kRight; x += r.range(0.3f, 0.6f)) {
      float y = mid(x);
      if (y > -0.78f) continue;  // the forest stops below the snow
      art::pine(s, {x, y - 0.35f}, r.range(0.5f, 0.8f), {30, 44, 70, 255}, {26, 34, 52, 255}, {110, 128, 172, 255});
    }
    // A cabin with a lit window.
    const float cx = -4.2f, cy = mid(-4.2f) - 0.3f;
    art::glow(s, {cx + 0.05f, cy + 0.18f}, 0.12f, {255, 196, 110, 9}, 14, 3.5f);
    s.push_back(art::rect({cx, cy + 0.17f}, {0.56f, 0.34f}, {58, 42, 40, 255}));
    s.push_back(art::polygon({{cx - 0.36f, cy + 0.32f}, {cx + 0.36f, cy + 0.32f}, {cx, cy + 0.6f}}, {190, 206, 236, 255}));
    s.push_back(art::rect({cx + 0.05f, cy + 0.18f}, {0.14f, 0.12f}, {255, 204, 120, 255}));
    s.push_back(art::rect({cx + 0.18f, cy + 0.5f}, {0.07f, 0.16f}, {50, 38, 36, 255}));
    // Moonlit snowfields in front of the forest: the archers of the lower rows stand out
    // against them.
    Profile fields = waves(-1.8f, {{0.16f, 0.6f}, {0.08f, 1.5f}}, {0.3f, 2.0f});
    wideRidge(s, -3.5f, 0.2f, fields, {92, 110, 156, 255});
    wideRidgeLine(s, 0.2f, fields, 0.04f, {148, 166, 208, 255}, -0.02f);
    for (float x : {-3.35f, -2.85f})
      art::pine(s, {x, fields(x) - 0.12f}, x < -3 ? 0.9f : 0.65f, {26, 42, 60, 255}, {24, 30, 44, 255},
                {160, 178, 218, 255});
    layer(w, root, "Mountains", art::kOrderMiddle, std::move(s));
  }
  {
    Shapes s;
    Profile drifts = waves(-3.0f, {{0.22f, 0.8f}, {0.1f, 2.2f}}, {1.0f, 0.0f});
    wideRidge(s, -4.3f, 0.2f, drifts, {142, 160, 200, 255});
    wideRidgeLine(s, 0.2f, drifts, 0.05f, {200, 214, 240, 255}, -0.025f);
    const Color needles{22, 40, 54, 255}, trunk{24, 30, 40, 255}, snow{186, 202, 234, 255};
    art::pine(s, {-4.8f, drifts(-4.8f) - 0.1f}, 1.6f, needles, trunk, snow);
    art::pine(s, {-4.15f, drifts(-4.15f) - 0.1f}, 1.15f, needles, trunk, snow);
    art::pine(s, {3.45f, drifts(3.45f) - 0.1f}, 1.0f, needles, trunk, snow);
    layer(w, root, "NearDrifts", art::kOrderNear, std::move(s));
  }
  {
    Shapes s;
    const Color needles{20, 38, 52, 255}, trunk{24, 30, 40, 255}, snow{214, 226, 246, 255};
    art::pine(s, {8.75f, kGroundTop}, 4.9f, needles, trunk, snow);
    art::pine(s, {-8.6f, kRiseTop - 0.05f}, 3.0f, needles, trunk, snow);
    layer(w, root, "EdgeTrees", art::kOrderFrame, std::move(s));
  }
  {
    Shapes s;
    riseBody(s, {72, 80, 104, 255}, {58, 64, 86, 255}, {218, 228, 248, 255}, {238, 244, 252, 255});
    groundFace(s, {198, 212, 238, 255}, {150, 170, 210, 255}, {216, 228, 248, 255}, {236, 242, 252, 255});
    layer(w, root, "GroundArt", art::kOrderGround, std::move(s));
  }
  {
    Shapes s;
    // Icicles under the snow's lip on the rise's face, and sparkles in the snow.
    const Color ice{196, 222, 250, 230};
    for (float x : {-5.6f, -5.48f, -5.35f}) {
      float len = x == -5.48f ? 0.26f : 0.16f;
      s.push_back(art::polygon({{x - 0.035f, kRiseTop - 0.2f}, {x + 0.035f, kRiseTop - 0.2f}, {x, kRiseTop - 0.2f - len}}, ice));
    }
    art::Scatter r(71);
    for (int i = 0; i < 30; ++i)
      s.push_back(art::circle({r.range(kLeft, kRight), r.range(-4.95f, -4.25f)}, 0.015f, {255, 255, 255, 200}));
    art::stone(s, {-5.3f, -4.22f}, {0.5f, 0.28f}, {84, 92, 118, 255}, 3);
    s.push_back(art::ellipse({-5.32f, -4.1f}, {0.42f, 0.1f}, {222, 232, 250, 255}));
    layer(w, root, "GroundDetail", art::kOrderGroundDetail, std::move(s));
  }
}

/// A solid, drawless collider box on `o`, centred `offset` from it.
void groundBox(Object& o, Vec2 offset, Vec2 size) {
  auto& c = o.add<engine::Collider>();
  c.setShape(engine::Collider::Shape::Box);
  c.setSize(size);
  c.setOffset(offset);
  c.setCategory(layers::kDefault);
  c.setFriction(0.8f);
  // Outside a scene build the collider was made at once with its defaults: remake it with
  // these settings (inside a build this does nothing; the shape is made when the build ends).
  c.rebuild();
}

}  // namespace

void buildBackdrop(World& world) {
  using Painter = void (*)(World&, Object&);
  const Painter painters[4] = {meadow, autumn, desert, night};
  for (int i = 0; i < 4; ++i) {
    Object& bg = world.create("Background-" + std::to_string(i + 1));
    painters[i](world, bg);
    bg.setActive(i == 0);
  }

  // The ground: thick, so that nothing fast can pass through it, and wider than the view.
  Object& ground = world.create("Ground");
  ground.setTag("Ground");
  const Vec2 groundCentre{0, kGroundTop - 1.0f};
  ground.setLocalPosition({groundCentre.x, groundCentre.y, 0});
  groundBox(ground, {0, 0}, {22.0f, 2.0f});
  // The rise under the player, down into the ground. It is a second shape of "Ground" itself,
  // because enemy arrows know the ground by that name: an arrow that strikes the rise's face
  // stops there, as it would in the ground.
  const float riseLeft = -10.0f, riseBottom = kGroundTop - 0.4f;
  const Vec2 riseCentre{(riseLeft + kRiseFace) / 2, (riseBottom + kRiseTop) / 2};
  groundBox(ground, riseCentre - groundCentre, {kRiseFace - riseLeft, kRiseTop - riseBottom});

  // The target positions: column by column, top to bottom (see the layout above).
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      Object& p = world.create("Targer-position-" + std::to_string(column * 4 + row + 1));
      p.setLocalPosition({kColumns[column], kRows[row], 0});
    }
  }
}

}  // namespace content
