// Drawing: the camera, shape tessellation, the drawable components and World::draw.
//
// Every shape is turned into triangles in pixel space. Edges are anti-aliased with a one-pixel
// feather: the solid part is inset half a pixel and a strip fading to transparent runs one pixel
// outward, so an edge that falls on a pixel boundary stays crisp and slanted or round edges look
// smooth. A painter that puts vertices on whole pixels (SDL's software renderer) cannot place a
// feather, so it gets the exact outline alone (screenshots are drawn larger and averaged down
// instead). Round shapes get as many segments as their size in pixels needs (the chord never
// strays more than a fifth of a pixel from the true curve).
//
// No heap allocation per frame in steady state: every list used while drawing is a scratch
// vector that keeps its capacity from frame to frame.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "engine/animator.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "engine/world.h"

namespace engine {

// --- camera -------------------------------------------------------------------------------

Viewport Camera::fit(int windowW, int windowH) {
  Viewport vp;
  float w = static_cast<float>(std::max(windowW, 0));
  float h = static_cast<float>(std::max(windowH, 0));
  if (w <= 0 || h <= 0) {
    vp.x = w * 0.5f;
    vp.y = h * 0.5f;
    vp.w = vp.h = 0;
    return vp;
  }
  if (w / h > kAspect) {  // wider than 16:9: bars left and right
    vp.h = h;
    vp.w = h * kAspect;
  } else {  // taller: bars above and below
    vp.w = w;
    vp.h = w / kAspect;
  }
  vp.x = (w - vp.w) * 0.5f;
  vp.y = (h - vp.h) * 0.5f;
  return vp;
}

Viewport Camera::fit(int windowW, int windowH, const SafeInsets& safe) {
  const float w = static_cast<float>(std::max(windowW, 0)), h = static_cast<float>(std::max(windowH, 0));
  auto inset = [](float v, float most) { return std::isfinite(v) ? std::clamp(v, 0.0f, most) : 0.0f; };
  const float l = inset(safe.left, w / 4), r = inset(safe.right, w / 4);
  const float t = inset(safe.top, h / 4), b = inset(safe.bottom, h / 4);
  if (l == 0 && r == 0 && t == 0 && b == 0) return fit(windowW, windowH);
  Viewport vp = fit(static_cast<int>(w - l - r), static_cast<int>(h - t - b));
  // Centred in the window, moved only as far as needed to clear each inset.
  vp.x = std::clamp((w - vp.w) * 0.5f, l, std::max(l, w - r - vp.w));
  vp.y = std::clamp((h - vp.h) * 0.5f, t, std::max(t, h - b - vp.h));
  return vp;
}

Vec2 Camera::worldToScreen(Vec2 world, const Viewport& vp) {
  float s = scale(vp);
  return {vp.x + vp.w * 0.5f + world.x * s, vp.y + vp.h * 0.5f - world.y * s};
}

Vec2 Camera::screenToWorld(Vec2 pixel, const Viewport& vp) {
  float s = scale(vp);
  if (s <= 0) return {};  // a window with no area shows nothing: every pixel is the centre
  return {(pixel.x - vp.x - vp.w * 0.5f) / s, (vp.y + vp.h * 0.5f - pixel.y) / s};
}

namespace {

// --- affine maps --------------------------------------------------------------------------

/// x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  /// Applies o first, then this.
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  float det() const { return a * d - b * c; }
  bool finite() const { return std::isfinite(a + b + c + d + tx + ty); }
  /// How far a unit step along local x (or y) goes.
  float scaleX() const { return std::sqrt(a * a + b * b); }
  float scaleY() const { return std::sqrt(c * c + d * d); }
};

/// Translate, then turn counter-clockwise by deg, then scale: the order Object::toWorld uses.
Affine trs(Vec2 t, float deg, Vec2 s) {
  // Most parts are not turned: what the cosine and sine of +0 give, without the calls.
  if (deg == 0 && !std::signbit(deg)) return {s.x, 0.0f * s.x, -0.0f * s.y, s.y, t.x, t.y};
  float cs = std::cos(deg * kDegToRad), sn = std::sin(deg * kDegToRad);
  return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

/// The object's local-to-world map, composed up the parent chain exactly like Object::toWorld,
/// so a mirrored parent with turned children draws where the object model says it is.
Affine worldAffine(const Object& o) {
  Vec3 p = o.localPosition(), s = o.localScale();
  Affine local = trs(p.xy(), o.localAngle(), {s.x, s.y});
  return o.parent() ? worldAffine(*o.parent()) * local : local;
}

/// World units to window pixels (y flips: up in the world, down on screen).
Affine pixelAffine(const Viewport& vp) {
  float s = Camera::scale(vp);
  return {s, 0, 0, -s, vp.x + vp.w * 0.5f, vp.y + vp.h * 0.5f};
}

inline std::uint8_t mul8(std::uint8_t x, std::uint8_t y) {
  return static_cast<std::uint8_t>((unsigned(x) * unsigned(y) + 127u) / 255u);
}

Color multiply(Color c, Color t) { return {mul8(c.r, t.r), mul8(c.g, t.g), mul8(c.b, t.b), mul8(c.a, t.a)}; }

/// Rounds half away from zero, as lround does, without the call (every point of every trail).
/// Exact for |v| < 2^23, where a float's fraction is exact; not a number gives 0.
int roundHalfAway(float v) {
  if (!(std::fabs(v) < 8388608.0f)) return std::isnan(v) ? 0 : static_cast<int>(std::lround(v));
  const float a = std::fabs(v);
  int r = static_cast<int>(a);
  if (a - static_cast<float>(r) >= 0.5f) ++r;
  return v < 0 ? -r : r;
}

Color scaleAlpha(Color c, float f) {
  f = clampf(f, 0, 1);
  return c.withAlpha(static_cast<std::uint8_t>(roundHalfAway(c.a * f)));
}

// --- tessellation -------------------------------------------------------------------------

/// Scratch lists reused by every draw of the thread (drawing is single-threaded per world).
struct Scratch {
  std::vector<Vec2> outline, inner, outer;
  std::vector<Vec2> ring;  // a dot's corners about its centre
  std::vector<Vec2> line;
  std::vector<float> halfWidth;
  std::vector<Color> colors;
};
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

/// Largest distance allowed between a curve and its chords, in pixels.
constexpr float kCurveTolerance = 0.2f;
constexpr int kMinSegments = 12;
constexpr int kMaxSegments = 256;
/// Above this many vertices the batch goes to the painter (bounds the scratch buffer).
constexpr std::size_t kFlushAt = 3 * 20000;

/// Segments for a full circle of this radius in pixels.
int circleSegments(float radiusPx) {
  if (!(radiusPx > 0)) return kMinSegments;
  float step = std::sqrt(8.0f * kCurveTolerance / radiusPx);
  int n = static_cast<int>(std::ceil(2 * kPi / step));
  return std::clamp(n, kMinSegments, kMaxSegments);
}

// Dots (particles: blood, sparks, puffs) are a few pixels across and move every frame, so they
// get the corners their size needs and no more: a polygon of the disc's area (its corners a
// little outside the circle, the middles of its sides a little inside), straying at most this
// far from the circle. A painter that places vertices on whole pixels moves them by up to half a
// pixel anyway, so it gets the coarser figure: six corners for a dot of six pixels.
constexpr float kDotTolerance = 0.15f, kWholePixelDotTolerance = 1.0f / 3.0f;  // pixels
constexpr int kMinDotSegments = 6;

/// Corners of a dot of this radius in pixels.
int dotSegments(float radiusPx, bool wholePixels) {
  const float tolerance = wholePixels ? kWholePixelDotTolerance : kDotTolerance;
  // The area-matched polygon strays two thirds as far as the inscribed one of the same count,
  // whose chords miss the circle by r (1 - cos(step / 2)), about r step^2 / 8.
  const float step = std::sqrt(8.0f * 1.5f * tolerance / radiusPx);
  const int n = static_cast<int>(std::ceil(2 * kPi / step));
  return std::clamp(n, kMinDotSegments, kMaxSegments);
}

/// The corners of a dot of radius 1 about the origin with n corners, of the disc's area.
void unitDot(std::vector<Vec2>& ring, int n) {
  const float step = 2 * kPi / float(n);
  const float reach = std::sqrt(kPi / (0.5f * float(n) * std::sin(step)));  // area-matched
  ring.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    ring[static_cast<std::size_t>(i)] = {reach * std::cos(step * float(i)), reach * std::sin(step * float(i))};
}

/// The n corners of the unit circle an ellipse is drawn with, from angle 0 on, kept once made:
/// the same values as computing them for every ellipse of every frame.
const std::vector<Vec2>& unitCircle(int n) {
  thread_local std::vector<std::vector<Vec2>> byCount(kMaxSegments + 1);
  std::vector<Vec2>& c = byCount[static_cast<std::size_t>(n)];
  if (c.empty())
    for (int i = 0; i < n; ++i) {
      float t = 2 * kPi * float(i) / float(n);
      c.push_back({std::cos(t), std::sin(t)});
    }
  return c;
}

void push(std::vector<Vertex>& out, Vec2 p, Color c) { out.push_back({p, c}); }

/// Two triangles, (p0, p1, p2) and (p0, p2, p3); one with two corners in the same place covers
/// no pixel and is left out (the thin end of a line, whose core has no width).
void quad(std::vector<Vertex>& out, Vec2 p0, Color c0, Vec2 p1, Color c1, Vec2 p2, Color c2, Vec2 p3,
          Color c3) {
  if (!(p0 == p1 || p1 == p2 || p0 == p2)) {
    push(out, p0, c0);
    push(out, p1, c1);
    push(out, p2, c2);
  }
  if (!(p0 == p2 || p2 == p3 || p0 == p3)) {
    push(out, p0, c0);
    push(out, p2, c2);
    push(out, p3, c3);
  }
}

inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

/// Triangulates a closed outline. A convex one goes as a zig-zag strip across it: every
/// triangle then spans one narrow band, which is what a rasteriser that scans each triangle's
/// bounding box (SDL's software one) needs to stay fast on big round shapes. Others are fanned
/// from their first point.
void fillPolygon(std::vector<Vertex>& out, const std::vector<Vec2>& q, Color color, bool convex) {
  const int n = static_cast<int>(q.size());
  if (!convex) {
    for (int i = 1; i + 1 < n; ++i) {
      push(out, q[0], color);
      push(out, q[i], color);
      push(out, q[i + 1], color);
    }
    return;
  }
  int l = 0, r = n - 1;
  for (bool fromLeft = true; r - l >= 2; fromLeft = !fromLeft) {
    if (fromLeft) {
      push(out, q[l], color);
      push(out, q[l + 1], color);
      push(out, q[r], color);
      ++l;
    } else {
      push(out, q[l], color);
      push(out, q[r - 1], color);
      push(out, q[r], color);
      --r;
    }
  }
}

/// True when the outline turns one way only (straight runs and repeated points allowed).
bool isConvex(const std::vector<Vec2>& q) {
  const int n = static_cast<int>(q.size());
  if (n < 3) return false;
  float sign = 0;
  for (int i = 0; i < n; ++i) {
    const Vec2 a = q[i], b = q[(i + 1) % n], c = q[(i + 2) % n];
    const float turn = cross(b - a, c - b);
    if (turn == 0) continue;
    if (sign == 0) sign = turn;
    else if ((turn > 0) != (sign > 0)) return false;
  }
  // One way all round, and once round: the angles turned add up to a single revolution. While
  // no edge has zero length and no corner turns straight back, that sum is a whole number of
  // revolutions, the times the edges' direction passes from the lower half-turn into the upper
  // one, counted here without a trigonometric call (art polygons, every frame).
  int passes = 0;
  bool plain = true;
  auto lower = [](Vec2 d) { return d.y < 0 || (d.y == 0 && d.x < 0); };
  for (int i = 0; i < n && plain; ++i) {
    const Vec2 d1 = q[(i + 1) % n] - q[i], d2 = q[(i + 2) % n] - q[(i + 1) % n];
    if (d1 == Vec2{} || (cross(d1, d2) == 0 && dot(d1, d2) < 0)) plain = false;
    if (lower(d1) && !lower(d2)) ++passes;
  }
  if (plain) return sign != 0 && passes == 1;
  float total = 0;
  for (int i = 0; i < n; ++i) {
    const Vec2 d1 = q[(i + 1) % n] - q[i], d2 = q[(i + 2) % n] - q[(i + 1) % n];
    if (d1 == Vec2{} || d2 == Vec2{}) continue;
    total += std::atan2(cross(d1, d2), dot(d1, d2));
  }
  return sign != 0 && std::fabs(std::fabs(total) - 2 * kPi) < 0.01f;
}

/// The offset of an outline's corner between two edges with outward normals n1 and n2 that
/// moves the first edge out by a and the second by b (pixels; negative: inward), its spike at
/// a sharp corner limited to four times the larger distance.
Vec2 cornerOffset(Vec2 n1, Vec2 n2, float a, float b) {
  const float det = cross(n1, n2), reach = std::max(std::fabs(a), std::fabs(b));
  Vec2 o;
  if (a == b || std::fabs(det) < 0.05f) {  // the same distance, or edges nearly in one line
    Vec2 m = (n1 + n2).normalized();
    if (m == Vec2{}) m = n1;
    const float d = std::fabs(a) >= std::fabs(b) ? a : b;
    o = m * (d / std::max(dot(m, n1), 0.25f));
  } else {
    o = Vec2{a * n2.y - b * n1.y, b * n1.x - a * n2.x} * (1.0f / det);
  }
  const float len = o.length();
  return len > 4 * reach ? o * (4 * reach / len) : o;
}

bool bareEdge(std::uint32_t bare, int edge) { return edge < 32 && ((bare >> edge) & 1u); }

/// Fills a closed outline given in pixels (convex, or else fan-able from its first point), with
/// a feathered edge unless `feather` is off, and none on the edges whose bits are set in `bare`
/// (bit i: from point i to point i + 1). Points that repeat are tolerated.
void fillOutline(std::vector<Vertex>& out, const std::vector<Vec2>& pts, Color color, bool feather,
                 bool convex, std::uint32_t bare = 0) {
  const int n = static_cast<int>(pts.size());
  if (n < 3 || color.a == 0) return;
  if (!feather) {
    fillPolygon(out, pts, color, convex);
    return;
  }
  float area2 = 0, perimeter = 0;
  for (int i = 0; i < n; ++i) {
    const Vec2 &p = pts[i], &q = pts[(i + 1) % n];
    area2 += cross(p, q);
    perimeter += (q - p).length();
  }
  if (!(std::fabs(area2) > 1e-6f) || !(perimeter > 0)) return;
  const float orient = area2 > 0 ? 1.0f : -1.0f;
  // Shapes thinner than about two pixels are not inset (they would vanish); their feather
  // alone gives them their faint coverage.
  const float inradius = std::fabs(area2) / perimeter;  // 2·area / perimeter
  const float inset = inradius > 1.0f ? 0.5f : 0.0f;
  const float outset = 1.0f - inset;

  auto& s = scratch();
  s.inner.resize(n);
  s.outer.resize(n);
  // Outward normal of the edge from p to q.
  auto edgeNormal = [&](Vec2 p, Vec2 q) {
    Vec2 d = (q - p).normalized();
    return Vec2{d.y, -d.x} * orient;
  };
  for (int i = 0; i < n; ++i) {
    // The previous and next distinct points, so repeated points get a sensible normal.
    int ip = (i + n - 1) % n, in = (i + 1) % n;
    for (int k = 0; k < n && (pts[ip] - pts[i]).length() < 1e-4f; ++k) ip = (ip + n - 1) % n;
    for (int k = 0; k < n && (pts[in] - pts[i]).length() < 1e-4f; ++k) in = (in + 1) % n;
    Vec2 n1 = edgeNormal(pts[ip], pts[i]), n2 = edgeNormal(pts[i], pts[in]);
    if (bare) {
      // The edge into the corner is the one from ip (the points after it repeat pts[i]), the
      // edge out of it the one into pts[in]. A bare edge stays where it is, inside and out.
      const bool bareIn = bareEdge(bare, ip), bareOut = bareEdge(bare, (in + n - 1) % n);
      s.inner[i] = pts[i] + cornerOffset(n1, n2, bareIn ? 0 : -inset, bareOut ? 0 : -inset);
      s.outer[i] = pts[i] + cornerOffset(n1, n2, bareIn ? 0 : outset, bareOut ? 0 : outset);
      continue;
    }
    Vec2 m = (n1 + n2).normalized();
    if (m == Vec2{}) m = n1;
    float cosHalf = dot(m, n1);
    float miter = 1.0f / std::max(cosHalf, 0.25f);  // sharp corners: limit the spike
    Vec2 o = m * miter;
    s.inner[i] = pts[i] - o * inset;
    s.outer[i] = pts[i] + o * outset;
  }
  fillPolygon(out, s.inner, color, convex);
  Color clear = color.withAlpha(0);
  for (int i = 0; i < n; ++i) {
    if (bareEdge(bare, i)) continue;
    int j = (i + 1) % n;
    quad(out, s.inner[i], color, s.inner[j], color, s.outer[j], clear, s.outer[i], clear);
  }
}

/// Strokes an open polyline given in pixels: per-point half widths (pixels) and colours, with
/// feathered sides unless `feather` is off. Lines thinner than a pixel are drawn one pixel wide
/// and fainter.
void strokeLine(std::vector<Vertex>& out, const std::vector<Vec2>& pts, const std::vector<float>& hw,
                const std::vector<Color>& colors, bool feather) {
  const float fw = feather ? 0.5f : 0.0f;  // half the feather's width
  const int n = static_cast<int>(pts.size());
  if (n < 2) return;
  auto segNormal = [&](int i) {  // left normal of segment i → i+1, or zero when it has no length
    Vec2 d = (pts[i + 1] - pts[i]).normalized();
    return Vec2{-d.y, d.x};
  };
  Vec2 prevL{}, prevR{}, prevLo{}, prevRo{};
  Color prevC{}, prevClear{};
  bool have = false;
  Vec2 lastNormal{};
  for (int i = 0; i < n; ++i) {
    Vec2 nIn = i > 0 ? segNormal(i - 1) : Vec2{};
    Vec2 nOut = i + 1 < n ? segNormal(i) : Vec2{};
    if (nIn == Vec2{}) nIn = nOut;
    if (nOut == Vec2{}) nOut = nIn;
    if (nIn == Vec2{}) nIn = nOut = lastNormal;
    if (nIn == Vec2{}) continue;  // nothing has length yet
    lastNormal = nOut;
    Vec2 m = (nIn + nOut).normalized();
    if (m == Vec2{}) m = nOut;
    float miter = 1.0f / std::max(dot(m, nIn), 0.25f);
    float h = std::max(hw[i], 0.0f);
    Color c = colors[i];
    if (h < 0.5f) {
      c = scaleAlpha(c, h * 2.0f);
      h = 0.5f;
    }
    Vec2 core = m * ((h - fw) * miter), edge = m * ((h + fw) * miter);
    Vec2 L = pts[i] + core, R = pts[i] - core, Lo = pts[i] + edge, Ro = pts[i] - edge;
    Color clear = c.withAlpha(0);
    if (have) {
      quad(out, prevL, prevC, L, c, R, c, prevR, prevC);
      if (feather) {
        quad(out, prevLo, prevClear, Lo, clear, L, c, prevL, prevC);
        quad(out, prevR, prevC, R, c, Ro, clear, prevRo, prevClear);
      }
    }
    prevL = L, prevR = R, prevLo = Lo, prevRo = Ro, prevC = c, prevClear = clear;
    have = true;
  }
}

/// Drops the points of a ribbon (a trail) that the points either side already describe: ones
/// that lie on the chord between their neighbours, with the width and colour it would give them
/// there (a straight flight at an even pace). The ribbon keeps its outline and shading to a
/// fraction of a pixel and a level of colour, with far fewer triangles, which is what the
/// software renderer pays for. A point thinner than a pixel (faded by its width) is kept.
void simplifyRibbon(std::vector<Vec2>& pts, std::vector<float>& hw, std::vector<Color>& colors) {
  constexpr float kPlace = 0.2f, kWidth = 0.2f;  // pixels
  constexpr int kLevel = 1;                      // of colour and alpha
  const std::size_t n = pts.size();
  if (n < 3) return;
  auto near = [](int a, int b) { return std::abs(a - b) <= kLevel; };
  // Whether every point strictly between a and b is what the chord from a to b gives there.
  auto covered = [&](std::size_t a, std::size_t b) {
    const Vec2 d = pts[b] - pts[a];
    const float len2 = dot(d, d);
    if (!(len2 > 1e-6f)) return false;
    for (std::size_t k = a + 1; k < b; ++k) {
      if (hw[k] < 0.5f) return false;
      const Vec2 r = pts[k] - pts[a];
      const float t = dot(r, d) / len2;
      if (!(t > 0 && t < 1)) return false;
      const Vec2 off = r - d * t;
      if (dot(off, off) > kPlace * kPlace) return false;
      if (std::fabs(hw[a] + (hw[b] - hw[a]) * t - hw[k]) > kWidth) return false;
      const Color ca = colors[a], cb = colors[b], ck = colors[k];
      auto lerp = [t](int x, int y) { return roundHalfAway(float(x) + float(y - x) * t); };
      if (!near(lerp(ca.r, cb.r), ck.r) || !near(lerp(ca.g, cb.g), ck.g) || !near(lerp(ca.b, cb.b), ck.b) ||
          !near(lerp(ca.a, cb.a), ck.a))
        return false;
    }
    return true;
  };
  std::size_t kept = 1, anchor = 0;  // pts[0..kept) are the result; the last kept is `anchor`
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (covered(anchor, i + 1)) continue;  // i lies on the chord from the anchor onward: dropped
    pts[kept] = pts[i], hw[kept] = hw[i], colors[kept] = colors[i];
    anchor = i;
    ++kept;
  }
  pts[kept] = pts[n - 1], hw[kept] = hw[n - 1], colors[kept] = colors[n - 1];
  ++kept;
  pts.resize(kept), hw.resize(kept), colors.resize(kept);
}

/// Appends a shape placed by `m` (shape-local to pixels).
void emitShape(std::vector<Vertex>& out, const Shape& s, const Affine& objectToPixels, Color tint,
               bool feather) {
  Color color = multiply(s.color, tint);
  if (color.a == 0) return;
  Affine m = objectToPixels * trs(s.center, s.angle, {1, 1});
  if (!m.finite()) return;  // an object sent to infinity (or NaN) by a bad value draws nothing
  auto& sc = scratch();
  auto& o = sc.outline;
  o.clear();
  const float hx = s.size.x * 0.5f, hy = s.size.y * 0.5f;
  switch (s.kind) {
    case Shape::Kind::Rect:
      o.push_back(m.apply({-hx, -hy}));
      o.push_back(m.apply({hx, -hy}));
      o.push_back(m.apply({hx, hy}));
      o.push_back(m.apply({-hx, hy}));
      fillOutline(out, o, color, feather, true, s.bareEdges);
      break;
    case Shape::Kind::Ellipse: {
      float r = std::max(std::fabs(hx) * m.scaleX(), std::fabs(hy) * m.scaleY());
      const std::vector<Vec2>& unit = unitCircle(circleSegments(r));
      for (Vec2 u : unit) o.push_back(m.apply({hx * u.x, hy * u.y}));
      fillOutline(out, o, color, feather, true);
      break;
    }
    case Shape::Kind::Capsule: {
      // Two half circles on the long axis joined by straight sides.
      bool wide = std::fabs(hx) >= std::fabs(hy);
      float r = wide ? std::fabs(hy) : std::fabs(hx);
      float half = (wide ? std::fabs(hx) : std::fabs(hy)) - r;
      float rPx = r * (wide ? m.scaleY() : m.scaleX());
      int n = std::max(circleSegments(rPx) / 2, 6);
      Vec2 axis = wide ? Vec2{1, 0} : Vec2{0, 1};
      float base = wide ? -kPi / 2 : 0;  // first cap: the +axis end
      for (int cap = 0; cap < 2; ++cap) {
        Vec2 c = axis * (cap == 0 ? half : -half);
        float from = base + cap * kPi;
        for (int i = 0; i <= n; ++i) {
          float t = from + kPi * float(i) / float(n);
          o.push_back(m.apply(c + Vec2{r * std::cos(t), r * std::sin(t)}));
        }
      }
      fillOutline(out, o, color, feather, true);
      break;
    }
    case Shape::Kind::Polygon:
      for (Vec2 p : s.points) o.push_back(m.apply(p));
      // Convex ones (panels with rounded corners, most art) go as strips, not fans.
      fillOutline(out, o, color, feather, isConvex(o), s.bareEdges);
      break;
    case Shape::Kind::Line: {
      float hw = 0.5f * s.width * std::sqrt(std::fabs(m.det()));
      sc.line.clear();
      sc.halfWidth.clear();
      sc.colors.clear();
      for (Vec2 p : s.points) {
        sc.line.push_back(m.apply(p));
        sc.halfWidth.push_back(hw);
        sc.colors.push_back(color);
      }
      strokeLine(out, sc.line, sc.halfWidth, sc.colors, feather);
      break;
    }
  }
}

/// The map from an object's local space to the context's pixels.
Affine objectToPixels(const Drawable::Context& ctx, const Object& o) {
  return pixelAffine(ctx.viewport) * worldAffine(o);
}

/// Leaves out of a list of triangles those lying wholly left of x0 or right of x1 (with a pixel
/// to spare), which a painter cut to those columns would not draw a pixel of.
void keepTrianglesReaching(std::vector<Vertex>& v, float x0, float x1) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i + 3 <= v.size(); i += 3) {
    const float a = v[i].pos.x, b = v[i + 1].pos.x, c = v[i + 2].pos.x;
    if (std::max(a, std::max(b, c)) < x0 - 1 || std::min(a, std::min(b, c)) > x1 + 1) continue;
    if (kept != i) std::copy(v.begin() + static_cast<std::ptrdiff_t>(i), v.begin() + static_cast<std::ptrdiff_t>(i + 3),
                             v.begin() + static_cast<std::ptrdiff_t>(kept));
    kept += 3;
  }
  v.resize(kept);
}

