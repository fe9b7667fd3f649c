// The player's side of the content: the player with bow, preview, life bar and shield; the
// player's arrows; the falling body, the preview dot and the blood effect.
//
// Layout (world units): "Player" and "BowController" stand at (-6.8, -1.5) on the rise at the
// left; the feet are 0.95 below, at y -2.45. The hit zones of DragNShoot are measured from
// "BowController": head from 0.13 above it, legs from 0.3 below it, so the figure is drawn with
// its neck at +0.13 and its hips at -0.3.
#include <cmath>
#include <vector>

#include "player/arrow.h"
#include "player/bow.h"
#include "player/destroy_this.h"
#include "player/drag_n_shoot.h"
#include "player/line.h"
#include "player/three_arrow.h"
#include "scenes/content.h"

#include "scenes/art.h"
#include "scenes/layers.h"
#include "scenes/palette.h"

namespace content {

namespace {

using art::rect;
using art::ellipse;
using art::polygon;
using art::polyline;

using engine::Color;
using engine::Object;
using engine::Shape;
using engine::Vec2;
using engine::World;

// --- where things are ------------------------------------------------------------------------
constexpr engine::Vec3 kPlayerAt{-6.8f, -1.5f, 0};
constexpr Vec2 kBowPivot{0.34f, 0.08f};  // the bow hand, in the player's space
constexpr Vec2 kShotPoint{0.06f, 0};      // the nocked arrow's centre, in the bow's space
constexpr int kPreviewDots = 12;
// Drag bounds per axis: a drag of up to 5 units each way reaches the fastest shot.
constexpr Vec2 kMinPower{-5, -5};
constexpr Vec2 kMaxPower{5, 5};

// Player arrows go 10 s after launch, stuck or not, so a long level never piles them up (at
// five intense-shooting arrows a second that is at most about fifty at once).
constexpr float kArrowLifetime = 10;
constexpr float kBloodLifetime = 1;

// Draw order of the world drawables (the backdrop stays below 0).
constexpr int kOrderBody = 10;
constexpr int kOrderBow = 11;
constexpr int kOrderArrow = 12;
constexpr int kOrderShield = 14;
constexpr int kOrderBar = 16;
constexpr int kOrderDots = 18;
constexpr int kOrderLine = 19;

// --- shape helpers ---------------------------------------------------------------------------
/// A rounded limb from a to b.
Shape limb(Vec2 a, Vec2 b, float thickness, Color col) {
  Vec2 d = b - a;
  Shape s;
  s.kind = Shape::Kind::Capsule;
  s.center = (a + b) * 0.5f;
  s.size = {d.length() + thickness, thickness};
  s.angle = std::atan2(d.y, d.x) * engine::kRadToDeg;
  s.color = col;
  return s;
}

/// Points of an arc on an ellipse centred at c, from a0 to a1 degrees.
std::vector<Vec2> arc(Vec2 c, Vec2 radii, float a0, float a1, int n) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= n; ++i) {
    float a = (a0 + (a1 - a0) * float(i) / float(n)) * engine::kDegToRad;
    pts.push_back({c.x + radii.x * std::cos(a), c.y + radii.y * std::sin(a)});
  }
  return pts;
}

/// Points of an arc as a fan polygon: centre first.
std::vector<Vec2> fan(Vec2 c, float r, float a0, float a1, int n) {
  std::vector<Vec2> pts{c};
  for (Vec2 p : arc(c, {r, r}, a0, a1, n)) pts.push_back(p);
  return pts;
}

// --- the archer ------------------------------------------------------------------------------
constexpr Color kTrousers{44, 58, 96, 255};
constexpr Color kSleeve{36, 88, 168, 255};
constexpr Color kHood{34, 110, 70, 255};
constexpr Color kHoodDark{24, 80, 50, 255};
constexpr Color kBoot{70, 44, 24, 255};
constexpr Color kEye{30, 24, 24, 255};
constexpr Color kHurt{230, 30, 30, 150};
constexpr Color kBelt{90, 58, 30, 255};

