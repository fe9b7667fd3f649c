// Drawing without a renderer: where shapes land, how round they are, what order things draw
// in, poses, labels, trails, particles, and that a steady frame allocates nothing.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/physics.h"
#include "engine/world.h"
#include "platform/fonts.h"
#include "platform/sdl_painter.h"
#include "recording_painter.h"
#include "scenes/content.h"
#include "tools/busy_level.h"

using namespace engine;
using testing_support::RecordingPainter;

// --- allocation counting (for the steady-state check) -------------------------------------

// The replacements pair malloc with free on purpose; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

void* operator new(std::size_t n) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr int kW = 1280, kH = 720;

Vec2 px(Vec2 world) { return Camera::worldToScreen(world, Camera::fit(kW, kH)); }

Shape shape(Shape::Kind kind, Vec2 center, Vec2 size, float angle = 0, Color color = kWhite) {
  Shape s;
  s.kind = kind;
  s.center = center;
  s.size = size;
  s.angle = angle;
  s.color = color;
  return s;
}

/// A drawable that writes its object's name into a journal when drawn.
class Mark : public Drawable {
  QV_COMPONENT(Mark)
 public:
  explicit Mark(std::string* journal) : journal_(journal) {}
  void draw(Context&) override { *journal_ += object().name() + " "; }

 private:
  std::string* journal_;
};

}  // namespace

// --- geometry -----------------------------------------------------------------------------