void maybeFlush(Drawable::Context& ctx) {
  if (ctx.scratch.size() >= kFlushAt) ctx.flush();
}

/// Small generator of the particle effects: splitmix64. Seeded per effect, never shared with
/// the game's generator.
struct EffectRandom {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  float unit() { return float(next() >> 40) / float(1ull << 24); }  // [0, 1)
  float range(float lo, float hi) { return lo + (hi - lo) * unit(); }
};

}  // namespace

// --- the context --------------------------------------------------------------------------

void Drawable::Context::addShape(const Shape& s, const Object& at, Color tint) {
  emitShape(scratch, s, objectToPixels(*this, at), tint, painter.subpixel());
  maybeFlush(*this);
}

Vec2 Drawable::Context::localToScreen(const Object& at, Vec2 local) const {
  return objectToPixels(*this, at).apply(local);
}

void Drawable::Context::flush() {
  if (scratch.empty()) return;
  painter.triangles(scratch.data(), static_cast<int>(scratch.size()));
  scratch.clear();
}

float EstimatedTextMetrics::width(std::string_view utf8, float height) {
  std::size_t points = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++points;  // not a continuation byte
  return 0.6f * height * static_cast<float>(points);
}

// --- drawables ----------------------------------------------------------------------------

namespace {

/// The pose a sprite shows now, or nullptr for none.
const std::vector<Shape>* currentPose(const Sprite& sprite) {
  if (sprite.poses.empty()) return nullptr;
  int pose = 0;  // no parameter named, or no controller: the parameter's default
  if (!sprite.poseParameter.empty()) {
    for (const Object* o = &sprite.object(); o; o = o->parent()) {
      if (const Animator* a = o->get<Animator>()) {
        pose = a->getInteger(sprite.poseParameter);
        break;
      }
    }
  }
  if (pose < 0 || pose >= static_cast<int>(sprite.poses.size())) return nullptr;
  return &sprite.poses[static_cast<std::size_t>(pose)];
}

/// A 64-bit digest of the values that make a picture, eight bytes a step: the still layer's key
/// is taken over every still sprite's shapes in every frame.
struct Digest {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void mix(std::uint64_t w) {
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (; n >= 8; b += 8, n -= 8) {
      std::uint64_t w;
      std::memcpy(&w, b, 8);
      mix(w);
    }
    if (n > 0) {
      std::uint64_t w = 0;
      std::memcpy(&w, b, n);
      mix(w ^ (std::uint64_t(n) << 56));
    }
  }
  void add(float f) { bytes(&f, sizeof f); }
  void add(std::uint64_t v) { bytes(&v, sizeof v); }
  void add(Vec2 v) { add(v.x), add(v.y); }
  void add(Color c) { bytes(&c, sizeof c); }
  void add(const Shape& s) {
    add(static_cast<std::uint64_t>(s.kind));
    add(s.center), add(s.size), add(s.angle), add(s.color), add(s.width);
    add(static_cast<std::uint64_t>(s.bareEdges));
    add(static_cast<std::uint64_t>(s.points.size()));
    if (!s.points.empty()) bytes(s.points.data(), s.points.size() * sizeof(Vec2));
  }
};

}  // namespace