/// A pose of the archer, in the player's space (origin at "BowController").
struct Pose {
  float lean = 0;      // upper body turned about the hips, degrees (positive leans back)
  float headTilt = 0;  // the head turned on top of that
  Vec2 frontElbow{0.06f, -0.12f}, frontHand{0.08f, -0.32f};  // relative to the shoulder
  Vec2 backElbow{-0.06f, -0.12f}, backHand{-0.07f, -0.32f};
  Vec2 frontKnee{0.07f, -0.62f}, frontFoot{0.1f, -0.93f};
  Vec2 backKnee{-0.06f, -0.62f}, backFoot{-0.1f, -0.93f};
  bool bowOnBack = false;
  bool xEyes = false;
  bool squint = false;
  int hurt = -1;  // zone flashed red: 0 body, 1 legs, 2 head
};

std::vector<Shape> archer(const Pose& p) {
  const Vec2 hip{0, -0.3f};
  auto upper = [&](Vec2 q) { return hip + engine::rotate(q - hip, p.lean); };
  const Vec2 neck = upper({0, 0.13f});
  const Vec2 shoulder = upper({0, 0.08f});
  const float headAngle = p.lean + p.headTilt;
  const Vec2 head = neck + engine::rotate({0, 0.22f}, headAngle);
  auto onHead = [&](Vec2 q) { return head + engine::rotate(q, headAngle); };
  auto arm = [&](Vec2 q) { return shoulder + engine::rotate(q, p.lean); };

  std::vector<Shape> s;
  // Quiver on the back, with fletchings showing.
  const Vec2 quiver = upper({-0.17f, -0.02f});
  s.push_back(rect(quiver, {0.13f, 0.44f}, palette::kWood, p.lean - 18));
  for (int i = 0; i < 3; ++i) {
    Vec2 tip = quiver + engine::rotate({-0.03f + 0.03f * float(i), 0.27f}, p.lean - 18);
    s.push_back(polygon({tip + Vec2{-0.03f, -0.05f}, tip + Vec2{0.03f, -0.05f}, tip + Vec2{0, 0.04f}},
                        i == 1 ? palette::kEnemyCloth : palette::kFletch));
  }
  if (p.bowOnBack) {
    // Slung across the back: the limbs show above the shoulder and below the hip.
    std::vector<Vec2> limbs, string;
    for (Vec2 q : arc({0.1f, 0}, {0.16f, 0.5f}, 100, 260, 14))
      limbs.push_back(upper(Vec2{-0.08f, -0.12f} + engine::rotate(q, -28)));
    string = {limbs.front(), limbs.back()};
    s.push_back(polyline(string, 0.02f, palette::kBowString));
    s.push_back(polyline(limbs, 0.07f, palette::kWoodDark));
    s.push_back(polyline(limbs, 0.04f, palette::kWood));
  }
  // Back arm and leg, behind the body.
  s.push_back(limb(shoulder, arm(p.backElbow), 0.09f, kSleeve));
  s.push_back(limb(arm(p.backElbow), arm(p.backHand), 0.08f, kSleeve));
  s.push_back(ellipse(arm(p.backHand), {0.09f, 0.09f}, palette::kSkin));
  s.push_back(limb(hip + Vec2{-0.05f, 0}, p.backKnee, 0.12f, kTrousers));
  s.push_back(limb(p.backKnee, p.backFoot, 0.11f, kTrousers));
  s.push_back(ellipse(p.backFoot + Vec2{0.04f, -0.01f}, {0.18f, 0.08f}, kBoot));
  s.push_back(limb(hip + Vec2{0.05f, 0}, p.frontKnee, 0.12f, kTrousers));
  s.push_back(limb(p.frontKnee, p.frontFoot, 0.11f, kTrousers));
  s.push_back(ellipse(p.frontFoot + Vec2{0.04f, -0.01f}, {0.18f, 0.08f}, kBoot));
  // Tunic, belt, collar.
  s.push_back(limb(hip + Vec2{0, 0.02f}, neck, 0.32f, palette::kPlayerCloth));
  s.push_back(rect(upper({0, -0.26f}), {0.34f, 0.06f}, kBelt, p.lean));
  s.push_back(rect(upper({0.04f, -0.26f}), {0.06f, 0.07f}, palette::kGold, p.lean));
  // Head: face, hood, eye, nose.
  s.push_back(ellipse(head, {0.38f, 0.38f}, palette::kSkin));
  s.push_back(polygon(fan(head, 0.215f, 40 + headAngle, 230 + headAngle, 12), kHood));
  s.push_back(polygon({onHead({-0.17f, -0.1f}), onHead({-0.3f, -0.22f}), onHead({-0.08f, -0.18f})},
                      kHoodDark));
  s.push_back(ellipse(onHead({0.17f, -0.02f}), {0.07f, 0.06f}, palette::kSkin));
  const Vec2 eye = onHead({0.09f, 0.03f});
  if (p.xEyes) {
    s.push_back(polyline({eye + Vec2{-0.035f, -0.035f}, eye + Vec2{0.035f, 0.035f}}, 0.025f, kEye));
    s.push_back(polyline({eye + Vec2{-0.035f, 0.035f}, eye + Vec2{0.035f, -0.035f}}, 0.025f, kEye));
  } else if (p.squint) {
    s.push_back(polyline({eye + Vec2{-0.04f, 0.02f}, eye + Vec2{0.03f, -0.01f}}, 0.025f, kEye));
  } else {
    s.push_back(ellipse(eye, {0.045f, 0.055f}, kEye));
  }
  s.push_back(polyline({onHead({0.06f, -0.1f}), onHead({0.13f, -0.09f})}, 0.02f,
                       p.hurt >= 0 ? kEye : Color{150, 80, 70, 255}));
  // Front arm, in front of the body.
  s.push_back(limb(shoulder, arm(p.frontElbow), 0.09f, kSleeve));
  s.push_back(limb(arm(p.frontElbow), arm(p.frontHand), 0.08f, kSleeve));
  s.push_back(ellipse(arm(p.frontHand), {0.09f, 0.09f}, palette::kSkin));
  // Where the hit landed.
  if (p.hurt == 2) {
    s.push_back(ellipse(head, {0.44f, 0.44f}, kHurt.withAlpha(110)));
    s.push_back(polygon({onHead({0.05f, 0.22f}), onHead({0.1f, 0.34f}), onHead({0.0f, 0.3f})},
                        palette::kBlood));
  } else if (p.hurt == 0) {
    s.push_back(ellipse(upper({0, -0.08f}), {0.46f, 0.56f}, kHurt));
  } else if (p.hurt == 1) {
    s.push_back(ellipse(p.frontKnee, {0.3f, 0.3f}, kHurt));
    s.push_back(ellipse(p.frontKnee + Vec2{0.05f, 0.02f}, {0.07f, 0.07f}, palette::kBlood));
  }
  return s;
}

