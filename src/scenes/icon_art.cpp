/*
 * Builds a flat list of shapes painted in list order, so a later part covers what was pushed
 * before it: tile, ground, target, bow, arrow. Curves are sampled into points by angle. The
 * arrow's head and fletching are placed from the nock and tip, so moving either point turns them
 * too.
 */
#include "scenes/icon_art.h"

#include <cmath>

#include "scenes/palette.h"

namespace art {
namespace {

constexpr float kPi = 3.14159265f;

/// A square of half-size h with corners of radius r, as one convex outline.
Shape roundedSquare(float h, float r, Color c) {
  std::vector<Vec2> pts;
  // Arc centres run counter-clockwise from the top right, matching the quarter turn that starts at
  // 90 * k degrees; another order would make the outline cross itself. Keep r at most h.
  const Vec2 corners[4] = {{h - r, h - r}, {-(h - r), h - r}, {-(h - r), -(h - r)}, {h - r, -(h - r)}};
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i <= 8; ++i) {
      const float a = (90.0f * k + 90.0f * i / 8) * kPi / 180;
      pts.push_back({corners[k].x + r * std::cos(a), corners[k].y + r * std::sin(a)});
    }
  return polygon(std::move(pts), c);
}

}  // namespace

Shapes appIcon() {
  Shapes s;
  s.push_back(roundedSquare(4.9f, 1.3f, {20, 40, 90, 255}));
  s.push_back(roundedSquare(4.6f, 1.1f, {70, 140, 225, 255}));
  s.push_back(ellipse({0, -3.7f}, {8.6f, 1.8f}, {80, 160, 80, 255}));
  // The target on the right.
  const Color rings[4] = {{245, 245, 245, 255}, {214, 64, 52, 255}, {245, 245, 245, 255}, {214, 64, 52, 255}};
  // Largest first, with radii 1.7, 1.3, 0.9 and 0.5, so each smaller disc leaves a ring showing.
  for (int i = 0; i < 4; ++i) s.push_back(circle({2.1f, 1.6f}, 1.7f - 0.4f * i, rings[i]));
  // The bow, drawn, on the left: limb, string pulled back, arrow aimed at the target.
  std::vector<Vec2> limb;
  for (int i = 0; i <= 16; ++i) {
    const float a = (-70.0f + 140.0f * i / 16) * kPi / 180;
    limb.push_back({-3.2f + 3.4f * std::cos(a), -0.6f + 3.4f * std::sin(a)});
  }
  const Vec2 nock{-3.4f, -0.6f};
  s.push_back(polyline({limb.front(), nock, limb.back()}, 0.14f, palette::kBowString));
  // The wider dark stroke goes under the lighter one, leaving a rim of 0.12 on each side.
  s.push_back(polyline(limb, 0.62f, palette::kWoodDark));
  s.push_back(polyline(limb, 0.38f, palette::kWood));
  const Vec2 tip{1.5f, 1.4f};
  s.push_back(polyline({nock, tip}, 0.24f, palette::kArrowShaft));
  const float dx = tip.x - nock.x, dy = tip.y - nock.y, len = std::hypot(dx, dy);
  // u points along the arrow and n across it; nock and tip must differ, or len is zero.
  const Vec2 u{dx / len, dy / len}, n{-u.y, u.x};
  s.push_back(polygon({{tip.x + u.x * 0.7f, tip.y + u.y * 0.7f}, {tip.x + n.x * 0.42f, tip.y + n.y * 0.42f},
                       {tip.x - n.x * 0.42f, tip.y - n.y * 0.42f}},
                      palette::kArrowHead));
  // Fletching at the nock.
  for (float side : {1.0f, -1.0f})
    s.push_back(polygon({{nock.x + u.x * 0.2f, nock.y + u.y * 0.2f},
                         {nock.x + u.x * 1.0f, nock.y + u.y * 1.0f},
                         {nock.x + u.x * 0.1f + n.x * 0.5f * side, nock.y + u.y * 0.1f + n.y * 0.5f * side}},
                        {235, 70, 60, 255}));
  return s;
}

}  // namespace art