std::uint64_t Sprite::digest() const {
  Digest d;
  d.add(tint);
  d.add(static_cast<std::uint64_t>(shapes.size() + (sharedShapes ? sharedShapes->size() : 0)));
  if (sharedShapes)
    for (const Shape& s : *sharedShapes) d.add(s);
  for (const Shape& s : shapes) d.add(s);
  if (const std::vector<Shape>* pose = currentPose(*this)) {
    d.add(static_cast<std::uint64_t>(pose->size()));
    for (const Shape& s : *pose) d.add(s);
  }
  return d.h;
}

void Sprite::draw(Context& ctx) {
  if (tint.a == 0) return;
  Affine m = objectToPixels(ctx, object());
  const bool feather = ctx.painter.subpixel();
  if (sharedShapes)
    for (const Shape& s : *sharedShapes) emitShape(ctx.scratch, s, m, tint, feather);
  for (const Shape& s : shapes) emitShape(ctx.scratch, s, m, tint, feather);
  if (const std::vector<Shape>* pose = currentPose(*this))
    for (const Shape& s : *pose) emitShape(ctx.scratch, s, m, tint, feather);
  maybeFlush(ctx);
}

void LineRenderer::draw(Context& ctx) {
  if (points.size() < 2 || color.a == 0) return;
  auto& sc = scratch();
  sc.line.clear();
  sc.halfWidth.clear();
  sc.colors.clear();
  float hw = 0.5f * width * ctx.pixelsPerUnit();
  for (const Vec3& p : points) {
    if (!std::isfinite(p.x + p.y)) continue;
    sc.line.push_back(ctx.toScreen(p.xy()));
    sc.halfWidth.push_back(hw);
    sc.colors.push_back(color);
  }
  strokeLine(ctx.scratch, sc.line, sc.halfWidth, sc.colors, ctx.painter.subpixel());
  maybeFlush(ctx);
}