Pose idlePose() {
  Pose p;
  p.bowOnBack = true;
  return p;
}

Pose aimPose() {
  Pose p;
  p.frontElbow = {0.17f, 0.01f};
  p.frontHand = kBowPivot - Vec2{0, 0.08f};  // at the bow's grip (the shoulder is at y 0.08)
  p.backElbow = {-0.18f, -0.05f};
  p.backHand = {-0.05f, 0.0f};
  p.frontKnee = {0.12f, -0.6f};
  p.frontFoot = {0.21f, -0.93f};
  p.backKnee = {-0.1f, -0.6f};
  p.backFoot = {-0.19f, -0.93f};
  return p;
}

Pose bodyHitPose() {
  Pose p;
  p.lean = 14;
  p.squint = true;
  p.frontElbow = {0.14f, -0.02f};
  p.frontHand = {0.22f, 0.1f};
  p.backElbow = {-0.14f, -0.04f};
  p.backHand = {-0.24f, 0.06f};
  p.frontKnee = {0.1f, -0.6f};
  p.frontFoot = {0.18f, -0.93f};
  p.hurt = 0;
  return p;
}

Pose legHitPose() {
  Pose p;
  p.lean = -12;
  p.squint = true;
  p.frontElbow = {0.12f, -0.16f};
  p.frontHand = {0.2f, -0.34f};
  p.frontKnee = {0.2f, -0.5f};
  p.frontFoot = {0.24f, -0.74f};  // the hit leg lifted
  p.backKnee = {-0.04f, -0.62f};
  p.backFoot = {-0.08f, -0.93f};
  p.hurt = 1;
  return p;
}

