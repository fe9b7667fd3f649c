// The enemy side's templates and the level director of "Play".
//
// Every enemy template is a platform (Move) carrying its rider as a child: the platform grows
// from scale 0 to 0.6, so a rider drawn 1 unit wide is 0.6 units wide in the world. The archer's
// own y is its waist; at full size its feet are 0.6 below it, its neck 0.3 above (where the head
// zone begins) and the top of its head 0.57 above, so the collider, which covers legs to head,
// lets every zone be struck.
//
// The four archers read apart at a glance: 1 a red tunic with bare head, 2 a green hooded
// ranger, 3 a purple tabard over mail with a steel helmet on a stone platform, 4 a fire archer in
// black plate with gold trim and a red plume on an iron platform. The bosses are half as big
// again, caped and armoured in bronze, silver, gold and black.
#include <cmath>
#include <string>
#include <vector>

#include "enemies/balloon.h"
#include "enemies/boss.h"
#include "enemies/enemy.h"
#include "enemies/enemy_arrow.h"
#include "enemies/enemy_controller.h"
#include "enemies/move.h"
#include "player/destroy_this.h"
#include "scenes/art.h"
#include "scenes/content.h"
#include "scenes/layers.h"
#include "scenes/palette.h"

namespace content {
namespace {

using art::rect;
using art::ellipse;

using engine::Color;
using engine::Object;
using engine::Shape;
using engine::Vec2;
using engine::World;

// --- tuning ---------------------------------------------------------------------------------

/// Mass of every enemy arrow. An arrow launches at 2 × force / mass, so with the force bands
/// (x -7..-3, y 0.5..4) this mass sends the arrows of every target position across to the
/// player's side, about a fifth of them into the player and most others just past or short.
constexpr float kArrowMass = 1.1f;
constexpr Vec2 kArrowSize{0.8f, 0.12f};     // capsule: length, thickness
constexpr Vec2 kBossArrowSize{0.95f, 0.16f};
constexpr float kArrowLife = 6;             // seconds an enemy arrow stays, flying or stuck
constexpr float kSecondaryLife = 1.5f;      // the glancing arrow tumbles away quickly

/// Draw orders: balloons rise from behind the ground, enemies stand above the backdrop.
constexpr int kOrderBalloon = art::kOrderBehindGround;
constexpr int kOrderPlatform = 4;
constexpr int kOrderRider = 5;
constexpr int kOrderBow = 6;
constexpr int kOrderFlame = 7;
constexpr int kOrderArrow = 8;
constexpr int kOrderBar = 9;
constexpr int kOrderEffect = 12;

// --- shapes ---------------------------------------------------------------------------------

Shape poly(std::vector<Vec2> pts, Color col) {
  Shape sh;
  sh.kind = Shape::Kind::Polygon;
  sh.points = std::move(pts);
  sh.color = col;
  return sh;
}

Shape line(std::vector<Vec2> pts, float width, Color col) {
  Shape sh;
  sh.kind = Shape::Kind::Line;
  sh.points = std::move(pts);
  sh.width = width;
  sh.color = col;
  return sh;
}

void append(std::vector<Shape>& to, const std::vector<Shape>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

Color darker(Color c, float f = 0.7f) {
  return {static_cast<std::uint8_t>(c.r * f), static_cast<std::uint8_t>(c.g * f),
          static_cast<std::uint8_t>(c.b * f), c.a};
}

/// A star of n points (markers).
Shape star(float outer, float inner, int n, Color col) {
  std::vector<Vec2> pts{{0, 0}};
  for (int i = 0; i <= 2 * n; ++i) {
    const float a = engine::kPi * float(i) / float(n) + engine::kPi / 2;
    const float r = i % 2 == 0 ? outer : inner;
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return poly(std::move(pts), col);
}

// --- looks ----------------------------------------------------------------------------------

enum class Headgear { Hair, Hood, Helmet, GreatHelm, Crown };

struct Look {
  Color cloth;      // tunic, tabard or cape
  Color trousers;
  Color armour;     // breastplate or mail (alpha 0: none)
  Color trim;       // belt, rims
  Color head;       // hair, hood or helmet
  Headgear gear;
  Color plume;      // alpha 0: none
  bool cape = false;
  Color eye{30, 24, 20, 255};
};

constexpr Color kNone{0, 0, 0, 0};
constexpr Color kSteel{175, 180, 192, 255};
constexpr Color kBoot{52, 36, 24, 255};

const Look kArcherLooks[4] = {
    // 1: red tunic, bare head
    {palette::kEnemyCloth, {92, 62, 40, 255}, kNone, {70, 40, 24, 255}, {96, 58, 30, 255},
     Headgear::Hair, kNone},
    // 2: hooded bandit, mustard tunic under a leather jerkin
    {{214, 150, 36, 255}, {66, 50, 36, 255}, {120, 80, 44, 255}, {60, 40, 22, 255},
     {84, 52, 30, 255}, Headgear::Hood, kNone},
    // 3: purple tabard over mail, steel helmet
    {{118, 58, 168, 255}, {64, 64, 76, 255}, {150, 152, 164, 255}, {200, 200, 210, 255}, kSteel,
     Headgear::Helmet, kNone},
    // 4: black plate with gold, red plume (fire archer)
    {{58, 62, 76, 255}, {40, 42, 52, 255}, {72, 76, 92, 255}, palette::kGold, {52, 56, 70, 255},
     Headgear::GreatHelm, {210, 30, 30, 255}},
};

const Look kBossLooks[4] = {
    {{128, 30, 30, 255}, {70, 44, 30, 255}, {192, 122, 54, 255}, {120, 70, 30, 255},
     {176, 108, 44, 255}, Headgear::Helmet, kNone, true},
    {{40, 72, 168, 255}, {60, 64, 80, 255}, {204, 208, 218, 255}, {240, 240, 250, 255}, kSteel,
     Headgear::GreatHelm, {40, 72, 168, 255}, true},
    {{104, 40, 144, 255}, {80, 50, 30, 255}, {236, 190, 52, 255}, {255, 236, 140, 255},
     {236, 190, 52, 255}, Headgear::GreatHelm, {255, 255, 255, 255}, true},
    {{172, 20, 32, 255}, {30, 30, 36, 255}, {38, 38, 48, 255}, palette::kGold, {38, 38, 48, 255},
     Headgear::Crown, kNone, true, {255, 40, 40, 255}},
};

struct PlatformLook {
  Color top, body, trim;
  bool banner = false, spikes = false;
};

const PlatformLook kPlatformLooks[4] = {
    {palette::kWood, palette::kWoodDark, {70, 44, 22, 255}},
    {palette::kWood, palette::kWoodDark, {214, 150, 36, 255}, true},
    {{150, 150, 160, 255}, {112, 112, 124, 255}, {84, 84, 96, 255}},
    {{64, 64, 76, 255}, {40, 40, 50, 255}, palette::kGold, false, true},
};

// --- archer and boss figures (local units; feet at -1, neck at 0.5, facing left) --------------

std::vector<Shape> figureBase(const Look& k) {
  std::vector<Shape> s;
  if (k.cape) s.push_back(poly({{0.1f, 0.5f}, {0.34f, -0.78f}, {-0.05f, -0.7f}, {-0.12f, 0.5f}}, k.cloth));
  // quiver on the back
  s.push_back(rect({0.2f, 0.22f}, {0.12f, 0.46f}, palette::kWoodDark, -16));
  s.push_back(rect({0.27f, 0.48f}, {0.05f, 0.12f}, palette::kFletch, -16));
  s.push_back(rect({0.21f, 0.5f}, {0.05f, 0.12f}, palette::kFletch, -16));
  // legs and boots
  s.push_back(rect({-0.09f, -0.58f}, {0.14f, 0.8f}, k.trousers));
  s.push_back(rect({0.09f, -0.58f}, {0.14f, 0.8f}, darker(k.trousers, 0.85f)));
  s.push_back(rect({-0.12f, -0.95f}, {0.2f, 0.1f}, kBoot));
  s.push_back(rect({0.08f, -0.95f}, {0.2f, 0.1f}, kBoot));
  // torso: tunic, armour over it, belt
  s.push_back(rect({0, 0.15f}, {0.44f, 0.72f}, k.armour.a ? k.armour : k.cloth));
  if (k.armour.a && !k.cape) s.push_back(rect({-0.02f, 0.1f}, {0.18f, 0.62f}, k.cloth));
  if (k.armour.a && k.cape) s.push_back(rect({0, 0.32f}, {0.5f, 0.1f}, k.trim));
  s.push_back(rect({0, -0.17f}, {0.46f, 0.08f}, k.trim));
  // head
  const Color skin = palette::kSkin;
  switch (k.gear) {
    case Headgear::Hair:
      s.push_back(ellipse({0, 0.72f}, {0.4f, 0.42f}, skin));
      s.push_back(ellipse({0.04f, 0.85f}, {0.42f, 0.22f}, k.head));
      s.push_back(rect({0.14f, 0.74f}, {0.12f, 0.2f}, k.head));
      break;
    case Headgear::Hood:
      s.push_back(ellipse({0.03f, 0.74f}, {0.5f, 0.5f}, k.head));
      s.push_back(poly({{0.2f, 0.9f}, {0.36f, 0.62f}, {0.16f, 0.6f}}, k.head));
      s.push_back(ellipse({-0.05f, 0.7f}, {0.32f, 0.34f}, skin));
      break;
    case Headgear::Helmet:
      s.push_back(ellipse({0, 0.72f}, {0.4f, 0.42f}, skin));
      s.push_back(ellipse({0, 0.82f}, {0.46f, 0.3f}, k.head));
      s.push_back(rect({0, 0.76f}, {0.5f, 0.05f}, darker(k.head)));
      s.push_back(rect({-0.17f, 0.7f}, {0.04f, 0.14f}, darker(k.head)));
      break;
    case Headgear::GreatHelm:
      s.push_back(rect({0, 0.73f}, {0.44f, 0.44f}, k.head));
      s.push_back(rect({0, 0.94f}, {0.44f, 0.04f}, k.trim));
      s.push_back(rect({-0.1f, 0.76f}, {0.22f, 0.05f}, {14, 14, 18, 255}));
      break;
    case Headgear::Crown:
      s.push_back(ellipse({0, 0.72f}, {0.42f, 0.44f}, k.head));
      s.push_back(poly({{-0.2f, 0.88f}, {0.2f, 0.88f}, {0.2f, 1.04f}, {0.1f, 0.95f}, {0, 1.06f},
                        {-0.1f, 0.95f}, {-0.2f, 1.04f}},
                       k.trim));
      s.push_back(ellipse({0, 0.96f}, {0.05f, 0.05f}, {220, 20, 40, 255}));
      break;
  }
  if (k.plume.a) s.push_back(ellipse({0.1f, 1.0f}, {0.34f, 0.12f}, k.plume));
  // face: eye and nose on the left, toward the player
  if (k.gear != Headgear::GreatHelm) {
    s.push_back(ellipse({-0.1f, 0.74f}, {0.06f, 0.06f}, k.eye));
    if (k.gear != Headgear::Crown) s.push_back(ellipse({-0.19f, 0.69f}, {0.06f, 0.08f}, darker(skin, 0.88f)));
  }
  return s;
}

Shape arm(Vec2 shoulder, float angle, Color sleeve) {
  // A 0.42-long arm hanging from the shoulder, turned by `angle` (0: straight down).
  const Vec2 mid = shoulder + engine::rotate({0, -0.21f}, angle);
  return rect(mid, {0.11f, 0.42f}, sleeve, angle);
}

/// Poses by the animation parameter "Enemy" (0 idle, 1 aim, 2 body, 3 legs, 4 head, 5 cheer).
std::vector<std::vector<Shape>> archerPoses(const Look& k) {
  const Color sleeve = k.armour.a ? k.armour : k.cloth;
  const Vec2 front{-0.2f, 0.42f}, back{0.2f, 0.42f};
  const Color blood = palette::kBlood;
  std::vector<std::vector<Shape>> p(6);
  p[0] = {arm(front, -8, sleeve), arm(back, 8, sleeve)};
  // aiming: the bow arm turns with the bow; the back arm draws the string
  p[1] = {rect({0.1f, 0.4f}, {0.36f, 0.11f}, sleeve, 12)};
  p[2] = {arm(front, -40, sleeve), arm(back, 40, sleeve), ellipse({0.02f, 0.15f}, {0.22f, 0.2f}, blood)};
  p[3] = {arm(front, -20, sleeve), arm(back, 20, sleeve), ellipse({-0.09f, -0.55f}, {0.16f, 0.2f}, blood)};
  p[4] = {arm(front, -60, sleeve), arm(back, 60, sleeve), ellipse({-0.05f, 0.8f}, {0.2f, 0.14f}, blood),
          line({{-0.14f, 0.7f}, {-0.06f, 0.78f}}, 0.03f, {20, 20, 20, 255}),
          line({{-0.14f, 0.78f}, {-0.06f, 0.7f}}, 0.03f, {20, 20, 20, 255})};
  p[5] = {arm(front, -160, sleeve), arm(back, 160, sleeve)};
  return p;
}

/// The bow in its own space: +x points at the target (the bow object sits half a turn round
/// inside BowRotate). Poses by "Bow": 0 drawn with an arrow nocked, 1 released.
void bowShapes(engine::Sprite& s, const Look& k, bool boss) {
  const Color sleeve = k.armour.a ? k.armour : k.cloth;
  const Color wood = boss ? darker(k.trim, 0.8f) : palette::kWoodDark;
  s.shapes.push_back(rect({0.2f, 0}, {0.42f, 0.11f}, sleeve));
  s.shapes.push_back(ellipse({0.44f, 0}, {0.1f, 0.1f}, palette::kSkin));
  std::vector<Vec2> limb;
  for (int i = -6; i <= 6; ++i) {
    const float t = float(i) / 6;
    limb.push_back({0.36f + 0.12f * (1 - t * t), 0.42f * t});
  }
  s.shapes.push_back(line(limb, 0.06f, wood));
  const Vec2 tipTop{0.36f, 0.42f}, tipBottom{0.36f, -0.42f};
  s.poses.resize(2);
  s.poses[0] = {line({tipTop, {0.04f, 0}, tipBottom}, 0.02f, palette::kBowString),
                line({{0.04f, 0}, {0.62f, 0}}, 0.035f, palette::kArrowShaft),
                poly({{0.72f, 0}, {0.6f, 0.05f}, {0.6f, -0.05f}}, palette::kArrowHead)};
  s.poses[1] = {line({tipTop, tipBottom}, 0.02f, palette::kBowString)};
  s.poseParameter = "Bow";
}

Shape flame(Vec2 at, float size) {
  return ellipse(at, {size * 1.6f, size}, palette::kFire);
}

/// A flame, built once per size and shared by every sprite that shows one (fire arrows by the
/// hundred among them).
void flameShapes(engine::Sprite& s, float size) {
  static std::vector<std::pair<float, std::shared_ptr<const std::vector<engine::Shape>>>> kept;
  for (const auto& [keptSize, shapes] : kept)
    if (keptSize == size) {
      s.sharedShapes = shapes;
      return;
    }
  auto shapes = std::make_shared<const std::vector<engine::Shape>>(std::vector<engine::Shape>{
      flame({0, 0}, size), ellipse({0.02f, 0}, {size, size * 0.6f}, {255, 220, 80, 255})});
  kept.emplace_back(size, shapes);
  s.sharedShapes = shapes;
}

void lifeBar(Object& rider, Vec2 at, float width, engine::ObjectRef& bar, engine::ObjectRef& fill) {
  World& w = rider.world();
  Object& b = w.create("barlife", &rider);
  b.setLocalPosition({at.x, at.y, 0});
  auto& back = b.add<engine::Sprite>();
  back.order = kOrderBar;
  back.shapes.push_back(rect({0, 0}, {width + 0.06f, 0.16f}, palette::kLifeBack));
  Object& f = w.create("Mylife", &b);
  f.setLocalPosition({-width / 2, 0, 0});
  auto& fs = f.add<engine::Sprite>();
  fs.order = kOrderBar + 1;
  fs.shapes.push_back(rect({width / 2, 0}, {width, 0.1f}, palette::kLifeGreen));
  b.setActive(false);
  bar = &b;
  fill = &f;
}

/// Archers and bosses are drawn stockier than their shapes: the figure sits on a child widened
/// by `build`, which leaves the bow (turning inside the rider) unsheared. The poses follow the
/// rider's Animator.
constexpr float kArcherBuild = 1.3f;
constexpr float kBossBuild = 1.2f;

engine::Sprite& figure(Object& rider, float build) {
  Object& f = rider.world().create("Figure", &rider);
  f.setLocalScale({build, 1, 1});
  auto& s = f.add<engine::Sprite>();
  s.order = kOrderRider;
  s.poseParameter = "Enemy";
  return s;
}

void riderAnimator(Object& o, bool boss) {
  auto& a = o.add<engine::Animator>();
  if (boss)
    a.states = {{"Idle", "Enemy", 0, 1}, {"Aim", "Enemy", 1, 0.5f}, {"Hit", "Enemy", 2, 0.7f}};
  else
    a.states = {{"Idle", "Enemy", 0, 1},      {"Aim", "Enemy", 1, 0.5f},
                {"BodyHit", "Enemy", 2, 0.7f}, {"LegHit", "Enemy", 3, 0.7f},
                {"HeadHit", "Enemy", 4, 0.7f}, {"Cheer", "Enemy", 5, 1}};
}

void riderCollider(Object& o, Vec2 size) {
  auto& c = o.add<engine::Collider>();
  c.setShape(engine::Collider::Shape::Box);
  c.setSize(size);
  c.setOffset({0, -0.02f});
  c.setCategory(layers::kEnemy);
  c.setMask(layers::kPlayerArrow);
}

// --- platforms ------------------------------------------------------------------------------

/// The platform (template root): its art, box collider and Move; returns the Move.
Move& platform(Object& root, const PlatformLook& k, float width, bool withUp) {
  auto& s = root.add<engine::Sprite>();
  s.order = kOrderPlatform;
  s.shapes = {rect({0, -0.06f}, {width, 0.38f}, k.body), rect({0, 0.18f}, {width + 0.1f, 0.14f}, k.top),
              rect({0, -0.22f}, {width - 0.2f, 0.06f}, k.trim)};
  for (float x = -width / 2 + 0.3f; x < width / 2 - 0.1f; x += 0.5f)
    s.shapes.push_back(rect({x, -0.05f}, {0.04f, 0.3f}, darker(k.body, 0.8f)));
  if (k.banner)
    s.shapes.push_back(poly({{-0.3f, -0.25f}, {0.3f, -0.25f}, {0.3f, -0.7f}, {0, -0.55f}, {-0.3f, -0.7f}}, k.trim));
  if (k.spikes)
    for (float x = -width / 2 + 0.2f; x < width / 2; x += 0.4f)
      s.shapes.push_back(poly({{x - 0.1f, -0.25f}, {x + 0.1f, -0.25f}, {x, -0.48f}}, k.trim));
  auto& c = root.add<engine::Collider>();
  c.setShape(engine::Collider::Shape::Box);
  c.setSize({width, 0.5f});
  c.setCategory(layers::kEnemy);
  c.setMask(layers::kPlayerArrow);
  auto& m = root.add<Move>();
  m.up = withUp;
  m.Particle = root.world().findTemplate("PlatformPuff");
  return m;
}

// --- the archer templates "Enemy-1" .. "Enemy-4" ---------------------------------------------

void buildArcher(Object& root, int level) {
  World& w = root.world();
  const Look& k = kArcherLooks[level - 1];
  const bool fire = level == 4;
  Move& move = platform(root, kPlatformLooks[level - 1], 2.0f, level % 2 == 0);

  Object& rider = w.create("Archer", &root);
  rider.setTag("Enemy");
  rider.setLocalPosition({0, 1.25f, 0});  // feet on the platform's top
  auto& body = figure(rider, kArcherBuild);
  body.shapes = figureBase(k);
  body.poses = archerPoses(k);
  riderAnimator(rider, false);
  riderCollider(rider, {0.5f * kArcherBuild, 1.95f});

  Object& bowRotate = w.create("BowRotate", &rider);
  bowRotate.setLocalPosition({-0.05f, 0.38f, 0});
  Object& bow = w.create("Bow", &bowRotate);
  bow.setLocalAngle(180);
  auto& bowArt = bow.add<engine::Sprite>();
  bowArt.order = kOrderBow;
  bowShapes(bowArt, k, false);
  bow.add<engine::Animator>().states = {{"Drawn", "Bow", 0, 0.5f}, {"Released", "Bow", 1, 0.5f}};
  Object& shootpoint = w.create("Shootpoint", &bow);
  shootpoint.setLocalPosition({0.6f, 0, 0});

  auto& e = rider.add<Enemy>();
  e.EnemyLevel = level;
  e.Bow = &bow;
  e.Shootpoint = &shootpoint;
  e.BowRotate = &bowRotate;
  e.Arrow = w.findTemplate(fire ? "FireArrow" : "EnemyArrow");
  e.DeadEnemy = w.findTemplate("DeadEnemy-" + std::to_string(level));
  e.EnemyForceX = -5;
  e.EnemyForceY = 2;
  e.Coin = w.findTemplate("Coin");
  e.Ground = &root;
  e.HeadShotTemplate = w.findTemplate("HeadShotMark");
  lifeBar(rider, {0, 1.2f}, 0.84f, e.barlife, e.Mylife);
  if (fire) {
    Object& f = w.create("Fire", &bow);
    f.setLocalPosition({0.72f, 0, 0});
    auto& fs = f.add<engine::Sprite>();
    fs.order = kOrderFlame;
    flameShapes(fs, 0.14f);
    e.Fire = &f;
  }
  move.Enemy = &rider;
}

// --- the boss templates "Boss-1" .. "Boss-4" --------------------------------------------------

struct BossTuning {
  float shootingTime, damage1, damage2, hitPosition;
};

// Each boss aims faster, takes less per hit and offers a smaller head than the one before.
constexpr BossTuning kBossTuning[4] = {
    {1.0f, 34, 20, 0.35f},
    {0.85f, 28, 15, 0.4f},
    {0.7f, 22, 12, 0.45f},
    {0.55f, 17, 9, 0.5f},
};
constexpr float kBossScale = 1.5f;  // the boss figure against an archer's

void buildBoss(Object& root, int n) {
  World& w = root.world();
  const Look& k = kBossLooks[n - 1];
  PlatformLook plat{{150, 150, 160, 255}, {104, 104, 116, 255}, k.cloth, true, n == 4};
  Move& move = platform(root, plat, 2.8f, n % 2 == 1);

  Object& rider = w.create("BossRider", &root);
  rider.setTag("Enemy");
  rider.setLocalPosition({0, 0.25f + kBossScale, 0});
  rider.setLocalScale({kBossScale, kBossScale, 1});
  auto& body = figure(rider, kBossBuild);
  body.shapes = figureBase(k);
  // A big bow held low when idle, raised when aiming, and a red flash when hit.
  const Color bowWood = darker(k.trim, 0.8f);
  std::vector<Vec2> limb;
  for (int i = -6; i <= 6; ++i) {
    const float t = float(i) / 6;
    limb.push_back({-0.12f * (1 - t * t), 0.5f * t});
  }
  auto bowAt = [&](Vec2 at, float angle) {
    Shape s = line(limb, 0.07f, bowWood);
    s.center = at;
    s.angle = angle;
    Shape string = line({{0, 0.5f}, {0, -0.5f}}, 0.02f, palette::kBowString);
    string.center = at;
    string.angle = angle;
    return std::vector<Shape>{s, string};
  };
  body.poses.resize(3);
  body.poses[0] = {arm({-0.2f, 0.42f}, -10, k.armour), arm({0.2f, 0.42f}, 10, k.armour)};
  append(body.poses[0], bowAt({-0.3f, -0.1f}, 20));
  body.poses[1] = {rect({-0.32f, 0.45f}, {0.36f, 0.11f}, k.armour, -25),
                   rect({0.06f, 0.44f}, {0.34f, 0.11f}, k.armour)};
  append(body.poses[1], bowAt({-0.5f, 0.52f}, -25));
  body.poses[2] = {arm({-0.2f, 0.42f}, -50, k.armour), arm({0.2f, 0.42f}, 50, k.armour),
                   ellipse({0, 0.3f}, {0.6f, 1.4f}, {255, 40, 40, 90})};
  riderAnimator(rider, true);
  riderCollider(rider, {0.5f * kBossBuild, 1.95f});

  Object& shootpoint = w.create("Shootpoint", &rider);
  shootpoint.setLocalPosition({-0.62f, 0.5f, 0});

  auto& b = rider.add<Boss>();
  const BossTuning& t = kBossTuning[n - 1];
  b.ShootingTime = t.shootingTime;
  b.Damage1 = t.damage1;
  b.Damage2 = t.damage2;
  b.HitPosition = t.hitPosition;
  b.Shootpoint = &shootpoint;
  b.Arrow = w.findTemplate("BossArrow");
  b.DeadEnemy = w.findTemplate("DeadBoss-" + std::to_string(n));
  b.EnemyForceX = -5;
  b.EnemyForceY = 2;
  b.Coin = w.findTemplate("Coin");
  b.HeadShotTemplate = w.findTemplate("HeadShotMark");
  lifeBar(rider, {0, 1.22f}, 1.0f, b.barlife, b.Mylife);
  move.Enemy = &rider;
}

// --- falling bodies ---------------------------------------------------------------------------

void buildFallen(Object& root, const Look& k, float scale, float build) {
  root.setLocalScale({scale, scale, 1});
  auto& s = figure(root, build);
  s.poseParameter.clear();
  s.shapes = figureBase(k);
  append(s.shapes, archerPoses(k)[4]);
  s.tint = {210, 200, 200, 255};
  auto& body = root.add<engine::Body>();
  body.setAngularDamping(0.5f);
  auto& c = root.add<engine::Collider>();
  c.setSize({0.5f * build, 1.9f});
  c.setCategory(layers::kPickup);
  c.setMask(layers::kPickupMask);
  c.setFriction(0.8f);
  root.add<DestroyThis>().Timer = 2;
}

// --- arrows -----------------------------------------------------------------------------------

struct ArrowLook {
  Vec2 size;
  Color shaft, head, fletch, trail;
};

bool operator==(const ArrowLook& a, const ArrowLook& b) {
  return a.size == b.size && a.shaft == b.shaft && a.head == b.head && a.fletch == b.fletch &&
         a.trail == b.trail;
}

/// An arrow's shapes, built once per look and shared by every arrow of that look (archers shoot
/// them by the hundred).
std::shared_ptr<const std::vector<engine::Shape>> arrowShapes(const ArrowLook& k) {
  struct Kept {
    ArrowLook look;
    std::shared_ptr<const std::vector<engine::Shape>> shapes;
  };
  static std::vector<Kept> kept;
  for (const Kept& e : kept)
    if (e.look == k) return e.shapes;
  const float half = k.size.x / 2;
  auto shapes = std::make_shared<const std::vector<engine::Shape>>(std::vector<engine::Shape>{
      line({{-half + 0.04f, 0}, {half - 0.1f, 0}}, k.size.y * 0.35f, k.shaft),
      poly({{half, 0}, {half - 0.14f, 0.06f}, {half - 0.14f, -0.06f}}, k.head),
      poly({{-half + 0.02f, 0}, {-half + 0.16f, 0}, {-half + 0.06f, 0.07f}, {-half - 0.04f, 0.07f}}, k.fletch),
      poly({{-half + 0.02f, 0}, {-half + 0.16f, 0}, {-half + 0.06f, -0.07f}, {-half - 0.04f, -0.07f}}, k.fletch)});
  kept.push_back({k, shapes});
  return shapes;
}

/// An enemy arrow: a dynamic body whose trigger capsule meets the ground and the player's side
/// (layers::kEnemyArrowMask), drawn along its own x axis with the point at +x.
EnemyArrow& buildArrow(Object& root, const ArrowLook& k, std::uint16_t mask) {
  World& w = root.world();
  const float half = k.size.x / 2;
  auto& s = root.add<engine::Sprite>();
  s.order = kOrderArrow;
  s.sharedShapes = arrowShapes(k);
  auto& trail = root.add<engine::Trail>();
  trail.color = k.trail;
  trail.width = 0.05f;
  trail.lifetime = 0.18f;
  trail.order = kOrderArrow - 1;
  root.add<engine::Body>();
  auto& c = root.add<engine::Collider>();
  c.setShape(engine::Collider::Shape::Capsule);
  c.setSize(k.size);
  c.setTrigger(true);
  c.setCategory(layers::kEnemyArrow);
  c.setMask(mask);
  c.setDensity(1);
  c.setDensity(kArrowMass / EnemyArrow::shapeMass(root));  // the launch divides by the same mass
  Object& point = w.create("BloodPoint", &root);
  point.setLocalPosition({half, 0, 0});
  auto& a = root.add<EnemyArrow>();
  a.BloodPoint = &point;
  a.BloodParticle = w.findTemplate("EnemyArrowBlood");
  a.SecondaryArrowTemplate = w.findTemplate("SecondaryArrow");
  root.add<DestroyThis>().Timer = kArrowLife;
  return a;
}

const ArrowLook kEnemyArrowLook{kArrowSize, palette::kArrowShaft, palette::kArrowHead,
                                palette::kEnemyCloth, {255, 255, 255, 90}};
const ArrowLook kBossArrowLook{kBossArrowSize, {40, 34, 30, 255}, {90, 90, 100, 255},
                               {150, 20, 30, 255}, {120, 20, 30, 110}};

// --- effects ----------------------------------------------------------------------------------

void burst(Object& root, Color color, int count, float speedMax, float gravity, float life) {
  auto& p = root.add<engine::Particles>();
  p.order = kOrderEffect;
  p.color = color;
  p.count = count;
  p.speedMin = speedMax * 0.3f;
  p.speedMax = speedMax;
  p.gravity = gravity;
  p.lifetime = life;
  root.add<DestroyThis>().Timer = life + 0.05f;
}

void addEffect(World& w, const char* name, Color color, int count, float speed, float gravity,
               float life) {
  w.addTemplate({name, [=](Object& root) { burst(root, color, count, speed, gravity, life); }});
}

// --- balloons ---------------------------------------------------------------------------------

const Color kBalloonColors[3] = {{222, 52, 64, 255}, {62, 130, 232, 255}, {72, 190, 92, 255}};

void buildBalloon(Object& root, int n) {
  World& w = root.world();
  const Color col = kBalloonColors[n - 1];
  auto& s = root.add<engine::Sprite>();
  s.order = kOrderBalloon;
  s.shapes = {line({{0, -0.4f}, {0.05f, -0.62f}, {-0.03f, -0.82f}, {0.03f, -1.02f}}, 0.02f, {240, 240, 240, 220}),
              poly({{0, -0.36f}, {0.06f, -0.45f}, {-0.06f, -0.45f}}, darker(col)),
              ellipse({0, 0}, {0.62f, 0.78f}, col),
              ellipse({-0.13f, 0.16f}, {0.12f, 0.22f}, {255, 255, 255, 120})};
  auto& c = root.add<engine::Collider>();
  c.setShape(engine::Collider::Shape::Circle);
  c.setRadius(0.34f);
  c.setTrigger(true);
  c.setCategory(layers::kBalloon);
  c.setMask(layers::kPlayerArrow);
  Object& target = w.create("Target", &root);
  auto& b = root.add<Balloon>();
  b.Particle = w.findTemplate("BalloonBurst-" + std::to_string(n));
  b.Coin = w.findTemplate("Coin");
  b.Target = &target;
}

}  // namespace

void registerEnemyTemplates(World& world) {
  // Effects first: the templates below look them up when their copies are built.
  addEffect(world, "PlatformPuff", {236, 236, 240, 220}, 14, 1.6f, 0, 0.5f);
  addEffect(world, "FireBurst", palette::kFire, 22, 2.4f, 2, 0.55f);
  addEffect(world, "EnemyArrowBlood", palette::kBlood, 16, 2.2f, -6, 0.5f);
  for (int n = 1; n <= 3; ++n)
    addEffect(world, ("BalloonBurst-" + std::to_string(n)).c_str(), kBalloonColors[n - 1], 18, 2.6f,
              -3, 0.45f);
  world.addTemplate({"HeadShotMark", [](Object& root) {
                       auto& s = root.add<engine::Sprite>();
                       s.order = kOrderEffect;
                       s.shapes = {star(0.36f, 0.16f, 8, palette::kGold),
                                   star(0.2f, 0.09f, 8, {220, 30, 30, 255})};
                       auto& p = root.add<engine::Particles>();
                       p.order = kOrderEffect;
                       p.color = palette::kGold;
                       p.count = 12;
                       p.gravity = 0;
                       root.add<DestroyThis>().Timer = 0.7f;
                     }});

  world.addTemplate({"Coin", [](Object& root) {
                       auto& s = root.add<engine::Sprite>();
                       s.order = kOrderEffect;
                       s.shapes = {ellipse({0, 0}, {0.3f, 0.3f}, darker(palette::kGold, 0.8f)),
                                   ellipse({0, 0}, {0.22f, 0.22f}, palette::kGold),
                                   rect({0, 0}, {0.05f, 0.13f}, darker(palette::kGold, 0.75f)),
                                   ellipse({-0.05f, 0.06f}, {0.05f, 0.07f}, {255, 250, 220, 220})};
                       root.add<engine::Body>();
                       auto& c = root.add<engine::Collider>();
                       c.setShape(engine::Collider::Shape::Circle);
                       c.setRadius(0.15f);
                       c.setRestitution(0.35f);
                       c.setCategory(layers::kPickup);
                       c.setMask(layers::kPickupMask);
                       root.add<DestroyThis>().Timer = 2.5f;
                     }});
  for (int n = 1; n <= 4; ++n) {
    world.addTemplate({"DeadEnemy-" + std::to_string(n), [n](Object& root) {
                         buildFallen(root, kArcherLooks[n - 1], Move::kFullScale, kArcherBuild);
                       }});
    world.addTemplate({"DeadBoss-" + std::to_string(n), [n](Object& root) {
                         buildFallen(root, kBossLooks[n - 1], Move::kFullScale * kBossScale, kBossBuild);
                       }});
  }

  // Arrows. The glancing arrow meets the player and the ground but not the shield: spawned at
  // the point where its arrow met the shield, it would meet it again at once and glance for ever.
  world.addTemplate({"SecondaryArrow", [](Object& root) {
                       EnemyArrow& a = buildArrow(root, kEnemyArrowLook, layers::kGlancingArrowMask);
                       root.setTag("SecondaryArrow");
                       a.SecondaryArrow = true;
                       a.RotateSpeed = 720;
                       a.BloodParticle = nullptr;
                       a.SecondaryArrowTemplate = nullptr;
                       root.get<DestroyThis>()->Timer = kSecondaryLife;
                     }});
  world.addTemplate({"EnemyArrow", [](Object& root) {
                       buildArrow(root, kEnemyArrowLook, layers::kEnemyArrowMask);
                       root.setTag("EnemyArrow");
                     }});
  world.addTemplate({"FireArrow", [](Object& root) {
                       ArrowLook look = kEnemyArrowLook;
                       look.trail = {255, 140, 30, 150};
                       look.fletch = palette::kGold;
                       EnemyArrow& a = buildArrow(root, look, layers::kEnemyArrowMask);
                       root.setTag("EnemyArrow");
                       Object& f = root.world().create("Fire", &root);
                       f.setLocalPosition({kArrowSize.x / 2 - 0.06f, 0, 0});
                       auto& fs = f.add<engine::Sprite>();
                       fs.order = kOrderArrow + 1;
                       flameShapes(fs, 0.13f);
                       a.Fire = &f;
                       a.FireParticle = root.world().findTemplate("FireBurst");
                     }});
  world.addTemplate({"BossArrow", [](Object& root) {
                       buildArrow(root, kBossArrowLook, layers::kEnemyArrowMask);
                       root.setTag("BossArrow");
                     }});

  for (int n = 1; n <= 3; ++n)
    world.addTemplate({"Balloon-" + std::to_string(n), [n](Object& root) { buildBalloon(root, n); }});
  for (int n = 1; n <= 4; ++n) {
    world.addTemplate({"Enemy-" + std::to_string(n), [n](Object& root) { buildArcher(root, n); }});
    world.addTemplate({"Boss-" + std::to_string(n), [n](Object& root) { buildBoss(root, n); }});
  }
}

void buildEnemies(World& world) {
  // The director is one of the level's objects: hidden while the main menu is up, it starts
  // when play begins, with "Player" and the target positions live.
  Object& o = world.create("EnemyController");
  auto& d = o.add<EnemyController>();
  d.Targets.resize(17);
  for (int n = 1; n <= 4; ++n) {
    d.Enemy.push_back(world.findTemplate("Enemy-" + std::to_string(n)));
    d.Boss.push_back(world.findTemplate("Boss-" + std::to_string(n)));
  }
  for (int n = 1; n <= 3; ++n) d.Balloons.push_back(world.findTemplate("Balloon-" + std::to_string(n)));
  d.OutPut1.resize(2);
  d.OutPut2.resize(4);
  d.OutPut3.resize(4);
  d.OutPut4.resize(4);
  o.setActive(false);
}

}  // namespace content
