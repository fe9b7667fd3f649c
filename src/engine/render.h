// Drawing: the camera, the painter that backends implement, and the drawable components.
//
// Camera: orthographic, 10 world units tall, centred at (0, 0), a fixed 16:9 view letterboxed into
// the window; the pointer is mapped through the same transform. Everything is drawn in world
// space; canvases (ui.h) only scale their children into reference pixels and sort above the world.
//
// Order: world drawables by `order`, then by creation; then each canvas by its sorting order,
// its drawables in hierarchy order (later siblings on top). Only live, enabled drawables draw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/picture.h"

namespace engine {

struct Vertex {
  Vec2 pos;  // pixels
  Color color;
};

enum class Align { Left, Center, Right };

/// What a backend draws with (SDL in the window and for screenshots; nothing headless).
class Painter {
 public:
  virtual ~Painter() = default;
  virtual void clear(Color c) = 0;
  /// A list of triangles, three vertices each, in pixels.
  virtual void triangles(const Vertex* v, int count) = 0;
  /// One line of text; `at` is the anchor (left, centre or right end of the baseline box's middle).
  virtual void text(std::string_view utf8, Vec2 at, float pixelHeight, Color color, Align align) = 0;
  /// False for painters that put vertices on whole pixels (SDL's software renderer): shapes are
  /// then drawn without their half-pixel feathered edge, which such a painter cannot place.
  virtual bool subpixel() const { return true; }
  /// A picture mapped onto a quad (corners in pixels: top left, top right, bottom right, bottom
  /// left), tinted. `slot` names the drawable that shows it (one texture each) and `version`
  /// changes whenever the pixels do, so an unchanged picture is not uploaded again and a video
  /// updates its one texture in place. Painters that cannot draw pictures draw nothing.
  virtual void picture(std::uint64_t /*slot*/, const Picture& /*p*/, std::uint64_t /*version*/,
                       const Vec2 /*quad*/[4], Color /*tint*/) {}

  // The still bottom of a frame (the backdrop; over a world where nothing moves, also the
  // canvases' panels, pages and labels) kept as a picture, so it is drawn once and only copied
  // after. Right after clear(), World::draw asks for the picture of a key (a digest of
  // everything in it and of the frame's size). A painter that keeps one copies it over the
  // whole frame and returns true. Otherwise World::draw may open a layer with that key: every
  // draw up to endLayer() goes into a new picture, cleared like the frame, which endLayer()
  // copies onto the frame; a painter that cannot returns false and is drawn into as usual.
  // The picture replaces pixels (no blending), so the frame is the same as drawn directly.
  // While a clip is on, drawCachedLayer copies the picture within the clip alone (a painter that
  // cannot returns false): the sides of a wide window are the kept backdrop's sides.
  virtual bool drawCachedLayer(std::uint64_t /*key*/) { return false; }

  /// Limits what is drawn from now on to a rectangle of pixels (`on` false: the whole frame
  /// again). False, changing nothing, for a painter that cannot.
  virtual bool clip(bool /*on*/, int /*x*/, int /*y*/, int /*w*/, int /*h*/) { return false; }
  virtual bool beginLayer(std::uint64_t /*key*/) { return false; }
  virtual void endLayer() {}
};

/// Measures one line of text as the text backend draws it: its advance width at a height, in the
/// units of the height. Layout (labels beside icons, panels that fit their text) asks this rather
/// than guessing, and the window and the headless runner measure with the same font, so both lay
/// out alike and a run lays out the same every time.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  virtual float width(std::string_view utf8, float height) = 0;
};

/// The twin for runs with no font at hand: each character (UTF-8 code point) is 0.6 of the
/// height wide, near DejaVu Sans Bold's average.
class EstimatedTextMetrics : public TextMetrics {
 public:
  float width(std::string_view utf8, float height) override;
};

/// World drawables below this order are the scene's backdrop (sky, hills, ground): on a window
/// wider than 16:9 they are drawn on into the sides, where everything else is cut off.
inline constexpr int kBackdropOrderBelow = -50;