Pose headHitPose() {
  Pose p;
  p.lean = 8;
  p.headTilt = 24;
  p.xEyes = true;
  p.frontElbow = {0.1f, 0.08f};
  p.frontHand = {0.16f, 0.26f};
  p.backElbow = {-0.12f, 0.06f};
  p.backHand = {-0.14f, 0.26f};
  p.hurt = 2;
  return p;
}

Pose fallenPose() {
  Pose p;
  p.xEyes = true;
  p.headTilt = 15;
  p.frontElbow = {0.12f, 0.1f};
  p.frontHand = {0.2f, 0.26f};
  p.backElbow = {-0.12f, 0.1f};
  p.backHand = {-0.2f, 0.26f};
  p.frontKnee = {0.12f, -0.58f};
  p.frontFoot = {0.2f, -0.86f};
  return p;
}

// --- the bow ---------------------------------------------------------------------------------
// The bow's space: x along the aim, the grip at the origin, the tips at (-0.15, +-0.42).
constexpr Vec2 kTipTop{-0.15f, 0.42f}, kTipBottom{-0.15f, -0.42f};
constexpr float kStringPulled = -0.4f;

std::vector<Shape> bowLimbs() {
  std::vector<Shape> s;
  s.push_back(polyline(arc({-0.18f, 0}, {0.18f, 0.43f}, -80, 80, 18), 0.06f, palette::kWoodDark));
  s.push_back(polyline(arc({-0.18f, 0}, {0.18f, 0.43f}, -70, 70, 14), 0.035f, palette::kWood));
  s.push_back(rect({0.0f, 0}, {0.07f, 0.14f}, palette::kWoodDark));
  return s;
}

/// The arrow's art: shaft, head and fletching, centred so that x runs from -0.46 to 0.55.
/// Hundreds fly at once, and the page's painter gives every edge a soft strip of two
/// triangles: edges that lie under a part drawn later (the fletchings' along the shaft, the
/// shaft's ends under the nock and the head, the nock's inside the shaft, the light's inside the head)
/// go without one.
std::vector<Shape> arrowArt(Color fletch, Vec2 at = {}) {
  auto o = [&](float x, float y) { return Vec2{x, y} + at; };
  auto bare = [](Shape s, std::uint32_t edges) {
    s.bareEdges = edges;
    return s;
  };
  std::vector<Shape> s;
  s.push_back(bare(polygon({o(-0.46f, 0.015f), o(-0.3f, 0.015f), o(-0.36f, 0.085f), o(-0.5f, 0.085f)}, fletch), 1));
  s.push_back(bare(polygon({o(-0.46f, -0.015f), o(-0.3f, -0.015f), o(-0.36f, -0.085f), o(-0.5f, -0.085f)}, fletch), 1));
  s.push_back(bare(rect(o(-0.04f, 0), {0.84f, 0.035f}, palette::kArrowShaft), Shape::kEdgeLowX | Shape::kEdgeHighX));
  s.push_back(polygon({o(0.38f, 0.065f), o(0.55f, 0), o(0.38f, -0.065f)}, palette::kArrowHead));
  s.push_back(bare(polygon({o(0.38f, 0.065f), o(0.46f, 0.03f), o(0.38f, 0.0f)}, Color{220, 224, 230, 255}), 2));
  s.push_back(bare(rect(o(-0.44f, 0), {0.04f, 0.05f}, palette::kWoodDark), Shape::kEdgeHighX));  // nock
  return s;
}

