#include "platform/soft_raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::raster {
namespace {

using i64 = std::int64_t;
using u32 = std::uint32_t;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

/// SDL_IntersectRect: false when there is nothing left (an empty rectangle draws nothing).
bool intersect(const Rect& a, const Rect& b, Rect& out) {
  if (a.w <= 0 || a.h <= 0 || b.w <= 0 || b.h <= 0) return false;
  const i64 x0 = std::max<i64>(a.x, b.x), x1 = std::min<i64>(i64(a.x) + a.w, i64(b.x) + b.w);
  const i64 y0 = std::max<i64>(a.y, b.y), y1 = std::min<i64>(i64(a.y) + a.h, i64(b.y) + b.h);
  if (x1 <= x0 || y1 <= y0) return false;
  out = {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
  return true;
}

/// A corner in SDL's triangle fixed point: whole pixels times two.
struct Point {
  int x = 0, y = 0;
};

Rect band(const Target& t) {
  const int top = std::max(t.top, 0), bottom = std::min(t.bottom, t.height);
  return {0, top, t.width, bottom - top};
}

/// A 32-bit int as SDL's C code computes it: two's complement, wrapping on overflow.
std::int32_t wrap(i64 v) { return static_cast<std::int32_t>(static_cast<u32>(v)); }

/// The cross product AB x AC, exact (corners are within ±2^22, so it fits).
i64 cross(Point a, Point b, i64 cx, i64 cy) { return i64(b.x - a.x) * (cy - a.y) - i64(b.y - a.y) * (cx - a.x); }

/// SDL's top-left rule: pixels on a top or left edge belong to the triangle, others not.
bool isTopLeft(Point a, Point b, bool clockwise) {
  if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
  return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

/// SDL_MapRGBA into the target's format.
u32 mapped(bool alpha, u32 r, u32 g, u32 b, u32 a) { return (alpha ? a << 24 : 0u) | r << 16 | g << 8 | b; }

/// The per-pixel alpha blitter (ARGB8888 source over a destination with the same red, green and
/// blue places), as its MMX form computes it: every byte, alpha included, becomes
/// (source * alpha >> 8) + (destination * (255 - alpha) >> 8), the source's alpha byte taken
/// with 255 in place of alpha. No byte's sum passes 255, so two bytes share a multiply.
u32 sourceTerm(u32 s) {
  const u32 a = s >> 24;
  return ((((s & 0xFF00FFu) * a) >> 8) & 0xFF00FFu) + ((((s >> 8) & 0xFFu) * a) & 0xFF00u) + (((a * 255u) >> 8) << 24);
}
u32 blendOver(u32 sourceTerm, u32 inverse, u32 d) {
  return sourceTerm + ((((d & 0xFF00FFu) * inverse) >> 8) & 0xFF00FFu) + ((((d >> 8) & 0xFF00FFu) * inverse) & 0xFF00FF00u);
}

/// Puts one pixel of a triangle: unblended, the colour mapped into the target; blended, the
/// colour as the temporary ARGB8888 picture holds it, then put over the pixel by the blitter
/// (which skips transparent pixels and copies opaque ones).
struct Put {
  bool alpha, blend;
  void operator()(u32* p, u32 r, u32 g, u32 b, u32 a) const {
    if (!blend) {
      *p = mapped(alpha, r, g, b, a);
      return;
    }
    if (a == 0) return;
    const u32 s = a << 24 | r << 16 | g << 8 | b;
    *p = a == 255 ? s : blendOver(sourceTerm(s), 255 - a, *p);
  }
};

/// One colour over a run of pixels.
void putRun(u32* p, int n, engine::Color c, bool alpha, bool blend) {
  if (!blend) {
    std::fill(p, p + n, mapped(alpha, c.r, c.g, c.b, c.a));
    return;
  }
  if (c.a == 0) return;
  const u32 s = u32(c.a) << 24 | u32(c.r) << 16 | u32(c.g) << 8 | c.b;
  if (c.a == 255) {
    std::fill(p, p + n, s);
    return;
  }
  const u32 term = sourceTerm(s), inverse = 255u - c.a;
  int i = 0;
#if defined(__SSE2__)
  // Four pixels at a time, each byte through 16 bits as the blitter's MMX form takes it.
  const __m128i zero = _mm_setzero_si128(), times = _mm_set1_epi16(short(inverse));
  const __m128i plus = _mm_set1_epi32(int(term));
  for (; i + 4 <= n; i += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), times), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), times), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_add_epi32(_mm_packus_epi16(lo, hi), plus));
  }