TEST(Drawing, ShapesLandWhereTheObjectModelPutsThem) {
  // Each case: an object (maybe under a parent), one shape, and local points that must be
  // filled or must stay empty. Object::toWorld is the oracle for where a local point is.
  struct Case {
    const char* name;
    Vec3 parentScale;
    float parentAngle;
    Vec3 pos;
    float angle;
    Vec3 scale;
    Shape s;
    std::vector<Vec2> in, out;
  };
  Shape tri = shape(Shape::Kind::Polygon, {0.5f, 0.5f}, {1, 1}, 90);
  tri.points = {{-1, -1}, {1, -1}, {0, 1}};
  Shape line = shape(Shape::Kind::Line, {}, {1, 1});
  line.points = {{-1, 0}, {1, 0}, {1, 1}};
  line.width = 0.2f;
  // Points are in the shape's own frame: before its centre and angle are applied.
  const Case cases[] = {
      {"rect", {1, 1, 1}, 0, {0, 0, 0}, 0, {1, 1, 1}, shape(Shape::Kind::Rect, {}, {2, 1}),
       {{0.95f, 0.45f}, {-0.95f, -0.45f}}, {{1.05f, 0}, {0, 0.55f}}},
      {"turned object and shape", {1, 1, 1}, 0, {2, 1, 0}, 60, {1, 1, 1},
       shape(Shape::Kind::Rect, {0.5f, 0}, {2, 0.2f}, 30), {{0.9f, 0}, {-0.9f, 0.05f}},
       {{1.1f, 0}, {0, 0.15f}}},
      {"scaled ellipse", {1, 1, 1}, 0, {-3, 2, 0}, 0, {2, 0.5f, 1}, shape(Shape::Kind::Ellipse, {}, {1, 1}),
       {{0.48f, 0}, {0, 0.46f}, {0.32f, 0.32f}}, {{0.52f, 0}, {0, 0.54f}, {0.37f, 0.37f}}},
      {"mirrored parent, turned child", {-1, 1, 1}, 20, {1, 0.5f, 0}, 30, {1, 1, 1},
       shape(Shape::Kind::Rect, {0.5f, 0}, {1, 0.1f}), {{-0.45f, 0}, {0.45f, 0.03f}},
       {{-0.6f, 0}, {0.6f, 0}, {0, 0.08f}}},
      {"wide capsule", {1, 1, 1}, 0, {1, -2, 0}, 0, {1, 1, 1}, shape(Shape::Kind::Capsule, {}, {2, 0.5f}),
       {{0.97f, 0}, {0.5f, 0.23f}, {-0.97f, 0}}, {{1.03f, 0}, {0.95f, 0.2f}, {0, 0.27f}}},
      {"tall capsule", {1, 1, 1}, 0, {0, 0, 0}, 45, {1, 1, 1}, shape(Shape::Kind::Capsule, {}, {0.5f, 2}),
       {{0, 0.97f}, {0.23f, 0.5f}}, {{0, 1.03f}, {0.2f, 0.95f}, {0.27f, 0}}},
      {"polygon about its centre", {1, 1, 1}, 0, {0, 0, 0}, 0, {1, 1, 1}, tri,
       {{0, -0.9f}, {0, 0.8f}, {-0.85f, -0.9f}}, {{0, 1.1f}, {0, -1.1f}, {-0.6f, 0.3f}}},
      {"line", {1, 1, 1}, 0, {0, 0, 0}, 10, {1, 1, 1}, line, {{0, 0.08f}, {0, -0.08f}, {1.08f, 0.5f}},
       {{0, 0.13f}, {0.5f, 0.5f}, {1.13f, 0.5f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    Object& parent = w.create("Parent");
    parent.setLocalScale(c.parentScale);
    parent.setLocalAngle(c.parentAngle);
    Object& o = w.create("Thing", &parent);
    o.setLocalPosition(c.pos);
    o.setLocalAngle(c.angle);
    o.setLocalScale(c.scale);
    o.add<Sprite>().shapes.push_back(c.s);
    RecordingPainter p;
    w.draw(p, kW, kH);
    auto where = [&](Vec2 q) { return px(o.toWorld(c.s.center + rotate(q, c.s.angle))); };
    for (Vec2 q : c.in) EXPECT_TRUE(p.covered(where(q))) << q.x << "," << q.y;
    for (Vec2 q : c.out) EXPECT_FALSE(p.touched(where(q))) << q.x << "," << q.y;
  }
}

TEST(Drawing, PositiveAnglesTurnCounterClockwise) {
  World w;
  Object& o = w.create("Arm");
  o.setAngle(90);
  o.add<Sprite>().shapes.push_back(shape(Shape::Kind::Rect, {2, 0}, {0.5f, 0.5f}));
  RecordingPainter p;
  w.draw(p, kW, kH);
  EXPECT_TRUE(p.covered(px({0, 2})));   // up
  EXPECT_FALSE(p.touched(px({0, -2})));
  EXPECT_FALSE(p.touched(px({2, 0})));
}

TEST(Drawing, EdgesArePixelExact) {
  // A 2x2 rect at the centre of a 1280x720 window spans pixels 568..712 by 288..432. With
  // sub-pixel placement the solid part is inset half a pixel and the rim reaches half a pixel
  // out; a painter without it gets the exact outline.
  for (bool snaps : {false, true}) {
    World w;
    w.create("Box").add<Sprite>().shapes.push_back(shape(Shape::Kind::Rect, {}, {2, 2}));
    RecordingPainter p;
    p.snaps = snaps;
    w.draw(p, kW, kH);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const Vertex& v : p.vertices) {
      if (v.color != kWhite && v.color != kWhite.withAlpha(0)) continue;  // not the bars
      x0 = std::min(x0, v.pos.x), x1 = std::max(x1, v.pos.x);
      y0 = std::min(y0, v.pos.y), y1 = std::max(y1, v.pos.y);
    }
    float rim = snaps ? 0 : 0.5f;
    EXPECT_FLOAT_EQ(x0, 568 - rim);
    EXPECT_FLOAT_EQ(x1, 712 + rim);
    EXPECT_FLOAT_EQ(y0, 288 - rim);
    EXPECT_FLOAT_EQ(y1, 432 + rim);
    EXPECT_TRUE(p.covered({568.6f, 288.6f}));
    EXPECT_TRUE(p.covered({711.4f, 431.4f}));
  }
}

TEST(Drawing, BareEdgesGoWithoutARimAndTheirFillReachesTheEdge) {
  // The same 2x2 rect, its +x edge (pixel column 712) and its +y edge (row 288) bare: no strip
  // there and the solid part out to the exact edge, while the other two keep their rim. A
  // painter without sub-pixel placement gets the very same triangles as without bare edges.
  auto draw = [](std::uint32_t bare, bool snaps) {
    World w;
    Shape s = shape(Shape::Kind::Rect, {}, {2, 2});
    s.bareEdges = bare;
    w.create("Box").add<Sprite>().shapes.push_back(s);
    RecordingPainter p;
    p.snaps = snaps;
    w.draw(p, kW, kH);
    std::vector<Vertex> box;
    for (const Vertex& v : p.vertices)
      if (v.color == kWhite || v.color == kWhite.withAlpha(0)) box.push_back(v);  // not the bars
    return std::make_pair(p, box);
  };
  const std::uint32_t bare = Shape::kEdgeHighX | Shape::kEdgeHighY;
  auto [p, box] = draw(bare, false);
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (const Vertex& v : box) {
    x0 = std::min(x0, v.pos.x), x1 = std::max(x1, v.pos.x);
    y0 = std::min(y0, v.pos.y), y1 = std::max(y1, v.pos.y);
  }
  EXPECT_FLOAT_EQ(x0, 567.5f);
  EXPECT_FLOAT_EQ(x1, 712);
  EXPECT_FLOAT_EQ(y0, 288);
  EXPECT_FLOAT_EQ(y1, 432.5f);
  EXPECT_TRUE(p.covered({711.9f, 360}));
  EXPECT_TRUE(p.covered({640, 288.1f}));
  EXPECT_TRUE(p.covered({711.9f, 288.1f}));  // the corner of two bare edges
  EXPECT_FALSE(p.covered({568.4f, 360}));    // a rimmed edge: the rim, not the fill
  EXPECT_TRUE(p.touched({568.4f, 360}));
  EXPECT_TRUE(p.covered({711.9f, 431.4f}));  // where a bare edge meets a rimmed one
  EXPECT_FALSE(p.touched({712.1f, 360}));
  EXPECT_EQ(box.size(), draw(0, false).second.size() - 12);  // two strips of two triangles fewer
  auto snapped = draw(bare, true).second, plain = draw(0, true).second;
  ASSERT_EQ(snapped.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(snapped[i].pos, plain[i].pos);
}

TEST(Drawing, PolygonsFillTheirOutlineConvexOrNot) {
  // Convex outlines are cut into strips, the others fanned from their first point; a shape
  // taken for convex when it is not would fill its notch. In world units: 1 unit is 72 pixels,
  // the centre of the view at (640, 360).
  struct Case {
    const char* name;
    std::vector<Vec2> points;
    std::vector<Vec2> inside, outside;  // world points
  };
  const std::vector<Case> cases = {
      {"rounded panel", {{-2, -1}, {2, -1}, {2.3f, -0.9f}, {2.4f, -0.6f}, {2.4f, 0.6f}, {2.3f, 0.9f}, {2, 1},
                         {-2, 1}, {-2.3f, 0.9f}, {-2.4f, 0.6f}, {-2.4f, -0.6f}, {-2.3f, -0.9f}},
       {{0, 0}, {2.3f, 0}, {-2.3f, 0.5f}, {1.9f, 0.95f}}, {{2.45f, 0.95f}, {0, 1.1f}, {-2.5f, 0}}},
      {"straight runs and a repeated point", {{-1, -1}, {0, -1}, {0, -1}, {1, -1}, {1, 1}, {-1, 1}},
       {{0, 0}, {0.9f, -0.9f}}, {{1.1f, 0}}},
      {"an arrow head, not convex", {{2, 0}, {-1, 1}, {-0.2f, 0}, {-1, -1}},
       {{1, 0}, {-0.1f, 0}, {-0.5f, 0.5f}}, {{-0.5f, 0}, {-0.9f, 0}, {0, 1}}},
      {"a notched bar, not convex", {{0, 0}, {-0.5f, 0.5f}, {-2, 0.5f}, {-2, -0.5f}, {2, -0.5f}, {2, 0.5f}, {0.5f, 0.5f}},
       {{-1, 0}, {1, 0}, {0, -0.2f}}, {{0, 0.3f}, {0.1f, 0.4f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    Shape poly;
    poly.kind = Shape::Kind::Polygon;
    poly.points = c.points;
    w.create("Poly").add<Sprite>().shapes.push_back(poly);
    RecordingPainter p;
    p.snaps = true;  // the outline alone
    w.draw(p, kW, kH);
    auto px = [](Vec2 q) { return Vec2{640 + q.x * 72, 360 - q.y * 72}; };
    for (Vec2 q : c.inside) EXPECT_TRUE(p.covered(px(q))) << q.x << "," << q.y;
    for (Vec2 q : c.outside) EXPECT_FALSE(p.touched(px(q))) << q.x << "," << q.y;
  }
}

TEST(Drawing, RoundShapesAreRoundAtEverySize) {
  // The filled part follows the true circle to within a fraction of a pixel, for a big circle
  // (a sun) and a small one (a dot).
  for (float radius : {4.0f, 0.1f}) {
    SCOPED_TRACE(radius);
    World w;
    w.create("Ball").add<Sprite>().shapes.push_back(shape(Shape::Kind::Ellipse, {}, {2 * radius, 2 * radius}));
    RecordingPainter p;
    w.draw(p, kW, kH);
    float rPx = radius * 72;
    Vec2 c = px({0, 0});
    for (int i = 0; i < 720; ++i) {
      float t = 2 * kPi * float(i) / 720;
      Vec2 dir{std::cos(t), std::sin(t)};
      EXPECT_TRUE(p.covered(c + dir * (rPx - 0.8f))) << i;
      EXPECT_FALSE(p.touched(c + dir * (rPx + 0.6f))) << i;
    }
  }
}

TEST(Drawing, TintMultipliesEveryColourIncludingAlpha) {
  World w;
  Sprite& s = w.create("Tinted").add<Sprite>();
  s.shapes.push_back(shape(Shape::Kind::Rect, {}, {1, 1}, 0, {200, 100, 50, 255}));
  s.tint = {128, 255, 255, 128};
  RecordingPainter p;
  p.snaps = true;  // no rim: every vertex is the shape's colour
  w.draw(p, kW, kH);
  ASSERT_FALSE(p.vertices.empty());
  EXPECT_EQ(p.vertices.front().color, (Color{100, 100, 50, 128}));
  s.tint = kWhite.withAlpha(0);
  w.draw(p, kW, kH);
  for (const Vertex& v : p.vertices) EXPECT_EQ(v.color, (Color{0, 0, 0, 255}));  // only the bars
}

// --- order --------------------------------------------------------------------------------

TEST(Drawing, WorldByOrderThenCreationThenCanvasesBySortingOrderInHierarchyOrder) {
  std::string journal;
  World w;
  auto mark = [&](const char* name, int order, Object* parent = nullptr) -> Object& {
    Object& o = w.create(name, parent);
    o.add<Mark>(&journal).order = order;
    return o;
  };
  Object& upper = w.create("Upper");
  upper.add<Canvas>().sortingOrder = 5;
  mark("X", 0, &upper);
  mark("A", 1);
  mark("B", 0);
  Object& lower = w.create("Lower");
  lower.add<Canvas>().sortingOrder = 1;
  Object& z = mark("Z", -100, &lower);  // order means nothing inside a canvas
  mark("Y", 0, &lower);
  mark("W", 0, &z);
  mark("C", 0);
  mark("Hidden", -5).setActive(false);
  mark("Disabled", -5).get<Mark>()->setEnabled(false);
  Object& hiddenParent = w.create("HiddenParent");
  hiddenParent.setActive(false);
  mark("UnderHidden", -5, &hiddenParent);
  Object& offCanvas = w.create("OffCanvas");
  offCanvas.add<Canvas>().setEnabled(false);
  mark("OnOffCanvas", 0, &offCanvas);
  // Drawn twice: the order does not depend on anything left over from the previous draw.
  for (int i = 0; i < 2; ++i) {
    journal.clear();
    RecordingPainter p;
    w.draw(p, kW, kH);
    EXPECT_EQ(journal, "B C A Z W Y X ");
  }
}

TEST(Drawing, TextGoesOnTopOfWhatWasDrawnBeforeIt) {
  World w;
  w.create("Under").add<Sprite>().shapes.push_back(shape(Shape::Kind::Rect, {}, {1, 1}));
  w.create("Words").add<Label>().text = "Hi";
  Sprite& over = w.create("Over").add<Sprite>();
  over.order = 1;
  over.shapes.push_back(shape(Shape::Kind::Rect, {}, {1, 1}));
  RecordingPainter p;
  w.draw(p, kW, kH);
  EXPECT_EQ(p.calls, "ctxt");  // clear, under, text, over (and the bars with it)
}

// --- poses --------------------------------------------------------------------------------

TEST(Drawing, PosesFollowTheAnimatorOnTheObjectOrAnAncestor) {
  const Color red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  World w;
  Object& body = w.create("Enemy");
  Animator& anim = body.add<Animator>();
  Object& arm = w.create("Arm", &body);
  Sprite& s = arm.add<Sprite>();
  s.shapes.push_back(shape(Shape::Kind::Rect, {}, {1, 1}, 0, blue));
  s.poses = {{shape(Shape::Kind::Rect, {}, {1, 1}, 0, red)}, {shape(Shape::Kind::Rect, {}, {1, 1}, 0, green)}};
  s.poseParameter = "Enemy";
  auto colours = [&]() {
    RecordingPainter p;
    p.snaps = true;
    w.draw(p, kW, kH);
    std::string out;
    for (std::size_t i = 0; i < p.vertices.size(); i += 6) {
      Color c = p.vertices[i].color;
      out += c == red ? 'r' : c == green ? 'g' : c == blue ? 'b' : '.';
    }
    return out;
  };
  EXPECT_EQ(colours(), "br");  // the shapes first, then pose 0 (the parameter starts at 0)
  anim.setInteger("Enemy", 1);
  EXPECT_EQ(colours(), "bg");
  anim.setInteger("Enemy", 7);  // no such pose: the shapes alone
  EXPECT_EQ(colours(), "b");
  Animator& own = arm.add<Animator>();  // the nearest controller wins
  own.setInteger("Enemy", 0);
  EXPECT_EQ(colours(), "br");
}

// --- UI -----------------------------------------------------------------------------------

TEST(Drawing, CanvasChildrenAreInReferencePixels) {
  World w;
  Object& canvas = w.create("Canvas");
  canvas.add<Canvas>();
  Object& panel = w.create("Panel", &canvas);
  panel.add<Image>().size = {1280, 720};
  Object& title = w.create("Title", &canvas);
  title.setLocalPosition({-300, 310, 0});
  Label& label = title.add<Label>();
  label.text = "Level 1";
  label.fontSize = 32;
  label.align = Align::Left;
  for (auto [ww, wh] : {std::pair{1280, 720}, {640, 360}, {2560, 720}}) {
    SCOPED_TRACE(std::to_string(ww) + "x" + std::to_string(wh));
    RecordingPainter p;
    p.snaps = true;
    w.draw(p, ww, wh);
    Viewport vp = Camera::fit(ww, wh);
    float k = vp.h / 720;
    // The full-size image covers exactly the view.
    ASSERT_GE(p.vertices.size(), 6u);
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (std::size_t i = 0; i < 6; ++i) {
      x0 = std::min(x0, p.vertices[i].pos.x), x1 = std::max(x1, p.vertices[i].pos.x);
      y0 = std::min(y0, p.vertices[i].pos.y), y1 = std::max(y1, p.vertices[i].pos.y);
    }
    EXPECT_NEAR(x0, vp.x, 1e-2);
    EXPECT_NEAR(x1, vp.x + vp.w, 1e-2);
    EXPECT_NEAR(y0, vp.y, 1e-2);
    EXPECT_NEAR(y1, vp.y + vp.h, 1e-2);
    ASSERT_EQ(p.texts.size(), 1u);
    EXPECT_EQ(p.texts[0].utf8, "Level 1");
    EXPECT_NEAR(p.texts[0].pixelHeight, 32 * k, 1e-3);
    EXPECT_NEAR(p.texts[0].at.x, vp.x + (640 - 300) * k, 1e-2);
    EXPECT_NEAR(p.texts[0].at.y, vp.y + (360 - 310) * k, 1e-2);
    EXPECT_EQ(p.texts[0].align, Align::Left);
  }
}

TEST(Drawing, WorldLabelsScaleWithTheirObject) {
  World w;
  Object& parent = w.create("Sign");
  parent.setLocalScale({2, 2, 1});
  Object& o = w.create("Text", &parent);
  o.setLocalPosition({1, -1, 0});
  Label& l = o.add<Label>();
  l.text = "+25";
  l.fontSize = 0.5f;
  l.color = {250, 200, 40, 128};
  RecordingPainter p;
  w.draw(p, kW, kH);
  ASSERT_EQ(p.texts.size(), 1u);
  EXPECT_FLOAT_EQ(p.texts[0].pixelHeight, 0.5f * 2 * 72);
  EXPECT_FLOAT_EQ(p.texts[0].at.x, 640 + 2 * 72);
  EXPECT_FLOAT_EQ(p.texts[0].at.y, 360 + 2 * 72);
  EXPECT_EQ(p.texts[0].color, l.color);
  l.text.clear();
  w.draw(p, kW, kH);
  EXPECT_TRUE(p.texts.empty());
}

TEST(Drawing, LetterboxBarsCoverArtThatReachesPastTheView) {
  World w;
  w.create("Sky").add<Sprite>().shapes.push_back(shape(Shape::Kind::Rect, {}, {40, 40}));
  RecordingPainter p;
  w.draw(p, 2000, 720);  // bars 360 px wide on each side
  EXPECT_EQ(p.calls, "ct");
  // The last triangles are the bars, black and opaque over the sky.
  auto lastCover = [&](Vec2 at) {
    Color c{};
    for (std::size_t i = 0; i + 2 < p.vertices.size(); i += 3) {
      RecordingPainter one;
      one.vertices.assign(p.vertices.begin() + long(i), p.vertices.begin() + long(i) + 3);
      if (one.touched(at)) c = p.vertices[i].color;
    }
    return c;
  };
  EXPECT_EQ(lastCover({100, 360}), (Color{0, 0, 0, 255}));
  EXPECT_EQ(lastCover({1900, 360}), (Color{0, 0, 0, 255}));
  EXPECT_EQ(lastCover({1000, 360}), kWhite);
}

// --- effects ------------------------------------------------------------------------------

TEST(Drawing, TrailFollowsItsObjectTapersAndExpires) {
  World w;
  Object& arrow = w.create("Arrow");
  Trail& trail = arrow.add<Trail>();
  trail.lifetime = 0.1f;
  trail.width = 0.2f;
  RecordingPainter p;
  w.frame(kDt);
  w.draw(p, kW, kH);
  EXPECT_EQ(p.calls, "c");  // one point is no ribbon
  for (int i = 0; i < 20; ++i) {
    arrow.setPosition({-4 + 0.2f * float(i), 0, 0});
    w.frame(kDt);
  }
  w.draw(p, kW, kH);
  // Only the last 0.1 s is shown: from about 6 frames back to the object itself.
  Vec2 head = arrow.position().xy();
  EXPECT_TRUE(p.touched(px(head - Vec2{0.3f, 0})));
  EXPECT_FALSE(p.touched(px(head - Vec2{1.6f, 0})));
  EXPECT_FALSE(p.touched(px(head + Vec2{0.1f, 0})));
  // It tapers: full width near the head, thinner further back.
  EXPECT_TRUE(p.touched(px(head - Vec2{0.05f, 0.08f})));
  EXPECT_FALSE(p.touched(px(head - Vec2{0.9f, 0.08f})));
  // Standing still, it fades out completely.
  for (int i = 0; i < 12; ++i) w.frame(kDt);
  p.calls.clear();
  w.draw(p, kW, kH);
  EXPECT_EQ(p.calls, "c");
  EXPECT_FALSE(p.touched(px(head - Vec2{0.3f, 0})));
}

TEST(Drawing, ATrailOnAStraightEvenFlightTakesFewTrianglesAndKeepsItsTurns) {
  // The software renderer pays per triangle: points the chord between their neighbours already
  // draws (same place, width and colour) go, a turn stays.
  World w;
  Object& arrow = w.create("Arrow");
  Trail& trail = arrow.add<Trail>();
  trail.lifetime = 0.25f;
  trail.width = 0.2f;
  RecordingPainter p;
  p.snaps = true;
  for (int i = 0; i < 20; ++i) {
    arrow.setPosition({-4 + 0.2f * float(i), 0, 0});
    w.frame(kDt);
  }
  w.draw(p, kW, kH);
  const Vec2 head = arrow.position().xy();
  EXPECT_LE(p.vertices.size(), 3u * 6u) << "about 15 points, drawn as a few quads";
  EXPECT_TRUE(p.touched(px(head - Vec2{0.3f, 0})));
  EXPECT_TRUE(p.touched(px(head - Vec2{2.0f, 0})));
  EXPECT_TRUE(p.touched(px(head - Vec2{0.05f, 0.08f})));   // full width at the head
  EXPECT_FALSE(p.touched(px(head - Vec2{2.0f, 0.08f})));   // thin at the tail
  // Right, then straight up: the corner is kept, so the ribbon does not cut across it.
  trail.clear();
  for (int i = 0; i < 15; ++i) {
    const float t = 0.2f * float(i);
    arrow.setPosition(i < 8 ? Vec3{t, 0, 0} : Vec3{1.4f, t - 1.4f, 0});
    w.frame(kDt);
  }
  p.calls.clear();
  w.draw(p, kW, kH);
  EXPECT_TRUE(p.touched(px({1.3f, 0})));
  EXPECT_TRUE(p.touched(px({1.4f, 0.05f})));
  EXPECT_TRUE(p.touched(px({1.4f, 1.0f})));
  for (Vec2 inside : {Vec2{0.7f, 0.7f}, Vec2{1.0f, 0.4f}, Vec2{1.1f, 0.3f}})
    EXPECT_FALSE(p.touched(px(inside))) << "a chord across the turn at " << inside.x << "," << inside.y;
}

namespace {
/// Runs a world with or without a blood burst and returns the game's next random draw and what
/// the burst drew.
struct BurstRun {
  std::uint64_t nextDraw;
  std::vector<Vertex> drawn;
  bool aliveAtEnd;
};
BurstRun runBurst(bool withBurst, int frames) {
  Services services;
  services.seed = 42;
  World w(std::move(services));
  w.create("Before");
  if (withBurst) {
    Object& o = w.create("Blood");
    o.setPosition({1, 1, 0});
    Particles& ps = o.add<Particles>();
    ps.count = 24;
    ps.lifetime = 0.5f;
  }
  for (int i = 0; i < frames; ++i) w.frame(kDt);
  RecordingPainter p;
  w.draw(p, kW, kH);
  Object* o = w.find("Blood");
  return {w.random().next(), p.vertices, o && o->get<Particles>()->alive()};
}
}  // namespace

TEST(Drawing, ParticlesUseTheirOwnGeneratorAndFadeAway) {
  BurstRun plain = runBurst(false, 10), burst = runBurst(true, 10), again = runBurst(true, 10);
  EXPECT_EQ(plain.nextDraw, burst.nextDraw);  // the game's generator is untouched
  EXPECT_EQ(burst.drawn.size(), again.drawn.size());  // and the burst is the same every run
  ASSERT_FALSE(burst.drawn.empty());
  for (std::size_t i = 0; i < burst.drawn.size() && i < again.drawn.size(); ++i)
    ASSERT_EQ(burst.drawn[i].pos, again.drawn[i].pos);
  EXPECT_TRUE(burst.aliveAtEnd);
  // The particles spread out from where they were emitted, and fade with age.
  Vec2 origin = px({1, 1});
  float far = 0;
  std::uint8_t maxAlpha = 0;
  for (const Vertex& v : burst.drawn) {
    if (v.color == Color{0, 0, 0, 255}) continue;
    far = std::max(far, (v.pos - origin).length());
    maxAlpha = std::max(maxAlpha, v.color.a);
  }
  EXPECT_GT(far, 20);       // 10 frames at 1 to 3 units/s: up to 0.5 units, 36 px
  EXPECT_LT(maxAlpha, 255);
  EXPECT_GT(maxAlpha, 100);
  BurstRun late = runBurst(true, 40);  // past its lifetime
  EXPECT_FALSE(late.aliveAtEnd);
  EXPECT_EQ(late.drawn.size(), 0u);  // a 1280x720 window has no bars, so nothing at all
}

TEST(Drawing, ParticlesAreDotsWithTheCornersTheirSizeNeedsAllInOneBatch) {
  // Whole-pixel painter (the software renderer): a dot of a few pixels gets a handful of
  // corners, a big one many; either way its outline keeps to the circle and its area is the
  // disc's.
  struct Case {
    float size;        // world units
    int maxTriangles;  // per dot
  };
  for (Case c : {Case{0.08f, 4}, Case{2.0f, 40}}) {
    SCOPED_TRACE(c.size);
    World w;
    Particles& ps = w.create("Blood").add<Particles>();
    ps.count = 10;
    ps.size = c.size;
    w.frame(kDt);
    RecordingPainter p;
    p.snaps = true;
    w.draw(p, kW, kH);
    const float t = kDt / ps.lifetime;
    const float r = 0.5f * c.size * (1 - 0.4f * float(t)) * 72;
    const std::size_t perDot = p.vertices.size() / 10;
    ASSERT_EQ(perDot * 10, p.vertices.size());
    EXPECT_LE(perDot / 3, std::size_t(c.maxTriangles));
    for (std::size_t d = 0; d < 10; ++d) {
      float area = 0;
      std::vector<Vec2> corners;
      for (std::size_t i = d * perDot; i < (d + 1) * perDot; i += 3) {
        const Vec2 a = p.vertices[i].pos, b = p.vertices[i + 1].pos, e = p.vertices[i + 2].pos;
        area += 0.5f * std::fabs((b.x - a.x) * (e.y - a.y) - (b.y - a.y) * (e.x - a.x));
        for (Vec2 v : {a, b, e})
          if (std::find(corners.begin(), corners.end(), v) == corners.end()) corners.push_back(v);
      }
      Vec2 centre{};
      for (Vec2 v : corners) centre = centre + v * (1.0f / float(corners.size()));
      for (std::size_t i = d * perDot; i < (d + 1) * perDot; ++i)
        EXPECT_NEAR((p.vertices[i].pos - centre).length(), r, 0.4f);
      EXPECT_NEAR(area, kPi * r * r, 0.02f * kPi * r * r);
    }
  }
  // Bursts between sprites go to the painter in the frame's one list of triangles.
  World w;
  for (int i = 0; i < 3; ++i) {
    Object& o = w.create("Thing");
    o.setPosition({float(i), 0, 0});
    o.add<Sprite>().shapes.push_back(shape(Shape::Kind::Ellipse, {}, {0.5f, 0.5f}));
    w.create("Burst").add<Particles>();
  }
  w.frame(kDt);
  RecordingPainter p;
  w.draw(p, kW, kH);
  EXPECT_EQ(p.calls, "ct");
}

// --- steady state -------------------------------------------------------------------------

namespace {
/// Counts what it is given without keeping it, so it allocates nothing itself.
class CountingPainter : public Painter {
 public:
  long vertices = 0, texts = 0;
  void clear(Color) override {}
  void triangles(const Vertex*, int count) override { vertices += count; }
  void text(std::string_view, Vec2, float, Color, Align) override { ++texts; }
};
}  // namespace

TEST(Drawing, ASteadyFrameAllocatesNothing) {
  World w;
  Object& o = w.create("Archer");
  Sprite& s = o.add<Sprite>();
  Shape poly = shape(Shape::Kind::Polygon, {}, {1, 1});
  poly.points = {{0, 0}, {1, 0}, {0.5f, 1}};
  Shape line = shape(Shape::Kind::Line, {}, {1, 1});
  line.points = {{0, 0}, {1, 1}, {2, 0}};
  s.shapes = {shape(Shape::Kind::Rect, {}, {1, 2}), shape(Shape::Kind::Ellipse, {0, 1.5f}, {3, 3}),
              shape(Shape::Kind::Capsule, {1, 0}, {2, 0.3f}, 40), poly, line};
  s.poses = {{shape(Shape::Kind::Rect, {}, {1, 1})}};
  s.poseParameter = "Enemy";
  o.add<Animator>();
  w.create("Drag").add<LineRenderer>().points = {{0, 0, 0}, {2, 1, 0}, {3, 3, 0}};
  Object& fly = w.create("Fly");
  fly.add<Trail>();
  Object& blood = w.create("Blood");
  blood.add<Particles>().lifetime = 100;
  Object& canvas = w.create("Canvas");
  canvas.add<Canvas>();
  w.create("Panel", &canvas).add<Image>();
  w.create("Score", &canvas).add<Label>().text = "Score 100";
  CountingPainter p;
  for (int i = 0; i < 40; ++i) {  // warm up: the trail fills, scratch lists reach their size
    fly.setPosition({float(i) * 0.1f, 0, 0});
    w.frame(kDt);
    w.draw(p, 1920, 1080);
  }
  long before = p.vertices;
  gAllocations = 0;
  gCounting = true;
  for (int i = 0; i < 20; ++i) w.draw(p, 1920, 1080);
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_GT(p.vertices, before);
  EXPECT_EQ(p.texts, 60);
}

TEST(Drawing, TheBusyLevelDrawnIntoAWindowsPixelsAllocatesNothingOnceWarm) {
  // The rasteriser's path: primitives kept, binned by bands and drawn on threads, the
  // backdrop copied from a kept layer. Once its lists have grown, drawing allocates nothing.
  World w;
  w.log().setEcho(false);
  content::registerContent(w);
  w.loadScene(content::kFirstScene);
  app::BusyLevel busy;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 960, 540, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    platform::SdlPainter painter(renderer, platform::findFont("", nullptr), surface);
    for (int i = 0; i < 5 * 60; ++i) {
      busy(w);
      w.frame(kDt);
      if (i >= 4 * 60) {
        w.draw(painter, surface->w, surface->h);
        painter.finish();
      }
    }
    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 10; ++i) {  // the same frame: its labels' textures are made already
      w.draw(painter, surface->w, surface->h);
      painter.finish();
      SDL_RenderFlush(renderer);
    }
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_GE(painter.cachedLayers(), 1u);
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

TEST(Drawing, ALabelWhoseTextChangesAllocatesNothingOnceItsGlyphsAreKnown) {
  // A score counting up: every frame a line not drawn before. Once its digits (and the pairs
  // they make) have been seen at its size, its texture is one no longer drawn, put together
  // from glyphs already rendered.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 360, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    platform::SdlPainter painter(renderer, platform::findFont("", nullptr), surface);
    ASSERT_TRUE(painter.fontError().empty());
    std::string line;
    line.reserve(32);
    auto frame = [&](int score) {
      painter.clear({20, 30, 40, 255});
      line = "Score ";
      line += std::to_string(score);
      painter.text(line, {320, 100}, 28.0f, kWhite, Align::Center);
      painter.text(std::to_string(score * 7), {600, 40}, 41.6f, {255, 220, 90, 255}, Align::Right);
      painter.text("Coins", {40, 40}, 28.0f, kWhite, Align::Left);  // the same every frame
      painter.finish();
      SDL_RenderFlush(renderer);
    };
    for (int i = 0; i < 100; ++i) frame(1000 + i * 111);  // every digit after every other
    for (int i = 0; i < 100; ++i) frame(i * 10);
    const std::size_t composed = painter.composedLines();
    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 200; ++i) frame(5000 + i * 3);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0);
    EXPECT_EQ(painter.composedLines() - composed, 400u) << painter.wholeLines();  // two new lines a frame, none whole
    EXPECT_LE(painter.cachedTextures(), 12u);  // lines gone by lend their textures
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

TEST(Drawing, ASteadyFrameOfTheGameLoopAllocatesNothingEither) {
  // Bodies in flight (synced, stepped, written back), trails, a burst and the frame's services
  // with nothing to do: once warm, the update of a frame allocates nothing.
  World w;
  for (int i = 0; i < 20; ++i) {
    Object& o = w.create("Flyer");
    o.setPosition({float(i % 5), float(i / 5), 0});
    o.add<Body>().setVelocity({1, 4});
    o.add<Collider>().setSize({0.5f, 0.1f});
    o.add<Trail>();
  }
  w.create("Blood").add<Particles>().lifetime = 100;
  for (int i = 0; i < 30; ++i) w.frame(kDt);
  gAllocations = 0;
  gCounting = true;
  for (int i = 0; i < 30; ++i) w.frame(kDt);
  gCounting = false;
  EXPECT_EQ(gAllocations.load(), 0);
}

TEST(Drawing, ObjectsSentToInfinityDrawNothing) {
  World w;
  const float bad[] = {std::nanf(""), INFINITY, -INFINITY};
  for (float v : bad) {
    Object& o = w.create("Lost");
    o.setPosition({v, 0, 0});
    o.add<Sprite>().shapes.push_back(shape(Shape::Kind::Ellipse, {}, {1, 1}));
    w.create("Line").add<LineRenderer>().points = {{0, 0, 0}, {v, 1, 0}, {2, 2, 0}};
  }
  RecordingPainter p;
  w.draw(p, kW, kH);
  for (const Vertex& v : p.vertices) ASSERT_TRUE(std::isfinite(v.pos.x) && std::isfinite(v.pos.y));
}