/// Where the 16:9 view lands in a window of the given size.
struct Viewport {
  float x = 0, y = 0, w = 1280, h = 720;  // pixels
};

/// The edges of a window the game keeps its view clear of (a phone's notch, rounded corners,
/// the home indicator), in pixels.
struct SafeInsets {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const SafeInsets&) const = default;
};

class Camera {
 public:
  static constexpr float kViewHeight = 10.0f;
  static constexpr float kAspect = 16.0f / 9.0f;
  static constexpr float kViewWidth = kViewHeight * kAspect;
  /// The largest 16:9 rectangle centred in a window (letterbox or pillarbox).
  static Viewport fit(int windowW, int windowH);
  /// The same inside the window's safe area: the largest 16:9 rectangle within the window less
  /// its insets, centred in the window as far as the insets allow (so that equal insets on both
  /// sides change nothing where the bars are wider than they are). An inset that is not a
  /// number or below zero counts as none, one beyond a quarter of its side as a quarter.
  static Viewport fit(int windowW, int windowH, const SafeInsets& safe);
  static Vec2 worldToScreen(Vec2 world, const Viewport& vp);
  static Vec2 screenToWorld(Vec2 pixel, const Viewport& vp);
  /// Pixels per world unit in a viewport.
  static float scale(const Viewport& vp) { return vp.h / kViewHeight; }
};

/// A primitive of a sprite, in the object's local space.
struct Shape {
  enum class Kind { Rect, Ellipse, Capsule, Polygon, Line };
  Kind kind = Kind::Rect;
  Vec2 center{};
  Vec2 size{1, 1};          // Rect, Ellipse, Capsule: full extents; Line: (length unused)
  float angle = 0;          // degrees, about center
  Color color = kWhite;
  std::vector<Vec2> points;  // Polygon (convex or fan-able from points[0]); Line: polyline;
                             // both relative to center and turned by angle
  float width = 0.05f;       // Line thickness
  /// Edges of a Rect or Polygon drawn without the feathered strip a subpixel painter gives an
  /// edge, one bit each: bit i is the edge from outline point i to point i + 1 (a Polygon's
  /// points; a Rect's corners, the kEdge bits below). For edges hidden under an opaque shape of
  /// the same sprite drawn after this one, where a soft edge is never seen: the fill then
  /// reaches the exact edge and the strip's two triangles are saved. Painters on whole pixels
  /// draw no strips anyway, so to them this changes nothing.
  std::uint32_t bareEdges = 0;
  /// A Rect's edges in bareEdges: along -y, along +x, along +y, along -x (its local axes).
  static constexpr std::uint32_t kEdgeLowY = 1, kEdgeHighX = 2, kEdgeHighY = 4, kEdgeLowX = 8;
};

/// Everything that draws derives from this.
class Drawable : public Component {
 public:
  /// World drawables: lower orders draw first. Within a canvas hierarchy order rules.
  int order = 0;
  struct Context;
  virtual void draw(Context& ctx) = 0;
  Drawable* asDrawable() final { return this; }
};

/// Shapes drawn at the object's transform. With poses set, the pose is chosen by an integer
/// parameter of the Animator on the same object (or the nearest ancestor): poses[value].
class Sprite : public Drawable {
  QV_COMPONENT(Sprite)
 public:
  std::vector<Shape> shapes;
  /// Shapes shared by every copy of a template (an arrow's look), built once and never changed
  /// afterwards; drawn before `shapes`. Copies that come and go by the hundred take them from
  /// here instead of each building its own.
  std::shared_ptr<const std::vector<Shape>> sharedShapes;
  std::vector<std::vector<Shape>> poses;  // optional, drawn after `shapes`
  std::string poseParameter;
  Color tint = kWhite;  // multiplies every shape's colour
  /// Promises that shapes, tint and place stay as they are while shown (scenery): a run of such
  /// sprites at the bottom of the world's order is drawn once and kept as a picture. Breaking
  /// the promise costs only speed; a change is noticed and the picture drawn again.
  bool still = false;
  void draw(Context& ctx) override;
  /// A digest of what draw() would draw at this place (shapes, poses, tint), for cached layers.
  std::uint64_t digest() const;
};

