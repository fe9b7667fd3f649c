// Procedural art helpers: shape constructors, colour arithmetic and a few reusable pieces of
// scenery (gradients, ridges, clouds, trees, rocks) built from engine::Shape. Everything here is
// plain data; nothing draws until a Sprite holds the shapes.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/render.h"

namespace art {

using engine::Color;
using engine::Shape;
using engine::Vec2;
using Shapes = std::vector<Shape>;

// --- draw orders of the world behind the game ----------------------------------------------
// Everything of the backdrop draws below -50; the game's own objects draw at 0 and above.
// kOrderBehindGround lies between the distant scenery and the ground's face, for things that
// should come up from behind the ground (balloons rising into view).
inline constexpr int kOrderSky = -100;
inline constexpr int kOrderSkyLights = -97;  // sun, moon, stars, aurora
inline constexpr int kOrderClouds = -94;
inline constexpr int kOrderFar = -90;        // the farthest ridge
inline constexpr int kOrderMiddle = -85;     // hills (or walls) in the middle distance
inline constexpr int kOrderNear = -80;       // the nearest hills behind the play field
inline constexpr int kOrderFrame = -75;      // big trees and rocks at the screen's edges
inline constexpr int kOrderBehindGround = -70;
inline constexpr int kOrderGround = -65;     // the ground's face and the rise
inline constexpr int kOrderGroundDetail = -60;

// --- colours ---------------------------------------------------------------------------------
/// a + (b - a) * t per channel, alpha included.
Color mix(Color a, Color b, float t);
/// Scales the colour channels by f (alpha kept): f < 1 darker, f > 1 lighter.
Color shade(Color c, float f);
constexpr Color withAlpha(Color c, std::uint8_t a) { return c.withAlpha(a); }

// --- shapes ----------------------------------------------------------------------------------
Shape rect(Vec2 center, Vec2 size, Color c, float angle = 0);
Shape ellipse(Vec2 center, Vec2 size, Color c, float angle = 0);
Shape circle(Vec2 center, float radius, Color c);
Shape capsule(Vec2 center, Vec2 size, Color c, float angle = 0);
/// A convex outline, or one every point of which can be seen from points[0].
Shape polygon(std::vector<Vec2> points, Color c);
Shape polyline(std::vector<Vec2> points, float width, Color c);

// --- scenery pieces --------------------------------------------------------------------------
/// A vertical gradient over [x0, x1] × [yBottom, yTop], from colour stops (height, colour) in
/// any order, drawn as `bands` overlapping horizontal strips.
void verticalGradient(Shapes& out, float x0, float x1, float yBottom, float yTop,
                      std::vector<std::pair<float, Color>> stops, int bands);

/// A filled profile: the region between `base` and height(x) for x in [x0, x1], sampled every
/// `step` units, as overlapping convex strips (a profile with overhangs is not possible).
void ridge(Shapes& out, float x0, float x1, float base, float step,
           const std::function<float(float)>& height, Color c);
/// The region between lower(x) and upper(x) wherever upper is above lower: a band that follows a
/// profile (snow on peaks, rock strata, a shaded rim).
void band(Shapes& out, float x0, float x1, float step, const std::function<float(float)>& lower,
          const std::function<float(float)>& upper, Color c);
/// The top edge of the same profile as a line, for a rim of light or snow.
void ridgeLine(Shapes& out, float x0, float x1, float step, const std::function<float(float)>& height,
               float width, Color c, float dy = 0);

/// A soft halo: `rings` translucent circles growing from `radius` to radius * spread.
void glow(Shapes& out, Vec2 center, float radius, Color c, int rings, float spread);
/// A puffy cloud about 2.4 × 0.9 units at scale 1: a flat base and four domes, with a shaded
/// underside.
void cloud(Shapes& out, Vec2 center, float scale, Color light, Color shadow);
/// A long, thin wisp of cloud.
void wisp(Shapes& out, Vec2 center, float length, float thickness, Color c);

/// A broadleaf tree standing at `base`, `height` tall: trunk and a clustered crown, with
/// lighter highlights on the upper left.
void roundTree(Shapes& out, Vec2 base, float height, Color trunk, Color leaves, Color light);
/// A conifer of three tiers; `snow` (if not transparent) caps each tier.
void pine(Shapes& out, Vec2 base, float height, Color needles, Color trunk, Color snow = {0, 0, 0, 0});
/// A saguaro cactus with two arms.
void cactus(Shapes& out, Vec2 base, float height, Color body, Color light);
/// An irregular rounded stone centred at `center`, with a lighter top.
void stone(Shapes& out, Vec2 center, Vec2 size, Color c, std::uint32_t seed);
/// Blades of grass along y = `y` between x0 and x1.
void grassTufts(Shapes& out, float x0, float x1, float y, float height, Color c, int count,
                std::uint32_t seed);

/// A small deterministic generator for scattering details (stars, leaves, pebbles): the same
/// seed always gives the same scene, and the game's own random draws are never touched.
struct Scatter {
  std::uint64_t state;
  explicit Scatter(std::uint64_t seed) : state(seed) {}
  std::uint64_t next();
  /// A real in [lo, hi].
  float range(float lo, float hi);
};

}  // namespace art