Trail::~Trail() { leave(); }

void Trail::start() { join(); }

void Trail::onRemove() { leave(); }

void Trail::onEnabledChanged() {
  if (!enabled())
    leave();
  else if (started())
    join();
}

void Trail::join() {
  if (listed_ != kNotListed) return;
  auto& list = world().trails_;
  listed_ = list.size();
  list.push_back(this);
}

void Trail::leave() {
  if (listed_ == kNotListed) return;
  auto& list = world().trails_;
  Trail* last = list.back();
  list[listed_] = last;
  last->listed_ = listed_;
  list.pop_back();
  listed_ = kNotListed;
}

namespace {
// The smallest squared length whose square root (correctly rounded, as sqrtf is) reaches 1e-4f:
// `d.x * d.x + d.y * d.y < kStillSquared` is `d.length() < 1e-4f`, without the square root.
constexpr float kStillSquared = 0x1.5798ecp-27f;
}  // namespace

inline void Trail::follow(Vec2 at, double now) {
  if (kept_ > 0) {
    Point& last = points_[(head_ + kMax - 1) & (kMax - 1)];
    // Standing still: the newest point, while it lives, is kept fresh instead of adding one.
    const Vec2 d = last.at - at;
    if (d.x * d.x + d.y * d.y < kStillSquared && now - last.time < lifetime) {
      last.time = now;
      return;
    }
  }
  points_[head_] = {at, now};
  head_ = (head_ + 1) & (kMax - 1);
  if (kept_ < kMax) ++kept_;
}