#endif
  for (; i < n; ++i) p[i] = blendOver(term, inverse, p[i]);
}

/// n / d for 0 <= n < 2^53 and d > 0, rounded down, through a multiply and one correction.
struct Divide {
  i64 d;
  double inverse;
  explicit Divide(i64 divisor) : d(divisor), inverse(1.0 / double(divisor)) {}
  i64 operator()(i64 n) const {
    i64 q = static_cast<i64>(double(n) * inverse);
    const i64 rest = n - q * d;
    if (rest < 0) --q;
    else if (rest >= d) ++q;
    return q;
  }
};

/// a / b rounded down, for b > 0 and |a| < 2^52: a floating-point estimate, then corrected
/// (the estimate is off by at most one), several times faster than an integer division.
i64 floorDiv(i64 a, i64 b) {
  i64 q = static_cast<i64>(double(a) / double(b));
  if (q * b > a) --q;
  else if ((q + 1) * b <= a) ++q;
  return q;
}

/// The edge functions of a triangle: for edge i, value(x, y) at pixel (x, y)'s centre is SDL's
/// barycentric weight w_i there (sign-corrected for anticlockwise triangles); a pixel is in
/// when value >= threshold on all three.
struct Edges {
  Point a[3], b[3];
  i64 sign = 1;
  i64 stepX[3], stepY[3];
  int threshold[3];
  i64 at(int i, int x, int y) const { return sign * cross(a[i], b[i], 2 * i64(x) + 1, 2 * i64(y) + 1); }
};

/// A triangle set up as SDL_SW_FillTriangle sets it up: its area (twice, signed), the box of
/// pixels it may touch (its bounding box clipped to the band; empty when it draws nothing) and
/// its edges.
struct Setup {
  i64 area = 0;
  Rect box;
  bool empty = true;
  Edges e;
  /// SDL's 32-bit weights hold their true values over the whole picture (all but huge
  /// triangles, where they wrap around and SDL's compiled loop is not followed here).
  bool exact = true;

  /// With `check` false the triangle is known to be exact (its list fits()), and only the band
  /// is set up.
  Setup(const Target& t, Point d0, Point d1, Point d2, bool check) {
    area = cross(d0, d1, d2.x, d2.y);
    exact = area == wrap(area) && area != INT_MIN;
    if (area == 0 || !exact) return;  // flat, or beyond
    const int minX = std::min({d0.x, d1.x, d2.x}), maxX = std::max({d0.x, d1.x, d2.x});
    const int minY = std::min({d0.y, d1.y, d2.y}), maxY = std::max({d0.y, d1.y, d2.y});
    const Rect bounds{minX >> 1, minY >> 1, (maxX - minX) >> 1, (maxY - minY) >> 1};
    if (!check && !intersect(bounds, band(t), box)) return;
    // Whether the weights fit is judged on the whole picture, so every band decides alike.
    Rect picture;
    if (!intersect(bounds, {0, 0, t.width, t.height}, picture)) return;
    const bool clockwise = area > 0;
    const Point pa[3] = {d1, d2, d0}, pb[3] = {d2, d0, d1};
    e.sign = clockwise ? 1 : -1;
    for (int i = 0; i < 3; ++i) {
      e.a[i] = pa[i];
      e.b[i] = pb[i];
      e.stepX[i] = -e.sign * 2 * i64(pb[i].y - pa[i].y);
      e.stepY[i] = e.sign * 2 * i64(pb[i].x - pa[i].x);
      e.threshold[i] = isTopLeft(pa[i], pb[i], clockwise) ? 0 : 1;
    }
    if (!check) {
      empty = false;
      return;
    }
    // The weights are linear, so their values at the corners bound all others.
    const Rect& p = picture;
    for (int i = 0; i < 3 && exact; ++i)
      for (int corner = 0; corner < 4 && exact; ++corner) {
        const i64 v = e.at(i, corner & 1 ? p.x + p.w - 1 : p.x, corner & 2 ? p.y + p.h - 1 : p.y);
        exact = v > INT_MIN && v <= INT_MAX;
      }
    empty = !exact || !intersect(picture, band(t), box);
  }
};