std::vector<Shape> bowDrawn() {
  std::vector<Shape> s = bowLimbs();
  for (Shape& a : arrowArt(palette::kFletch, kShotPoint)) s.push_back(a);
  s.push_back(polyline({kTipTop, {kStringPulled, 0}, kTipBottom}, 0.018f, palette::kBowString));
  s.push_back(ellipse({kStringPulled, 0}, {0.1f, 0.1f}, palette::kSkin));  // the drawing hand
  s.push_back(ellipse({0.0f, 0}, {0.1f, 0.1f}, palette::kSkin));          // the bow hand
  return s;
}

std::vector<Shape> bowReleased() {
  std::vector<Shape> s = bowLimbs();
  s.push_back(polyline({kTipTop, kTipBottom}, 0.018f, palette::kBowString));
  s.push_back(ellipse({0.0f, 0}, {0.1f, 0.1f}, palette::kSkin));
  return s;
}

// --- templates -------------------------------------------------------------------------------
enum class ArrowKind { Ordinary, Intense, Triple, Side };

void buildArrow(Object& root, ArrowKind kind) {
  World& w = root.world();
  root.setTag("Arrow");

  Color fletch = palette::kFletch;
  Color trailColor{255, 255, 255, 150};
  if (kind == ArrowKind::Intense) {
    fletch = palette::kFire;
    trailColor = Color{255, 150, 40, 170};
  } else if (kind == ArrowKind::Triple || kind == ArrowKind::Side) {
    fletch = palette::kGold;
    trailColor = Color{255, 220, 90, 170};
  }

  auto& body = root.add<engine::Body>();
  body.setBullet(true);  // fast and thin: continuous collision against moving targets too
  auto& col = root.add<engine::Collider>();
  col.setShape(engine::Collider::Shape::Capsule);
  col.setSize({1.0f, 0.08f});
  col.setOffset({0.04f, 0});
  col.setCategory(layers::kPlayerArrow);
  col.setMask(layers::kPlayerArrowMask);
  col.setFriction(0.6f);
  auto& trail = root.add<engine::Trail>();
  trail.order = kOrderArrow - 1;
  trail.lifetime = 0.18f;
  trail.width = 0.05f;
  trail.color = trailColor;
  auto& sprite = root.add<engine::Sprite>();
  sprite.order = kOrderArrow;
  sprite.shapes = arrowArt(fletch);
  root.add<DestroyThis>().Timer = kArrowLifetime;

  Object& tip = w.create("BloodPoint", &root);
  tip.setLocalPosition({0.5f, 0, 0});

  engine::TemplateRef blood = w.findTemplate("BloodParticle");
  if (kind == ArrowKind::Side) {
    auto& a = root.add<ThreeArrow>();
    a.BloodParticle = blood;
    a.BloodPoint = tip.ref();
    return;
  }
  auto& a = root.add<Arrow>();
  a.BloodParticle = blood;
  a.BloodPoint = tip.ref();
  a.IntenseShooting = kind == ArrowKind::Intense;
  a.ThreeArrows = kind == ArrowKind::Triple;
  a.AnotherOne = w.findTemplate("SideArrow");
}

void buildDeadPlayer(Object& root) {
  auto& body = root.add<engine::Body>();
  body.setAngularDamping(0.5f);
  auto& col = root.add<engine::Collider>();
  col.setShape(engine::Collider::Shape::Capsule);
  col.setSize({0.36f, 1.5f});
  col.setOffset({0, -0.2f});
  col.setFriction(0.8f);
  col.setCategory(layers::kPickup);
  col.setMask(layers::kPickupMask);
  auto& sprite = root.add<engine::Sprite>();
  sprite.order = kOrderBody;
  sprite.shapes = archer(fallenPose());
}

void buildPreviewDot(Object& root) {
  // White with a dark rim: readable on sky, ground and the dark menu panels alike.
  auto& sprite = root.add<engine::Sprite>();
  sprite.order = kOrderDots;
  sprite.shapes = {ellipse({}, {0.16f, 0.16f}, palette::kDotOutline),
                   ellipse({}, {0.11f, 0.11f}, palette::kDot)};
}