void World::followTrails() {
  const double now = time_.now();
  for (Trail* t : trails_) {
    const Object& o = t->object();
    if (o.stepping_) t->follow(o.position().xy(), now);  // live and not being removed
  }
}

int Trail::live() const {
  if (kept_ == 0) return 0;
  // As of the last follow, oldest first: the first point younger than the lifetime and every
  // point after it (the newest is always younger, for a positive lifetime).
  const double at = points_[(head_ + kMax - 1) & (kMax - 1)].time;
  int n = kept_;
  while (n > 0 && !(at - points_[(head_ - n + kMax) & (kMax - 1)].time < lifetime)) --n;
  return n;
}

void Trail::draw(Context& ctx) {
  if (color.a == 0 || !(lifetime > 0)) return;
  const int count = live();
  if (count < 2) return;
  const double now = world().time().now();
  auto& sc = scratch();
  sc.line.clear();
  sc.halfWidth.clear();
  sc.colors.clear();
  const float ppu = ctx.pixelsPerUnit();
  const float scale = std::fabs(object().lossyScale().y);
  for (int k = count; k > 0; --k) {  // oldest to newest
    const Point& p = points_[(head_ - k + kMax) & (kMax - 1)];
    float life = 1.0f - static_cast<float>((now - p.time) / lifetime);
    if (life <= 0 || !std::isfinite(p.at.x + p.at.y)) continue;
    life = std::min(life, 1.0f);
    sc.line.push_back(ctx.toScreen(p.at));
    sc.halfWidth.push_back(0.5f * width * scale * ppu * life);
    sc.colors.push_back(scaleAlpha(color, life));
  }
  simplifyRibbon(sc.line, sc.halfWidth, sc.colors);
  strokeLine(ctx.scratch, sc.line, sc.halfWidth, sc.colors, ctx.painter.subpixel());
  maybeFlush(ctx);
}

