/*
 * Builds scenery as plain lists of shapes. Small constructors return one filled-in shape; the
 * larger pieces append to the caller's list from back to front, since later shapes cover earlier
 * ones. Gradients and profiles are cut into strips that slightly overlap, with heights sampled
 * from functions the caller supplies. Variation comes from a seeded generator, so the number and
 * order of its draws decide how a piece looks.
 */
#include "scenes/art.h"

#include <algorithm>
#include <cmath>

namespace art {

namespace {
// Neighbouring strips overlap by this much (world units) so that their anti-aliased edges never
// let a hairline of what is behind show through: about two pixels at 720p.
constexpr float kOverlap = 0.03f;

// Clamping comes before the narrowing cast, which would otherwise wrap 256 round to 0.
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }
}  // namespace

Color mix(Color a, Color b, float t) {
  // Works in float because the difference may be negative: from 200 to 100 at t 0.25 gives 175. A
  // t outside 0..1 extrapolates until the channel clamps.
  auto m = [t](std::uint8_t x, std::uint8_t y) { return channel(float(x) + (float(y) - float(x)) * t); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// Channels clamp separately, so strong lightening can shift the hue: at f 1.5, 200 stops at 255
// while 100 becomes 150.
Color shade(Color c, float f) { return {channel(c.r * f), channel(c.g * f), channel(c.b * f), c.a}; }

Shape rect(Vec2 center, Vec2 size, Color c, float angle) {
  Shape s;
  s.kind = Shape::Kind::Rect;
  s.center = center;
  s.size = size;
  s.angle = angle;
  s.color = c;
  return s;
}

Shape ellipse(Vec2 center, Vec2 size, Color c, float angle) {
  Shape s = rect(center, size, c, angle);
  s.kind = Shape::Kind::Ellipse;
  return s;
}

// Sizes are full extents, hence the doubled radius.
Shape circle(Vec2 center, float radius, Color c) { return ellipse(center, {2 * radius, 2 * radius}, c); }

Shape capsule(Vec2 center, Vec2 size, Color c, float angle) {
  Shape s = rect(center, size, c, angle);
  s.kind = Shape::Kind::Capsule;
  return s;
}

Shape polygon(std::vector<Vec2> points, Color c) {
  Shape s;
  s.kind = Shape::Kind::Polygon;
  s.points = std::move(points);
  s.color = c;
  return s;
}

Shape polyline(std::vector<Vec2> points, float width, Color c) {
  Shape s;
  s.kind = Shape::Kind::Line;
  s.points = std::move(points);
  s.width = width;
  s.color = c;
  return s;
}

void verticalGradient(Shapes& out, float x0, float x1, float yBottom, float yTop,
                      std::vector<std::pair<float, Color>> stops, int bands) {
  // Guards the first and last stop lookups and the division by the band count.
  if (stops.empty() || bands < 1) return;
  // The lookup takes the first stop at or above y, so the stops must ascend.
  std::sort(stops.begin(), stops.end(), [](auto& a, auto& b) { return a.first < b.first; });
  auto at = [&](float y) {
    if (y <= stops.front().first) return stops.front().second;
    for (std::size_t i = 1; i < stops.size(); ++i) {
      if (y <= stops[i].first) {
        // The divisor is never zero, even with two stops at one height: y is above the previous
        // stop and not above this one.
        float t = (y - stops[i - 1].first) / (stops[i].first - stops[i - 1].first);
        return mix(stops[i - 1].second, stops[i].second, t);
      }
    }
    return stops.back().second;
  };
  const float h = (yTop - yBottom) / float(bands);
  for (int i = 0; i < bands; ++i) {
    float y0 = yBottom + h * float(i), y1 = y0 + h;
    // Strips run upward, each later one covering the overlap of the one below; the top strip gets
    // none, so the gradient ends at yTop.
    float top = i + 1 < bands ? y1 + kOverlap : y1;
    // The colour is taken at the middle of the strip without its overlap: five bands over 0..10
    // sample at 1, 3, 5, 7 and 9.
    out.push_back(rect({(x0 + x1) / 2, (y0 + top) / 2}, {x1 - x0, top - y0}, at((y0 + y1) / 2)));
  }
}

void ridge(Shapes& out, float x0, float x1, float base, float step,
           const std::function<float(float)>& height, Color c) {
  // The small margin keeps rounding in the summed x from adding a sliver at the end. The step must
  // be positive, or the loop never finishes.
  for (float x = x0; x < x1 - 1e-4f; x += step) {
    float xa = x, xb = std::min(x + step, x1);
    // The height is then sampled at the widened edge, so the overlap still follows the profile.
    float xbo = xb < x1 ? xb + kOverlap : xb;
    float ha = height(xa), hb = height(xbo);
    if (ha <= base && hb <= base) continue;
    // An end below the base is raised to it: with base 0 and heights -1 and 2, the strip slopes
    // from 0 to 2.
    out.push_back(polygon({{xa, base}, {xbo, base}, {xbo, std::max(hb, base)}, {xa, std::max(ha, base)}}, c));
  }
}

void band(Shapes& out, float x0, float x1, float step, const std::function<float(float)>& lower,
          const std::function<float(float)>& upper, Color c) {
  for (float x = x0; x < x1 - 1e-4f; x += step) {
    float xa = x, xb = std::min(x + step, x1);
    float xbo = xb < x1 ? xb + kOverlap : xb;
    float la = lower(xa), lb = lower(xbo), ua = upper(xa), ub = upper(xbo);
    // Only the strip's two ends are tested, so a band that appears and vanishes between them is
    // missed; the step must be finer than such detail.
    if (ua <= la && ub <= lb) continue;
    // Where the band starts or ends inside a strip, pinch that side to a point.
    ua = std::max(ua, la), ub = std::max(ub, lb);
    out.push_back(polygon({{xa, la}, {xbo, lb}, {xbo, ub}, {xa, ua}}, c));
  }
}

void ridgeLine(Shapes& out, float x0, float x1, float step, const std::function<float(float)>& height,
               float width, Color c, float dy) {
  std::vector<Vec2> pts;
  // Going half a step past x1 absorbs rounding, and the clamp keeps the line inside. Pick a step
  // that divides the range to end on x1: 0 to 1 by 0.3 ends at 0.9.
  for (float x = x0; x < x1 + step * 0.5f; x += step) {
    float xc = std::min(x, x1);
    pts.push_back({xc, height(xc) + dy});
  }
  out.push_back(polyline(std::move(pts), width, c));
}

void glow(Shapes& out, Vec2 center, float radius, Color c, int rings, float spread) {
  // Largest circle first. They share one translucent colour, so it builds up toward the centre:
  // radius 0.5, spread 3 and 4 rings give radii 1.5, 1.25, 1 and 0.75.
  for (int i = rings; i >= 1; --i) {
    float t = float(i) / float(rings);
    float r = radius * (1 + (spread - 1) * t);
    out.push_back(circle(center, r, c));
  }
}

void cloud(Shapes& out, Vec2 center, float scale, Color light, Color shadow) {
  // Offsets are in units of a cloud at scale 1, so the whole puff scales about its centre.
  auto at = [&](float x, float y) { return Vec2{center.x + x * scale, center.y + y * scale}; };
  auto sz = [&](float w, float h) { return Vec2{w * scale, h * scale}; };
  // The shaded underside first, the lit domes over it, offset up a little.
  out.push_back(capsule(at(0, -0.12f), sz(2.4f, 0.5f), shadow));
  out.push_back(circle(at(-0.55f, 0.02f), 0.38f * scale, shadow));
  out.push_back(circle(at(0.15f, 0.12f), 0.5f * scale, shadow));
  out.push_back(circle(at(0.7f, 0.0f), 0.34f * scale, shadow));
  out.push_back(capsule(at(-0.02f, -0.06f), sz(2.2f, 0.4f), light));
  out.push_back(circle(at(-0.55f, 0.08f), 0.34f * scale, light));
  out.push_back(circle(at(0.13f, 0.2f), 0.46f * scale, light));
  out.push_back(circle(at(0.68f, 0.06f), 0.3f * scale, light));
  out.push_back(circle(at(-0.95f, -0.02f), 0.22f * scale, light));
}

void wisp(Shapes& out, Vec2 center, float length, float thickness, Color c) {
  out.push_back(capsule(center, {length, thickness}, c));
  out.push_back(capsule({center.x + length * 0.12f, center.y + thickness * 0.45f},
                        {length * 0.55f, thickness * 0.8f}, c));
}

void roundTree(Shapes& out, Vec2 base, float height, Color trunk, Color leaves, Color light) {
  // Proportions are fractions of the height; the top leaf circle reaches 0.8 + 0.24, slightly
  // above the nominal height.
  const float h = height;
  auto p = [&](float x, float y) { return Vec2{base.x + x * h, base.y + y * h}; };
  // Trunk, slightly wider at the foot, with a branch into the crown.
  out.push_back(polygon({p(-0.06f, 0), p(0.06f, 0), p(0.035f, 0.6f), p(-0.035f, 0.6f)}, trunk));
  out.push_back(polyline({p(0.0f, 0.38f), p(0.13f, 0.55f)}, 0.03f * h, trunk));
  Color dark = shade(leaves, 0.82f);
  // Laid down before the leaf circles, so it stays visible as shade low in the crown.
  out.push_back(ellipse(p(0, 0.6f), {0.7f * h, 0.42f * h}, dark));
  out.push_back(circle(p(-0.2f, 0.64f), 0.2f * h, leaves));
  out.push_back(circle(p(0.21f, 0.66f), 0.21f * h, leaves));
  out.push_back(circle(p(0.0f, 0.8f), 0.24f * h, leaves));
  out.push_back(circle(p(-0.08f, 0.88f), 0.11f * h, light));
  out.push_back(circle(p(-0.24f, 0.7f), 0.09f * h, light));
}

void pine(Shapes& out, Vec2 base, float height, Color needles, Color trunk, Color snow) {
  const float h = height;
  auto p = [&](float x, float y) { return Vec2{base.x + x * h, base.y + y * h}; };
  out.push_back(rect(p(0, 0.06f), {0.07f * h, 0.14f * h}, trunk));
  // Foot, tip and half width of each tier, as fractions of the height. A tier starts below the tip
  // of the one before and hides it, so the order must stay bottom to top.
  const float tiers[3][3] = {{0.1f, 0.55f, 0.3f}, {0.35f, 0.8f, 0.24f}, {0.6f, 1.0f, 0.17f}};
  for (int i = 0; i < 3; ++i) {
    float y0 = tiers[i][0], y1 = tiers[i][1], w = tiers[i][2];
    Color c = i == 0 ? shade(needles, 0.9f) : needles;
    out.push_back(polygon({p(-w, y0), p(w, y0), p(0, y1)}, c));
    if (snow.a == 0) continue;
    // Snow lying along the branch ends at the tier's foot, and a cap on the crown.
    float t = 0.045f;
    out.push_back(polygon({p(-w - 0.01f, y0 - 0.005f), p(w + 0.01f, y0 - 0.005f), p(w * 0.72f, y0 + t),
                           p(w * 0.2f, y0 + t * 0.8f), p(-w * 0.3f, y0 + t * 0.9f), p(-w * 0.75f, y0 + t)},
                          snow));
    if (i == 2) {
      // The cap takes the top 42% of the tier, where the half width is also 42% of the foot's, so
      // its lower corners lie on the slopes: ys 0.832 and ws 0.0714.
      float ys = y1 - (y1 - y0) * 0.42f, ws = w * 0.42f;
      out.push_back(polygon({p(0, y1), p(-ws, ys), p(-ws * 0.4f, ys + 0.02f), p(0, ys - 0.025f),
                             p(ws * 0.45f, ys + 0.015f), p(ws, ys)},
                            snow));
    }
  }
}

void cactus(Shapes& out, Vec2 base, float height, Color body, Color light) {
  const float h = height, w = 0.16f * h;
  auto p = [&](float x, float y) { return Vec2{base.x + x * h, base.y + y * h}; };
  out.push_back(capsule(p(0, 0.5f), {w, h}, body));
  // Each arm: an elbow out from the trunk, then up.
  out.push_back(capsule(p(-0.1f, 0.34f), {0.24f * h, w * 0.8f}, body));
  out.push_back(capsule(p(-0.2f, 0.5f), {w * 0.8f, 0.36f * h}, body));
  // The elbow spans x -0.02 to 0.2, so its inner end is buried in the trunk, which is 0.08 wide to
  // either side.
  out.push_back(capsule(p(0.09f, 0.55f), {0.22f * h, w * 0.75f}, body));
  out.push_back(capsule(p(0.18f, 0.68f), {w * 0.75f, 0.3f * h}, body));
  out.push_back(capsule(p(-0.025f, 0.55f), {w * 0.25f, 0.8f * h}, light));
}

void stone(Shapes& out, Vec2 center, Vec2 size, Color c, std::uint32_t seed) {
  Scatter r(seed);
  std::vector<Vec2> pts;
  const int n = 9;
  for (int i = 0; i < n; ++i) {
    float a = 2 * engine::kPi * float(i) / float(n);
    // The factor never exceeds 1, so the outline stays within the given size.
    float k = r.range(0.85f, 1.0f);
    float y = std::sin(a);
    if (y < 0) y *= 0.6f;  // flatter underneath: it sits on the ground
    pts.push_back({center.x + std::cos(a) * size.x * 0.5f * k, center.y + y * size.y * 0.5f * k});
  }
  out.push_back(polygon(std::move(pts), c));
  out.push_back(ellipse({center.x - size.x * 0.1f, center.y + size.y * 0.18f},
                        {size.x * 0.5f, size.y * 0.32f}, shade(c, 1.18f)));
}

void grassTufts(Shapes& out, float x0, float x1, float y, float height, Color c, int count,
                std::uint32_t seed) {
  Scatter r(seed);
  for (int i = 0; i < count; ++i) {
    // One draw each for place, height and lean, in this order; changing it alters the grass for
    // every seed.
    float x = r.range(x0, x1), h = height * r.range(0.6f, 1.0f), lean = r.range(-0.5f, 0.5f) * h;
    float w = h * 0.22f;
    out.push_back(polygon({{x - w, y - 0.02f}, {x + w, y - 0.02f}, {x + lean, y + h}}, c));
  }
}

std::uint64_t Scatter::next() {
  // This is SplitMix64: the state steps by an odd constant, wrapping by design, so any seed works,
  // 0 included.
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 24 bits, which a float holds exactly. Dividing by the largest such value lets both
// ends occur, up to rounding.
float Scatter::range(float lo, float hi) { return lo + (hi - lo) * float(next() >> 40) / float((1ull << 24) - 1); }

}  // namespace art