void buildBlood(Object& root) {
  auto& p = root.add<engine::Particles>();
  p.order = kOrderArrow + 1;
  p.count = 14;
  p.lifetime = 0.55f;
  p.speedMin = 0.8f;
  p.speedMax = 2.6f;
  p.size = 0.08f;
  p.color = palette::kBlood;
  root.add<DestroyThis>().Timer = kBloodLifetime;
}

std::vector<Shape> shieldArt() {
  return {ellipse({0, 0}, {0.5f, 1.86f}, Color{150, 210, 255, 70}),
          ellipse({0, 0}, {0.38f, 1.74f}, palette::kShield),
          polyline(arc({-0.05f, 0}, {0.17f, 0.8f}, -60, 60, 14), 0.04f, Color{220, 240, 255, 170})};
}

std::vector<Shape> threeShotArt() {
  // Three bright arrows fanned out: the armed three-arrow shot, readable on any background.
  std::vector<Shape> s{ellipse({0.04f, 0}, {0.86f, 0.5f}, Color{20, 20, 30, 120})};
  for (float a : {22.0f, 0.0f, -22.0f}) {
    Vec2 d = engine::rotate({1, 0}, a);
    Vec2 n{-d.y, d.x};
    Vec2 tail = Vec2{-0.3f, 0} + d * 0.08f, head = Vec2{-0.3f, 0} + d * 0.62f;
    s.push_back(polyline({tail, head}, 0.04f, palette::kUiText));
    s.push_back(polygon({head + n * 0.06f, head + d * 0.12f, head - n * 0.06f}, palette::kGold));
    s.push_back(polygon({tail + d * 0.1f, tail + n * 0.06f, tail - d * 0.02f}, palette::kGold));
    s.push_back(polygon({tail + d * 0.1f, tail - d * 0.02f, tail - n * 0.06f}, palette::kGold));
  }
  return s;
}

}  // namespace

void registerPlayerTemplates(World& world) {
  // Effects first: the arrow templates look them up while they are built.
  world.addTemplate({"BloodParticle", buildBlood});
  world.addTemplate({"PreviewDot", buildPreviewDot});
  world.addTemplate({"DeadPlayer", buildDeadPlayer});
  world.addTemplate({"SideArrow", [](Object& o) { buildArrow(o, ArrowKind::Side); }});
  world.addTemplate({"Arrow", [](Object& o) { buildArrow(o, ArrowKind::Ordinary); }});
  world.addTemplate({"IntenseArrow", [](Object& o) { buildArrow(o, ArrowKind::Intense); }});
  world.addTemplate({"TripleArrow", [](Object& o) { buildArrow(o, ArrowKind::Triple); }});
}