std::vector<std::vector<Particles::P>>& Particles::spareBuffers() {
  thread_local std::vector<std::vector<P>> spare;
  return spare;
}

Particles::~Particles() {
  if (ps_.capacity() == 0) return;
  ps_.clear();
  spareBuffers().push_back(std::move(ps_));
}

void Particles::start() {
  // The burst flies from where the object is now, in the object's world scale, so the same
  // effect works in the world and inside a canvas (where units are reference pixels).
  EffectRandom rng{object().id() * 0x2545F4914F6CDD1Dull + 0x1234567ull};
  Affine m = worldAffine(object());
  Vec2 origin = m.apply({0, 0});
  Vec2 facing = Vec2{m.a, m.b}.normalized();
  if (facing == Vec2{}) facing = {1, 0};
  float scale = std::sqrt(std::fabs(m.det()));
  float base = std::atan2(facing.y, facing.x) * kRadToDeg;
  ps_.clear();
  if (ps_.capacity() == 0 && !spareBuffers().empty()) {
    ps_ = std::move(spareBuffers().back());
    spareBuffers().pop_back();
  }
  ps_.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    float dir = base + rng.range(-0.5f, 0.5f) * spreadDegrees;
    float speed = rng.range(speedMin, speedMax) * scale;
    ps_.push_back({origin, rotate({speed, 0}, dir)});
  }
  age_ = 0;
}

void Particles::update() {
  if (!alive()) return;
  float dt = world().time().dt();
  float g = gravity * std::sqrt(std::fabs(worldAffine(object()).det()));
  for (P& p : ps_) {
    p.v.y += g * dt;
    p.at = p.at + p.v * dt;
  }
  age_ += dt;
}

void Particles::draw(Context& ctx) {
  if (!alive() || ps_.empty() || !(lifetime > 0)) return;
  float t = clampf(age_ / lifetime, 0, 1);
  Color c = scaleAlpha(color, 1.0f - t);
  if (c.a == 0) return;
  float scale = std::sqrt(std::fabs(worldAffine(object()).det()));
  float d = size * scale * (1.0f - 0.4f * t);
  const float r = std::fabs(0.5f * d * ctx.pixelsPerUnit());
  if (!(r > 0) || !std::isfinite(r)) return;
  // Every dot of the burst has the same size: one figure, moved to each dot. They all go into
  // the frame's one batch of triangles with everything drawn around them.
  const bool feather = ctx.painter.subpixel();
  auto& sc = scratch();
  unitDot(sc.ring, dotSegments(r, !feather));
  auto& o = sc.outline;
  for (const P& p : ps_) {
    const Vec2 at = ctx.toScreen(p.at);
    if (!std::isfinite(at.x + at.y)) continue;
    o.resize(sc.ring.size());
    for (std::size_t i = 0; i < o.size(); ++i) o[i] = at + sc.ring[i] * r;
    fillOutline(ctx.scratch, o, c, feather, true);
    maybeFlush(ctx);
  }
}

// --- UI -----------------------------------------------------------------------------------