/// Where one edge cuts the rows, carried from row to row: the quotient `q` and remainder of
/// m / d, m growing by a fixed step a row.
struct Cut {
  i64 q = 0, rest = 0, dq = 0, drest = 0, d = 1;
  void next() {
    q += dq;
    rest += drest;
    const bool over = rest >= d;
    q += over;
    rest -= over ? d : 0;
  }
};

/// Each row of the box cut by `Rising` edges that start its span and `Falling` ones that end
/// it (a triangle has one or two of each), as span(y, from, to) with [from, to) counted from
/// the box's left; rows outside [firstRow, endRow) come empty.
template <int Rising, int Falling, class Span>
void walkRows(const Rect& r, int firstRow, int endRow, Cut* rising, Cut* falling, Span&& span) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    i64 from = 0, to = r.w;
    for (int j = 0; j < Rising; ++j) {
      from = std::max(from, -rising[j].q);
      rising[j].next();
    }
    for (int j = 0; j < Falling; ++j) {
      to = std::min(to, falling[j].q + 1);
      falling[j].next();
    }
    if (y < firstRow || y >= endRow) to = from;
    span(y, from, to);
  }
}

/// One triangle as SDL_SW_FillTriangle fills it, blended (SDL_BLENDMODE_BLEND) or not
/// (SDL_BLENDMODE_NONE), with the whole picture as its clip; `s` is exact.
void fillTriangle(const Target& t, const Setup& s, engine::Color c0, engine::Color c1, engine::Color c2,
                  bool blend) {
  if (s.empty) return;
  const Rect& r = s.box;
  const Edges& e = s.e;
  const engine::Color c[3] = {c0, c1, c2};
  const bool uniform = c0 == c1 && c1 == c2;
  // A trail's corners: one colour fading in or out.
  const bool fadeOnly = c0.r == c1.r && c1.r == c2.r && c0.g == c1.g && c1.g == c2.g && c0.b == c1.b && c1.b == c2.b;
  const i64 area = s.area < 0 ? -s.area : s.area;
  const Divide divide(area);
  const Put put{t.alpha, blend};
  i64 rowStart[3];
  for (int i = 0; i < 3; ++i) rowStart[i] = e.at(i, r.x, r.y);
  // Per channel: the numerator of SDL's interpolation, w0*c0 + w1*c1 + w2*c2, and its step along x.
  auto weighted = [&](const i64 w[3], std::uint8_t engine::Color::*m) {
    return w[0] * (c[0].*m) + w[1] * (c[1].*m) + w[2] * (c[2].*m);
  };
  static constexpr std::uint8_t engine::Color::*channel[4] = {&engine::Color::r, &engine::Color::g,
                                                              &engine::Color::b, &engine::Color::a};
  i64 valueStep[4] = {}, restStep[4] = {};
  if (!uniform)
    for (int k = 0; k < 4; ++k) {
      const i64 step = weighted(e.stepX, channel[k]);
      valueStep[k] = floorDiv(step, area);
      restStep[k] = step - valueStep[k] * area;
    }
  // Where each edge cuts a row: pixel k of the row is inside edge i when
  // rowStart + k * stepX >= threshold, so the cut is at floor(m / |stepX|) with
  // m = rowStart - threshold (the first pixel in, negated, for a rising edge; the last pixel in
  // for a falling one). m grows by stepY a row: the quotient and remainder are carried from row
  // to row rather than divided again.
  // Edges are sorted once into those that start a row's span (rising: its first pixel in),
  // those that end it (falling: its last pixel in) and level ones, which keep or drop whole
  // rows; each row then only steps the edges that matter to it.
  Cut rising[2], falling[2];
  int level[3];
  int risingCount = 0, fallingCount = 0, levelCount = 0;
  for (int i = 0; i < 3; ++i) {
    const i64 d = e.stepX[i] < 0 ? -e.stepX[i] : e.stepX[i];
    if (d == 0) {
      level[levelCount++] = i;
      continue;
    }
    // The edges' rises add up to zero round a triangle, so at most two share a sign, and a
    // level edge leaves one of each (kept safe here all the same).
    if ((e.stepX[i] > 0 ? risingCount : fallingCount) == 2) return;
    Cut& c = e.stepX[i] > 0 ? rising[risingCount++] : falling[fallingCount++];
    const i64 m = rowStart[i] - e.threshold[i];
    c.d = d;
    c.q = floorDiv(m, d);
    c.rest = m - c.q * d;
    c.dq = floorDiv(e.stepY[i], d);
    c.drest = e.stepY[i] - c.dq * d;
  }
  // A level edge keeps a run of rows: rowStart + k * stepY >= threshold.
  int firstRow = r.y, endRow = r.y + r.h;
  for (int j = 0; j < levelCount; ++j) {
    const int i = level[j];
    const i64 need = e.threshold[i] - rowStart[i], step = e.stepY[i];
    if (step > 0) {
      firstRow = int(std::max<i64>(firstRow, r.y + (need <= 0 ? 0 : (need + step - 1) / step)));
    } else if (step < 0) {
      endRow = int(std::min<i64>(endRow, need > 0 ? r.y : r.y + (-need) / (-step) + 1));
    } else if (need > 0) {
      endRow = firstRow;
    }
  }
  auto span = [&](int y, i64 from, i64 to) __attribute__((always_inline)) {
    if (from < to) {
      u32* p = t.pixels + i64(y) * t.pitch + r.x + from;
      // The frame is far larger than a core's cache, and a thin triangle (a trail) touches a
      // new line of memory on every row: ask for the next row's early.
      __builtin_prefetch(p + t.pitch, 1);
      const int n = int(to - from);
      if (uniform) {
        putRun(p, n, c0, t.alpha, blend);
      } else {
        i64 w[3];
        for (int i = 0; i < 3; ++i) w[i] = rowStart[i] + from * e.stepX[i];
        // Each channel is floor(numerator / area); along the row its quotient and remainder
        // are carried as the edges' are from row to row, with no division a pixel.
        struct Carried {
          i64 value, rest;
        };
        auto start = [&](int k) {
          const i64 n = weighted(w, channel[k]), v = divide(n);
          return Carried{v, n - v * area};
        };
        auto step = [&](Carried& c, int k) {
          c.value += valueStep[k];
          c.rest += restStep[k];
          const bool over = c.rest >= area;
          c.value += over;
          c.rest -= over ? area : 0;
        };
        Carried ca = start(3);
        if (fadeOnly) {
          // The three weights add up to the area at every pixel, so a channel the corners
          // share comes out as itself: only alpha is carried.
          for (int k = 0; k < n; ++k) {
            put(p + k, c0.r, c0.g, c0.b, u32(ca.value));
            step(ca, 3);
          }
        } else {
          Carried cr = start(0), cg = start(1), cb = start(2);
          for (int k = 0; k < n; ++k) {
            put(p + k, u32(cr.value), u32(cg.value), u32(cb.value), u32(ca.value));
            step(cr, 0), step(cg, 1), step(cb, 2), step(ca, 3);
          }
        }
      }
    }
    if (!uniform)
      for (int i = 0; i < 3; ++i) rowStart[i] += e.stepY[i];
  };
  if (risingCount == 1 && fallingCount == 2) walkRows<1, 2>(r, firstRow, endRow, rising, falling, span);
  else if (risingCount == 2 && fallingCount == 1) walkRows<2, 1>(r, firstRow, endRow, rising, falling, span);
  else if (risingCount == 1 && fallingCount == 1) walkRows<1, 1>(r, firstRow, endRow, rising, falling, span);
}

}  // namespace