void buildPlayer(World& world) {
  // The body, with its poses picked by the parameter "Player".
  Object& player = world.create("Player");
  player.setTag("Player");
  player.setLocalPosition(kPlayerAt);
  auto& anim = player.add<engine::Animator>();
  anim.states = {{"Idle", "Player", 0, 1}, {"Aim", "Player", 1, 1}, {"BodyHit", "Player", 2, 0.5f},
                 {"LegHit", "Player", 3, 0.5f}, {"HeadHit", "Player", 4, 0.5f}};
  auto& body = player.add<engine::Sprite>();
  body.order = kOrderBody;
  body.poseParameter = "Player";
  body.poses = {archer(idlePose()), archer(aimPose()), archer(bodyHitPose()),
                archer(legHitPose()), archer(headHitPose())};

  // The controller, created before the bow so that it steps first in every frame: the bow reads
  // what the controller wrote in the same frame.
  Object& controller = world.create("BowController", &player);
  controller.setTag("Player");  // enemy arrows recognise the player by this tag
  auto& line = controller.add<engine::LineRenderer>();
  line.order = kOrderLine;
  line.width = 0.04f;
  line.color = Color{255, 255, 255, 170};
  controller.add<::Line>();
  auto& shoot = controller.add<DragNShoot>();
  // Enemy and boss arrows reach the player through this trigger. It spans the figure from the
  // soles (-0.975) to the top of the hood (+0.575), and is thick enough that the fastest arrow
  // cannot step over it.
  auto& hitBox = controller.add<engine::Collider>();
  hitBox.setShape(engine::Collider::Shape::Box);
  hitBox.setSize({0.6f, 1.55f});
  hitBox.setOffset({0, -0.2f});
  hitBox.setTrigger(true);
  hitBox.setCategory(layers::kPlayer);
  hitBox.setMask(layers::kEnemyArrow);

  // The bow's turning object stays live all the time (it must see every press); the drawn bow
  // under it is what comes out and is put away.
  Object& pivot = world.create("BowPivot", &controller);
  pivot.setLocalPosition({kBowPivot.x, kBowPivot.y, 0});
  auto& bow = pivot.add<::Bow>();
  Object& bowArt = world.create("Bow", &pivot);
  bowArt.add<engine::Animator>().states = {{"Drawn", "Bow", 0, 1}, {"Released", "Bow", 1, 0.4f}};
  auto& bowSprite = bowArt.add<engine::Sprite>();
  bowSprite.order = kOrderBow;
  bowSprite.poseParameter = "Bow";
  bowSprite.poses = {bowDrawn(), bowReleased()};
  bowArt.setActive(false);
  Object& shotPoint = world.create("ShotPoint", &pivot);
  shotPoint.setLocalPosition({kShotPoint.x, kShotPoint.y, 0});

  Object& dots = world.create("Point-Target", &player);
  dots.setActive(false);

  // Life bar above the head; the fill shrinks towards its left end.
  Object& bar = world.create("LifeBar", &player);
  bar.setLocalPosition({-0.42f, 0.78f, 0});
  auto& barBack = bar.add<engine::Sprite>();
  barBack.order = kOrderBar;
  barBack.shapes = {rect({0.42f, 0}, {0.9f, 0.16f}, Color{10, 10, 14, 220}),
                    rect({0.42f, 0}, {0.84f, 0.1f}, palette::kLifeBack)};
  Object& fill = world.create("Mylife", &bar);
  fill.setLocalPosition({0.02f, 0, 0});
  auto& fillSprite = fill.add<engine::Sprite>();
  fillSprite.order = kOrderBar + 1;
  fillSprite.shapes = {rect({0.4f, 0}, {0.8f, 0.1f}, palette::kLifeGreen),
                       rect({0.4f, 0.025f}, {0.8f, 0.025f}, Color{150, 240, 150, 255})};
  bar.setActive(false);

  Object& marker = world.create("ThreeShotSprite", &player);
  marker.setLocalPosition({0.05f, 1.12f, 0});
  auto& markerSprite = marker.add<engine::Sprite>();
  markerSprite.order = kOrderBar;
  markerSprite.shapes = threeShotArt();
  marker.setActive(false);

  // The shield stands in front of the player; enemy arrows recognise it by its name.
  Object& shield = world.create("Shield", &player);
  shield.setLocalPosition({0.75f, -0.2f, 0});
  auto& shieldSprite = shield.add<engine::Sprite>();
  shieldSprite.order = kOrderShield;
  shieldSprite.shapes = shieldArt();
  auto& shieldBox = shield.add<engine::Collider>();
  shieldBox.setShape(engine::Collider::Shape::Box);
  shieldBox.setSize({0.5f, 1.86f});
  shieldBox.setTrigger(true);
  shieldBox.setCategory(layers::kShield);
  shieldBox.setMask(layers::kEnemyArrow);
  shield.setActive(false);

  shoot.barlife = bar.ref();
  shoot.Mylife = fill.ref();
  shoot.Bow = bowArt.ref();
  shoot.DeadPlayer = world.findTemplate("DeadPlayer");
  shoot.minPower = kMinPower;
  shoot.maxPower = kMaxPower;
  shoot.ThreeShotSprite = marker.ref();
  shoot.ShotPoint = shotPoint.ref();

  bow.shotPoint = shotPoint.ref();
  bow.point = world.findTemplate("PreviewDot");
  bow.numberOfPoints = kPreviewDots;
  bow.Parent = dots.ref();
}

}  // namespace content
