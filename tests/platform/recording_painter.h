// A painter that keeps what it was asked to draw, for checking geometry without a renderer.
#pragma once

#include <string>
#include <vector>

#include "engine/render.h"

namespace testing_support {

class RecordingPainter : public engine::Painter {
 public:
  struct Text {
    std::string utf8;
    engine::Vec2 at;
    float pixelHeight;
    engine::Color color;
    engine::Align align;
  };
  /// One entry per call, in order: 't' for triangles, 'x' for text, 'c' for clear.
  std::string calls;
  std::vector<engine::Vertex> vertices;
  std::vector<Text> texts;
  bool snaps = false;  // pretend to be a painter without sub-pixel placement

  void clear(engine::Color) override {
    calls += 'c';
    vertices.clear();
    texts.clear();
  }
  void triangles(const engine::Vertex* v, int count) override {
    calls += 't';
    vertices.insert(vertices.end(), v, v + count);
  }
  void text(std::string_view utf8, engine::Vec2 at, float h, engine::Color c, engine::Align a) override {
    calls += 'x';
    texts.push_back({std::string(utf8), at, h, c, a});
  }
  bool subpixel() const override { return !snaps; }

  /// True when a pixel point lies inside a solid triangle (all three corners opaque in the
  /// triangle's own alpha): the filled part of a shape, not its feathered rim.
  bool covered(engine::Vec2 p) const {
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
      const auto &a = vertices[i], &b = vertices[i + 1], &c = vertices[i + 2];
      if (a.color.a == 0 || a.color.a != b.color.a || b.color.a != c.color.a) continue;
      if (inside(p, a.pos, b.pos, c.pos)) return true;
    }
    return false;
  }
  /// True when any triangle, rim included, reaches the point.
  bool touched(engine::Vec2 p) const {
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
      if (inside(p, vertices[i].pos, vertices[i + 1].pos, vertices[i + 2].pos)) return true;
    return false;
  }

 private:
  static float cross(engine::Vec2 o, engine::Vec2 a, engine::Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  }
  static bool inside(engine::Vec2 p, engine::Vec2 a, engine::Vec2 b, engine::Vec2 c) {
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos) && (cross(a, b, c) != 0);
  }
};

}  // namespace testing_support