/// A polyline through world-space points, like a drag line.
class LineRenderer : public Drawable {
  QV_COMPONENT(LineRenderer)
 public:
  std::vector<Vec3> points;  // world positions
  float width = 0.05f;
  Color color = kWhite;
  void setPositions(std::vector<Vec3> p) { points = std::move(p); }
  int positionCount() const { return static_cast<int>(points.size()); }
  void draw(Context& ctx) override;
};

/// A fading ribbon behind a moving object. Disable the component to hide it.
class Trail : public Drawable {
  QV_COMPONENT(Trail)
 public:
  float lifetime = 0.25f;  // seconds a point stays
  float width = 0.08f;
  Color color{255, 255, 255, 160};
  ~Trail() override;
  void clear() { kept_ = 0; }
  /// Joins the world's trails, which take their objects' positions once a frame in one pass,
  /// after the every-frame steps (World::followTrails): a trail has no step of its own.
  void start() override;
  void onRemove() override;
  void draw(Context& ctx) override;
  /// Takes the object's position at game time `now`.
  void follow(double now) { follow(object().position().xy(), now); }

 protected:
  void onEnabledChanged() override;

 private:
  friend class World;
  void join();
  void leave();
  void follow(Vec2 at, double now);
  /// How many of the kept points have not expired: the newest ones younger than the lifetime at
  /// the last follow (the newest point's time).
  int live() const;
  static constexpr std::size_t kNotListed = ~std::size_t{0};
  std::size_t listed_ = kNotListed;  // place in the world's trails
  static constexpr int kMax = 32;  // a power of two: the ring's indices wrap by a mask
  static_assert((kMax & (kMax - 1)) == 0);
  struct Point {
    Vec2 at;
    double time;
  };
  // The newest kept_ points end at head_, oldest first. Points are not dropped as they expire:
  // their times only grow toward the newest, so the ones still alive are always the newest, and
  // live() counts them when the trail is drawn; following a flying object is then one store.
  Point points_[kMax];
  int head_ = 0, kept_ = 0;
};

/// A burst of coloured particles that fly and fade; simulated without physics and with a
/// generator of its own, so effects never change the game's random draws.
class Particles : public Drawable {
  QV_COMPONENT(Particles)
 public:
  int count = 16;
  float lifetime = 0.6f;
  float speedMin = 1, speedMax = 3;
  float size = 0.08f;
  float gravity = -6;
  float spreadDegrees = 360;  // around the object's facing direction
  Color color{200, 20, 20, 255};
  ~Particles() override;
  void start() override;
  void update() override;
  void draw(Context& ctx) override;
  bool alive() const { return age_ < lifetime; }

 private:
  struct P {
    Vec2 at, v;
  };
  /// Buffers of removed bursts, kept with their room for the next bursts (blood, coins).
  static std::vector<std::vector<P>>& spareBuffers();
  std::vector<P> ps_;
  float age_ = 0;
};

/// Internal: what a drawable needs while drawing.
struct Drawable::Context {
  Painter& painter;
  Viewport viewport;
  /// Scratch buffer reused from frame to frame (no allocation in steady state).
  std::vector<Vertex>& scratch;
  Vec2 toScreen(Vec2 world) const { return Camera::worldToScreen(world, viewport); }
  float pixelsPerUnit() const { return Camera::scale(viewport); }
  /// Appends the triangles of a shape placed by an object's transform, tinted.
  void addShape(const Shape& s, const Object& at, Color tint);
  /// A point in an object's local space, in pixels.
  Vec2 localToScreen(const Object& at, Vec2 local) const;
  void flush();
};

}  // namespace engine