void Canvas::onCreate() {
  // Children are placed in reference pixels, centred on the view.
  float s = referenceHeight > 0 ? Camera::kViewHeight / referenceHeight : 1.0f;
  Object& o = object();
  o.setLocalScale({s, s, 1});
  Vec3 p = o.localPosition();
  o.setLocalPosition({0, 0, p.z});
}

void Canvas::setReferenceResolution(float width, float height) {
  referenceWidth = width;
  referenceHeight = height;
  onCreate();
}

void Image::draw(Context& ctx) {
  if (color.a == 0) return;
  Affine m = objectToPixels(ctx, object());
  if (shapes.empty()) {
    auto& o = scratch().outline;
    o.clear();
    float hx = size.x * 0.5f, hy = size.y * 0.5f;
    o.push_back(m.apply({-hx, -hy}));
    o.push_back(m.apply({hx, -hy}));
    o.push_back(m.apply({hx, hy}));
    o.push_back(m.apply({-hx, hy}));
    fillOutline(ctx.scratch, o, color, ctx.painter.subpixel(), true);
  } else {
    for (const Shape& s : shapes) emitShape(ctx.scratch, s, m, color, ctx.painter.subpixel());
  }
  maybeFlush(ctx);
}

Color Image::fillColor() const { return multiply(shapes.empty() ? kWhite : shapes.front().color, color); }

void Label::draw(Context& ctx) {
  if (text.empty() || color.a == 0) return;
  float px = fontSize * std::fabs(object().lossyScale().y) * ctx.pixelsPerUnit();
  if (!(px >= 1.0f)) return;
  ctx.flush();  // text goes on top of everything batched before it
  ctx.painter.text(text, ctx.toScreen(object().position().xy()), px, color, align);
}

// --- the world's draw ---------------------------------------------------------------------

namespace {

struct DrawLists {
  struct Item {
    int order;
    std::uint32_t seq;
    Drawable* drawable;
  };
  struct CanvasItem {
    int sortingOrder;
    std::uint32_t seq;
    Object* object;
  };
  std::vector<Item> world;
  std::vector<CanvasItem> canvases;
  std::vector<Drawable*> ui;  // the canvases' drawables in drawing order
  std::vector<Vertex> vertices;
  std::uint64_t lastStillKey = 0;
};

DrawLists& drawLists() {
  thread_local DrawLists lists;
  return lists;
}

/// The object's own or nearest ancestor's canvas, or nullptr.
const Canvas* canvasOf(const Object& o) {
  for (const Object* p = &o; p; p = p->parent())
    for (const auto& c : p->components())
      if (const Canvas* canvas = c->asCanvas()) return canvas;
  return nullptr;
}

/// A canvas's subtree in hierarchy order: an object's drawables, then its children in order.
void collectTree(Object& o, std::vector<Drawable*>& out) {
  if (!o.live()) return;
  for (const auto& c : o.components())
    if (auto* d = c->asDrawable(); d && d->enabled()) out.push_back(d);
  for (Object* child : o.children()) collectTree(*child, out);
}

/// What a canvas drawable adds to the key of a kept layer, or false for one that may change
/// without telling (anything but a plain image, a label or a still sprite), which ends the run.
/// An image's key is its shapes, colour, size and place; a label's its text, size, colour,
/// alignment and place: a shop button greyed out, a label's new text or a panel moved draws the
/// layer again.
bool addUiKey(const Drawable& d, Drawable::Context& ctx, Digest& key) {
  const Affine m = objectToPixels(ctx, d.object());
  auto place = [&] { key.add(m.a), key.add(m.b), key.add(m.c), key.add(m.d), key.add(m.tx), key.add(m.ty); };
  if (typeid(d) == typeid(Image)) {
    const auto& image = static_cast<const Image&>(d);
    place();
    key.add(std::uint64_t{1}), key.add(image.color), key.add(image.size);
    key.add(static_cast<std::uint64_t>(image.shapes.size()));
    for (const Shape& s : image.shapes) key.add(s);
    return true;
  }
  if (typeid(d) == typeid(Label)) {
    const auto& label = static_cast<const Label&>(d);
    place();
    key.add(std::uint64_t{2}), key.add(label.color), key.add(label.fontSize);
    key.add(static_cast<std::uint64_t>(label.align));
    key.add(static_cast<std::uint64_t>(label.text.size()));
    key.bytes(label.text.data(), label.text.size());
    return true;
  }
  if (typeid(d) == typeid(Sprite) && static_cast<const Sprite&>(d).still) {
    place();
    key.add(std::uint64_t{3}), key.add(static_cast<const Sprite&>(d).digest());
    return true;
  }
  return false;
}

/// How much of the bottom of a frame a kept layer covers.
struct StillRun {
  std::size_t world = 0;  // items of the world's list
  std::size_t ui = 0;     // items of the canvases' list (only when the whole world is still)
  std::uint64_t key = 0;  // the kept layer's, when there is a run
};

/// Draws the still bottom of a frame through the painter's cached layer when it has one
/// (copied, or drawn into a new one), and returns what it covered: the run of still sprites at
/// the bottom of the world's order and, when nothing in the world moves (menus, the map), the
/// canvases' images and labels up to the first drawable of another kind. The key covers
/// everything that makes the picture: each drawable, where it is, what it shows, and the
/// frame's size, so any change draws it again. A new picture is made only for a key that was
/// also the last frame's, so a bottom that changes every frame (a page sliding in) is drawn
/// directly rather than into a picture used once.
StillRun drawStillBottom(const std::vector<DrawLists::Item>& items, const std::vector<Drawable*>& ui,
                         std::uint64_t& lastKey, Drawable::Context& ctx, int width, int height) {
  StillRun run;
  Digest key;
  key.add(static_cast<std::uint64_t>(width)), key.add(static_cast<std::uint64_t>(height));
  for (; run.world < items.size(); ++run.world) {
    const auto* sprite = dynamic_cast<const Sprite*>(items[run.world].drawable);
    if (!sprite || !sprite->still) break;
    const Affine m = objectToPixels(ctx, sprite->object());
    key.add(m.a), key.add(m.b), key.add(m.c), key.add(m.d), key.add(m.tx), key.add(m.ty);
    key.add(sprite->digest());
  }
  if (run.world == items.size())
    while (run.ui < ui.size() && addUiKey(*ui[run.ui], ctx, key)) ++run.ui;
  if (run.world + run.ui == 0) {
    lastKey = 0;
    return run;
  }
  key.add(static_cast<std::uint64_t>(run.world)), key.add(static_cast<std::uint64_t>(run.ui));
  run.key = key.h;
  const std::uint64_t previous = lastKey;
  lastKey = key.h;
  if (ctx.painter.drawCachedLayer(key.h)) return run;
  const bool layer = key.h == previous && ctx.painter.beginLayer(key.h);
  for (std::size_t i = 0; i < run.world; ++i) items[i].drawable->draw(ctx);
  for (std::size_t i = 0; i < run.ui; ++i) ui[i]->draw(ctx);
  if (layer) {
    ctx.flush();
    ctx.painter.endLayer();
  }
  return run;
}

}  // namespace