void fillRect(const Target& t, int x, int y, int w, int h, engine::Color c, bool blend) {
  Rect r;
  if (!intersect({x, y, w, h}, band(t), r)) return;
  if (!blend) {
    const u32 v = mapped(t.alpha, c.r, c.g, c.b, c.a);
    for (int row = r.y; row < r.y + r.h; ++row) {
      u32* p = t.pixels + i64(row) * t.pitch + r.x;
      std::fill(p, p + r.w, v);
    }
    return;
  }
  // SDL_BlendFillRect: the colour premultiplied, then each byte d becomes d * (255 - a) / 255
  // plus it; in XRGB8888 the unused byte is written as 0.
  // Two bytes share each multiply (red with blue, green with alpha): a byte times 255 - a fits
  // 16 bits, and x / 255 for such x is (x + 1 + (x >> 8)) >> 8, which leaves each half apart.
  const u32 a = c.a, inverse = 255u - a;
  const u32 r8 = c.r * a / 255u, g8 = c.g * a / 255u, b8 = c.b * a / 255u;
  const u32 redBlue = r8 << 16 | b8, greenAlpha = (t.alpha ? a << 16 : 0u) | g8;
  const u32 keep = t.alpha ? 0x00FF00FFu : 0x000000FFu;  // XRGB8888: the unused byte written as 0
  auto divide = [](u32 x) { return ((x + 0x00010001u + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu; };
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1), times = _mm_set1_epi16(short(inverse));
  const __m128i plus = _mm_set1_epi32(int(redBlue | greenAlpha << 8));
  const __m128i mask = _mm_set1_epi32(t.alpha ? -1 : 0x00FFFFFF);
  auto divided = [&](__m128i x) {
    x = _mm_mullo_epi16(x, times);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
  };
#endif
  for (int row = r.y; row < r.y + r.h; ++row) {
    u32* p = t.pixels + i64(row) * t.pitch + r.x;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= r.w; i += 4) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i v = _mm_packus_epi16(divided(_mm_unpacklo_epi8(d, zero)), divided(_mm_unpackhi_epi8(d, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_add_epi32(_mm_and_si128(v, mask), plus));
    }
#endif
    for (; i < r.w; ++i) {
      const u32 d = p[i];
      const u32 rb = divide((d & 0x00FF00FFu) * inverse) + redBlue;
      const u32 ga = ((divide(((d >> 8) & 0x00FF00FFu) * inverse) & keep) + greenAlpha);
      p[i] = rb | ga << 8;
    }
  }
}

bool fits(const Target& t, const float* xy, int xyStride, int count) {
  auto pos = [&](int k) { return reinterpret_cast<const float*>(reinterpret_cast<const char*>(xy) + i64(k) * xyStride); };
  auto corner = [&](int k) { return Point{static_cast<int>(pos(k)[0]) * 2, static_cast<int>(pos(k)[1]) * 2}; };
  // Within 8000 pixels of the origin (corners and picture alike) no weight can pass 2^31, so
  // only lists reaching farther are checked triangle by triangle.
  float reach = float(std::max(t.width, t.height));
  for (int k = 0; k < count; ++k) reach = std::max({reach, std::fabs(pos(k)[0]), std::fabs(pos(k)[1])});
  if (reach < 8000.0f) return true;
  for (int i = 0; i + 3 <= count; i += 3)
    if (!Setup(t, corner(i), corner(i + 1), corner(i + 2), true).exact) return false;
  return true;
}

void prepare(const Target& t, const float* xy, int xyStride, const engine::Color* color, int colorStride,
             int count, bool blend, std::vector<Primitive>& out) {
  // A port of SDL_SW_RenderGeometryRaw for lists with no indices and no texture: each
  // triangle's corners are matched with the previous triangle's (same place, same colour), and
  // a pair sharing exactly two corners that makes an axis-aligned one-colour rectangle is filled
  // as a rectangle.
  auto pos = [&](int k) { return reinterpret_cast<const float*>(reinterpret_cast<const char*>(xy) + i64(k) * xyStride); };
  auto col = [&](int k) {
    return *reinterpret_cast<const engine::Color*>(reinterpret_cast<const char*>(color) + i64(k) * colorStride);
  };
  int prev[3] = {-1, -1, -1};
  auto remap = [&](int k) {
    if (prev[0] == -1) return k;
    for (int p : prev)
      if (pos(p)[0] == pos(k)[0] && pos(p)[1] == pos(k)[1] && col(p) == col(k)) return p;
    return k;
  };
  auto triangle = [&](const int k[3]) {
    Primitive p;
    p.blend = blend;
    int minY = INT_MAX, maxY = INT_MIN;
    for (int i = 0; i < 3; ++i) {
      // SDL_SW_QueueGeometry cuts positions to whole pixels, in its fixed point.
      p.x[i] = static_cast<int>(pos(k[i])[0]) * 2;
      p.y[i] = static_cast<int>(pos(k[i])[1]) * 2;
      p.c[i] = col(k[i]);
      minY = std::min(minY, p.y[i]);
      maxY = std::max(maxY, p.y[i]);
    }
    p.top = std::max(minY >> 1, 0);
    p.bottom = std::min((minY >> 1) + ((maxY - minY) >> 1), t.height);
    if (p.top < p.bottom && cross({p.x[0], p.y[0]}, {p.x[1], p.y[1]}, p.x[2], p.y[2]) != 0) out.push_back(p);
  };
  if (count < 3 || count % 3 != 0) return;  // SDL refuses such a list
  for (int i = 0; i < count; i += 3) {
    const int k0 = remap(i), k1 = remap(i + 1), k2 = remap(i + 2);
    if (prev[0] == -1) {
      prev[0] = k0, prev[1] = k1, prev[2] = k2;
      continue;
    }
    int shared = 0;
    for (int p : prev) shared += (p == k0 || p == k1 || p == k2);
    bool quad = shared == 2;
    int A = -1, B = -1, C = -1, C2 = -1;
    if (quad) {
      const float x0 = pos(k0)[0], y0 = pos(k0)[1], x1 = pos(k1)[0], y1 = pos(k1)[1];
      const float x2 = pos(k2)[0], y2 = pos(k2)[1];
      // The top-left and bottom-right corners, and the other corner of each triangle.
      if (x0 <= x1 && y0 <= y1) A = (x0 <= x2 && y0 <= y2) ? k0 : k2;
      else A = (x1 <= x2 && y1 <= y2) ? k1 : k2;
      if (x0 >= x1 && y0 >= y1) B = (x0 >= x2 && y0 >= y2) ? k0 : k2;
      else B = (x1 >= x2 && y1 >= y2) ? k1 : k2;
      C = (k0 != A && k0 != B) ? k0 : (k1 != A && k1 != B) ? k1 : k2;
      C2 = (prev[0] != A && prev[0] != B) ? prev[0] : (prev[1] != A && prev[1] != B) ? prev[1] : prev[2];
      const float ax = pos(A)[0], ay = pos(A)[1], bx = pos(B)[0], by = pos(B)[1];
      auto rightAngle = [&](int k) {
        const float cx = pos(k)[0], cy = pos(k)[1];
        return (ax == cx && by == cy) || (ay == cy && bx == cx);
      };
      quad = rightAngle(C) && rightAngle(C2);
    }
    if (quad) quad = col(A) == col(B) && col(A) == col(C) && col(A) == col(C2);
    if (quad) {
      const float dx = pos(A)[0], dy = pos(A)[1];
      const float dw = pos(B)[0] - dx, dh = pos(B)[1] - dy;
      if (dw != 0.0f && dh != 0.0f) {
        // SDL_RenderFillRectF, blended, whatever the mode was; the mode stays blended after.
        blend = true;
        out.push_back(rectangle(t, static_cast<int>(dx), static_cast<int>(dy), std::max(static_cast<int>(dw), 1),
                                std::max(static_cast<int>(dh), 1), col(k0), true));
        if (out.back().top >= out.back().bottom) out.pop_back();
      }
      prev[0] = -1;
    } else {
      triangle(prev);
      prev[0] = k0, prev[1] = k1, prev[2] = k2;
    }
  }
  if (prev[0] != -1) triangle(prev);
}

Primitive rectangle(const Target& t, int x, int y, int w, int h, engine::Color c, bool blend) {
  Primitive p;
  p.kind = Primitive::Kind::Rect;
  p.x[0] = x, p.y[0] = y, p.x[1] = w, p.y[1] = h;
  p.c[0] = c;
  p.blend = blend;
  p.top = std::max(y, 0);
  p.bottom = int(std::clamp<i64>(i64(y) + h, 0, t.height));
  if (w <= 0 || h <= 0) p.bottom = p.top;
  return p;
}

Primitive blit(const Target& t, const std::uint32_t* source, int sourcePitch, int w, int h, int x, int y,
               engine::Color tint) {
  Primitive p;
  p.kind = Primitive::Kind::Blit;
  p.c[0] = tint;
  // SDL_UpperBlit's clip against the whole picture: what is cut on the left or the top moves
  // the source's first pixel with it.
  int sx = 0, sy = 0;
  if (x < 0) w += x, sx -= x, x = 0;
  if (y < 0) h += y, sy -= y, y = 0;
  w = int(std::min<i64>(w, i64(t.width) - x));
  h = int(std::min<i64>(h, i64(t.height) - y));
  if (w <= 0 || h <= 0 || !source) {
    p.top = p.bottom = 0;
    return p;
  }
  p.x[0] = x, p.y[0] = y, p.x[1] = w, p.y[1] = h;
  p.source = source + i64(sy) * sourcePitch + sx;
  p.sourcePitch = sourcePitch;
  p.top = y;
  p.bottom = y + h;
  return p;
}

namespace {

/// The rows of a blit within the target's band, through SDL_Blit_ARGB8888_{RGB888,ARGB8888}_
/// Modulate_Blend (the modulating blitter SDL picks for a tinted or faded surface) or, for an
/// opaque white tint, BlitRGBtoRGBPixelAlphaMMX.
void blitRows(const Target& t, const Primitive& p) {
  const int top = std::max({t.top, 0, p.y[0]}), bottom = std::min({t.bottom, t.height, p.y[0] + p.y[1]});
  const engine::Color m = p.c[0];
  const bool modulate = !(m.r == 255 && m.g == 255 && m.b == 255 && m.a == 255);
  for (int y = top; y < bottom; ++y) {
    const u32* s = p.source + i64(y - p.y[0]) * p.sourcePitch;
    u32* d = t.pixels + i64(y) * t.pitch + p.x[0];
    const int n = p.x[1];
    if (!modulate) {
      for (int i = 0; i < n; ++i) {
        const u32 v = s[i], a = v >> 24;
        if (a == 0) continue;
        d[i] = a == 255 ? v : blendOver(sourceTerm(v), 255 - a, d[i]);
      }
      continue;
    }
    for (int i = 0; i < n; ++i) {
      const u32 v = s[i];
      u32 r = (v >> 16) & 0xFFu, g = (v >> 8) & 0xFFu, b = v & 0xFFu, a = v >> 24;
      r = r * m.r / 255u, g = g * m.g / 255u, b = b * m.b / 255u;
      a = a * m.a / 255u;
      if (a < 255) r = r * a / 255u, g = g * a / 255u, b = b * a / 255u;
      const u32 dv = d[i], inverse = 255u - a;
      u32 out = (r + inverse * ((dv >> 16) & 0xFFu) / 255u) << 16 | (g + inverse * ((dv >> 8) & 0xFFu) / 255u) << 8 |
                (b + inverse * (dv & 0xFFu) / 255u);
      if (t.alpha) out |= (a + inverse * (dv >> 24) / 255u) << 24;
      d[i] = out;
    }
  }
}

}  // namespace

void draw(const Target& t, const Primitive& p) {
  switch (p.kind) {
    case Primitive::Kind::Triangle:
      fillTriangle(t, Setup(t, {p.x[0], p.y[0]}, {p.x[1], p.y[1]}, {p.x[2], p.y[2]}, false), p.c[0], p.c[1], p.c[2],
                   p.blend);
      break;
    case Primitive::Kind::Rect:
      fillRect(t, p.x[0], p.y[0], p.x[1], p.y[1], p.c[0], p.blend);
      break;
    case Primitive::Kind::Copy: {
      const int top = std::max(t.top, 0), bottom = std::min(t.bottom, t.height);
      for (int y = top; y < bottom; ++y)
        std::memcpy(t.pixels + i64(y) * t.pitch, p.source + i64(y) * p.sourcePitch, std::size_t(t.width) * 4);
      break;
    }
    case Primitive::Kind::Blit:
      blitRows(t, p);
      break;
  }
}

bool geometry(const Target& t, const float* xy, int xyStride, const engine::Color* color, int colorStride,
              int count, bool blend) {
  if (!fits(t, xy, xyStride, count)) return false;
  std::vector<Primitive> list;
  prepare(t, xy, xyStride, color, colorStride, count, blend, list);
  for (const Primitive& p : list) draw(t, p);
  return true;
}

Bands::Bands(int threads) {
  threads_.reserve(std::size_t(std::max(threads, 0)));
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
}

Bands::~Bands() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void Bands::take() {
  for (int b = next_.fetch_add(1); b < count_; b = next_.fetch_add(1))
    work_(context_, b * rows_, std::min(height_, (b + 1) * rows_));
}

void Bands::serve() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
    }
    take();
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

void Bands::run(int height, int rows, void (*work)(void*, int, int), void* context) {
  if (height <= 0) return;
  rows = std::max(rows, 1);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = work;
    context_ = context;
    height_ = height;
    rows_ = rows;
    count_ = (height + rows - 1) / rows;
    next_.store(0);
    busy_ = int(threads_.size());
    ++generation_;
  }
  wake_.notify_all();
  take();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace platform::raster