void World::draw(Painter& painter, int width, int height) {
  DrawLists& lists = drawLists();
  lists.world.clear();
  lists.canvases.clear();
  lists.ui.clear();
  lists.vertices.clear();
  painter.clear({0, 0, 0, 255});  // the letterbox bars
  Drawable::Context ctx{painter, Camera::fit(width, height, safeInsets_), lists.vertices};

  std::uint32_t seq = 0;
  for (Object* o : order_) {
    if (!o->live()) continue;
    if (const Canvas* canvas = canvasOf(*o)) {
      // A canvas root (not nested in another canvas) draws its whole tree later.
      if (&canvas->object() == o && !(o->parent() && canvasOf(*o->parent())))
        lists.canvases.push_back({canvas->sortingOrder, seq++, o});
      continue;
    }
    for (const auto& c : o->components())
      if (auto* d = c->asDrawable(); d && d->enabled())
        lists.world.push_back({d->order, seq++, d});
  }
  // Sorting on (order, creation) is total, so std::sort is stable enough and allocates nothing.
  std::sort(lists.world.begin(), lists.world.end(), [](const DrawLists::Item& a, const DrawLists::Item& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  std::sort(lists.canvases.begin(), lists.canvases.end(),
            [](const DrawLists::CanvasItem& a, const DrawLists::CanvasItem& b) {
              return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.seq < b.seq;
            });
  for (const auto& item : lists.canvases) {
    const Canvas* canvas = item.object->get<Canvas>();
    if (canvas && canvas->enabled()) collectTree(*item.object, lists.ui);
  }
  const StillRun still = drawStillBottom(lists.world, lists.ui, lists.lastStillKey, ctx, width, height);
  for (std::size_t i = still.world; i < lists.world.size(); ++i) lists.world[i].drawable->draw(ctx);
  for (std::size_t i = still.ui; i < lists.ui.size(); ++i) lists.ui[i]->draw(ctx);
  // Art may reach past the view; the bars cover whatever did, so every window shows the same
  // game. On a window wider than the view the sides show the backdrop instead of black (the
  // backdrop alone, drawn again into each side), where the painter can cut its drawing there.
  const Viewport& vp = ctx.viewport;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  auto bar = [&](float x0, float y0, float x1, float y1) {
    if (x1 <= x0 || y1 <= y0) return;
    const Color black{0, 0, 0, 255};
    quad(ctx.scratch, {x0, y0}, black, {x1, y0}, black, {x1, y1}, black, {x0, y1}, black);
  };
  const int left = static_cast<int>(std::floor(vp.x));
  const int right = static_cast<int>(std::ceil(vp.x + vp.w));
  bool sides = left > 0 && right < width && !lists.world.empty() && lists.world.front().order < kBackdropOrderBelow;
  if (sides) ctx.flush();  // what is queued is drawn before the cut
  // When the kept layer holds the backdrop's bottom and nothing else (no canvas in it), its sides
  // hold what drawing that bottom again into them gives: the frame's black clear, then the same
  // drawing calls. A painter that copies its layer within the cut then stands in for those
  // triangles, twice a frame, and the rest of the backdrop is drawn over the copy as before.
  const bool keptIsBackdrop = still.key != 0 && still.ui == 0 && still.world > 0 &&
                              lists.world[still.world - 1].order < kBackdropOrderBelow;
  for (int side = 0; sides && side < 2; ++side) {
    if (!(side == 0 ? painter.clip(true, 0, 0, left, height) : painter.clip(true, right, 0, width - right, height))) {
      sides = false;
      break;
    }
    std::size_t from = 0;  // the first of the backdrop's drawables still to draw
    if (keptIsBackdrop && painter.drawCachedLayer(still.key)) {
      from = still.world;
    } else {
      // Black first: a backdrop that ends short of the window's edge leaves a bar.
      if (side == 0) bar(0, 0, static_cast<float>(left), h);
      else bar(static_cast<float>(right), 0, w, h);
    }
    for (std::size_t i = from; i < lists.world.size(); ++i) {
      if (lists.world[i].order >= kBackdropOrderBelow) break;  // sorted: the backdrop comes first
      lists.world[i].drawable->draw(ctx);
    }
    // The backdrop is drawn whole for a strip at one side: what lies wholly beyond the strip
    // gives it no pixel, and goes no further. (Not to a painter on whole pixels: SDL's software
    // renderer draws a pair of triangles that make a rectangle as one, so leaving some out
    // would pair the rest differently, and their edges would move.)
    if (painter.subpixel())
      keepTrianglesReaching(ctx.scratch, side == 0 ? 0.0f : static_cast<float>(right),
                            side == 0 ? static_cast<float>(left) : w);
    // The shades over the whole screen darken the sides as they darken the view, in their order.
    const float x0 = side == 0 ? 0.0f : static_cast<float>(right), x1 = side == 0 ? static_cast<float>(left) : w;
    for (Drawable* d : lists.ui) {
      const auto* shade = dynamic_cast<const Image*>(d);
      if (!shade || !shade->fillsScreen) continue;
      const Color c = shade->fillColor();
      if (c.a != 0) quad(ctx.scratch, {x0, 0}, c, {x1, 0}, c, {x1, h}, c, {x0, h}, c);
    }
    ctx.flush();
  }
  if (sides) painter.clip(false, 0, 0, 0, 0);
  if (!sides) {
    bar(0, 0, vp.x, h);
    bar(vp.x + vp.w, 0, w, h);
  }
  bar(vp.x, 0, vp.x + vp.w, vp.y);
  bar(vp.x, vp.y + vp.h, vp.x + vp.w, h);
  ctx.flush();
}

}  // namespace engine
