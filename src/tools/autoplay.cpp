#include "tools/autoplay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "enemies/balloon.h"
#include "enemies/boss.h"
#include "enemies/enemy.h"
#include "enemies/enemy_arrow.h"
#include "enemies/move.h"
#include "game/manage.h"
#include "player/arrow.h"
#include "player/drag_n_shoot.h"
#include "player/three_arrow.h"
#include "scenes/layers.h"

namespace app {

bool AutoplaySummary::allWon(const AutoplaySettings& settings) const {
  return error.empty() && int(levels.size()) == settings.lastLevel - settings.firstLevel + 1 &&
         std::all_of(levels.begin(), levels.end(), [](const LevelResult& r) { return r.won; });
}

namespace {

using engine::Object;
using engine::Vec2;
using engine::World;

// --- the view and the finger --------------------------------------------------------------

constexpr float kViewHalfWidth = 8.8f;   // inside the 16:9 view (x up to 8.89) with a margin
constexpr float kViewHalfHeight = 4.9f;  // inside y -5..5
constexpr float kPressFloor = -3.3f;     // a press must land above y -3.4 to start an aim
constexpr Vec2 kPreferredPress{-2.0f, 0.5f};
/// Frames the finger stays at the aim point before it lifts, so that the bow has turned and
/// the force has been written from the final position.
constexpr int kHoldFrames = 3;
/// Seconds before an archer or boss shoots from which any hit on it will do; before that only a
/// head shot that holds over kSureWidth degrees of aim is taken.
constexpr float kPatience = 1.0f;
constexpr float kSureWidth = 0.5f;
/// Seconds without a shot between plans when nothing could be aimed at (keeps the search cheap).
constexpr double kReplanWait = 0.1;
/// The beginner: frames it drags before letting go, seconds it takes before each aim, and the
/// spread (one standard deviation) of its error in angle (degrees) and in pull (a fraction).
constexpr int kBeginnerHoldFrames = 20;
constexpr double kBeginnerPause = 0.9;
constexpr float kBeginnerAngleError = 2.5f;
constexpr float kBeginnerPullError = 0.07f;

// --- the player's launch rules --------------------------------------------------------------

struct PowerBounds {
  Vec2 min{-5, -5}, max{5, 5};
};

/// The launch-speed table of the player's ordinary and three-arrow shots.
float launchSpeed(Vec2 force) {
  const float s = (force.x + force.y) * 0.5f;
  if (s < 1) return s + 4;
  if (s <= 3) return s + 8;
  return s + 10;
}

struct Launch {
  float angle = 0;  // degrees, [0, 360)
  float speed = 0;
};

/// The launch speed of a drag (finger minus press point): the force is the pull-back (press
/// minus finger) clamped per axis, one more across when the finger went more than 1.5 down and
/// less than 0.5 to the left, each part taken without its sign.
float speedFor(Vec2 drag, const PowerBounds& b) {
  float fx = engine::clampf(-drag.x, b.min.x, b.max.x);
  const float fy = engine::clampf(-drag.y, b.min.y, b.max.y);
  if (fy > 1.5f && fx < 0.5f) fx += 1;
  return launchSpeed({std::fabs(fx), std::fabs(fy)});
}

/// What a drag launches: the bow faces along the drag with its x held at 3 or more, so every
/// shot goes to the right; the speed is speedFor's.
Launch launchFor(Vec2 drag, const PowerBounds& b) {
  Vec2 dir = drag;
  if (dir.x <= 3) dir.x = 3;
  Launch l;
  l.angle = engine::wrapDegrees(std::atan2(dir.y, dir.x) * engine::kRadToDeg);
  l.speed = speedFor(drag, b);
  return l;
}

/// Signed difference of two angles in degrees, in (-180, 180].
float angleDiff(float a, float b) {
  float d = std::fmod(a - b, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

/// The sum |fx| + |fy| a launch speed needs, or nothing for a speed the table never gives.
std::optional<float> forceSumFor(float speed) {
  if (speed >= 4 && speed < 5) return 2 * (speed - 4);
  if (speed >= 9 && speed <= 11) return 2 * (speed - 8);
  if (speed > 13) return 2 * (speed - 10);
  return std::nullopt;
}

/// Where to press for a drag so that press and finger stay in the view and the press lands in
/// the play area, away from every control; nothing when the drag does not fit.
/// The controls a press could land on, as they stand while a plan is made: a press anywhere
/// else is a press on the game. Taken once per plan (the world does not change while one is
/// made), so the many presses tried are not each a search of every object; the answer is the
/// one Ui::buttonAt gives (some control, or none).
class Controls {
 public:
  explicit Controls(World& world) {
    for (Object* o : world.objects()) {
      if (!o->live() || o->removing()) continue;
      engine::Button* b = o->get<engine::Button>();
      if (b && b->enabled() && b->interactable) buttons_.push_back(b);
    }
  }
  bool anyAt(Vec2 p) const {
    for (const engine::Button* b : buttons_)
      if (b->contains(p)) return true;
    return false;
  }

 private:
  std::vector<const engine::Button*> buttons_;
};

std::optional<Vec2> pressFor(const Controls& controls, Vec2 drag) {
  const float xlo = std::max(-kViewHalfWidth, -kViewHalfWidth - drag.x);
  const float xhi = std::min(kViewHalfWidth, kViewHalfWidth - drag.x);
  const float ylo = std::max(kPressFloor, -kViewHalfHeight - drag.y);
  const float yhi = std::min(kViewHalfHeight, kViewHalfHeight - drag.y);
  if (xlo > xhi || ylo > yhi) return std::nullopt;
  const Vec2 tries[] = {
      {engine::clampf(kPreferredPress.x, xlo, xhi), engine::clampf(kPreferredPress.y, ylo, yhi)},
      {(xlo + xhi) / 2, (ylo + yhi) / 2},
      {xlo, ylo},
      {xhi, ylo},
      {xlo, yhi},
      {xhi, yhi}};
  for (Vec2 p : tries)
    if (!controls.anyAt(p)) return p;
  return std::nullopt;
}

/// A drag that launches at this angle and speed, or nothing. Drags whose x is 3 or less all
/// face (3, y), so they set the angle by their y alone and the speed by their x; longer drags
/// to the right face along themselves.
std::optional<Vec2> dragFor(const Controls& controls, float angleDeg, float speed, const PowerBounds& b) {
  const std::optional<float> sum = forceSumFor(speed);
  if (!sum) return std::nullopt;
  const float t = std::tan(angleDeg * engine::kDegToRad);
  auto good = [&](Vec2 d) {
    if (std::fabs(speedFor(d, b) - speed) >= 0.02f) return false;
    return std::fabs(angleDiff(launchFor(d, b).angle, angleDeg)) < 0.01f && pressFor(controls, d).has_value();
  };
  {
    const float dy = 3 * t;
    const float fy = engine::clampf(-dy, b.min.y, b.max.y);
    const float r = *sum - std::fabs(fy);
    if (r >= 0) {
      for (float fx : {r, -r, r - 1, -r - 1}) {
        const Vec2 d{-fx, dy};
        if (d.x <= 3 && good(d)) return d;
      }
    }
  }
  // Longer drags, from 3.02 on in steps of 0.02: the first good one. Its speed must match
  // first, and along the drag the speed only grows, except for one drop where the force turns
  // up far enough to earn its extra unit across (speedFor), when the bounds hold the origin.
  // So the drags of matching speed are found by halving on each side of the drop, and only
  // they are tried, in order: the same drag as trying them all.
  static const std::vector<float> steps = [] {
    std::vector<float> out;
    for (float dx = 3.02f; dx <= 2 * kViewHalfWidth; dx += 0.02f) out.push_back(dx);
    return out;
  }();
  const bool monotone = std::isfinite(t) && b.min.x <= -1 && b.max.x >= 0 && b.min.y <= 0 && b.max.y >= 0;
  if (!monotone) {
    for (float dx : steps) {
      const Vec2 d{dx, dx * t};
      if (good(d)) return d;
    }
    return std::nullopt;
  }
  auto at = [&](std::size_t i) { return Vec2{steps[i], steps[i] * t}; };
  auto first = [](std::size_t lo, std::size_t hi, auto&& pred) {  // first of [lo, hi) with pred
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (pred(mid))
        hi = mid;
      else
        lo = mid + 1;
    }
    return lo;
  };
  const std::size_t n = steps.size();
  const std::size_t drop =
      first(0, n, [&](std::size_t i) { return engine::clampf(-at(i).y, b.min.y, b.max.y) > 1.5f; });
  for (auto [from, to] : {std::pair{std::size_t(0), drop}, std::pair{drop, n}}) {
    auto off = [&](std::size_t i) { return speedFor(at(i), b) - speed; };
    const std::size_t lo = first(from, to, [&](std::size_t i) { return off(i) > -0.02f; });
    const std::size_t hi = first(lo, to, [&](std::size_t i) { return off(i) >= 0.02f; });
    for (std::size_t i = lo; i < hi; ++i)
      if (good(at(i))) return at(i);
  }
  return std::nullopt;
}

// --- what the arrow may meet -----------------------------------------------------------------

/// How an object tree (a platform with its rider, a balloon) moves over the next seconds: its
/// root goes straight on or bobs, and a platform that is growing in scales everything on it
/// about its root.
struct Motion {
  bool bob = false;  // a bobbing platform: up and down between Move::kBottom and kTop
  bool up = false;
  float speed = 0;
  Vec2 velocity{};   // anything else: straight on
  Vec2 origin{};     // the root's position now
  float scale = 1;   // the root's scale now
  float growth = 0;  // scale gained per second while growing, up to Move::kFullScale

  Vec2 offset(float tau) const {
    if (!bob) return velocity * tau;
    const float lo = Move::kBottom, hi = Move::kTop, len = hi - lo, y = origin.y;
    if (len <= 0) return {};
    float u = up ? y - lo : 2 * len - (y - lo);
    u = std::fmod(u + speed * tau, 2 * len);
    if (u < 0) u += 2 * len;
    const float ny = lo + (u <= len ? u : 2 * len - u);
    return {0, ny - y};
  }
  /// Size after tau seconds, relative to now.
  float grown(float tau) const {
    if (growth <= 0 || scale <= 0) return 1;
    return std::min(Move::kFullScale, scale + growth * tau) / scale;
  }
  /// Where a point of the tree now is after tau seconds.
  Vec2 move(Vec2 p, float tau) const { return origin + offset(tau) + (p - origin) * grown(tau); }
};

/// A collider the arrow meets, in world space now.
struct Shape {
  bool circle = false;
  Vec2 center{};
  Vec2 half{};  // box: half extents
  float angle = 0;
  float cosA = 1, sinA = 0;  // of the angle
  float radius = 0;
  float bound = 0;  // radius of a circle round the whole shape
  int motion = -1;  // index into Snapshot::motions, -1 for still
  Object* object = nullptr;
  bool rider = false;  // an archer or a boss: a hit
};

/// The arrow's collider: a capsule along its flight.
struct ArrowShape {
  float back = -0.42f, front = 0.5f;  // the capsule's core segment along the arrow
  float radius = 0.04f;
};

/// Distance from p to the segment ab.
float segmentDistance(Vec2 a, Vec2 b, Vec2 p) {
  const Vec2 ab = b - a;
  const float len2 = ab.x * ab.x + ab.y * ab.y;
  float t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0;
  t = engine::clampf(t, 0, 1);
  return (a + ab * t - p).length();
}

/// Does the segment ab meet the box centred on the origin with half extents h?
bool segmentMeetsBox(Vec2 a, Vec2 b, Vec2 h) {
  float t0 = 0, t1 = 1;
  const float pa[2] = {a.x, a.y}, pb[2] = {b.x, b.y}, hh[2] = {h.x, h.y};
  for (int i = 0; i < 2; ++i) {
    const float d = pb[i] - pa[i];
    if (std::fabs(d) < 1e-9f) {
      if (pa[i] < -hh[i] || pa[i] > hh[i]) return false;
      continue;
    }
    float ta = (-hh[i] - pa[i]) / d, tb = (hh[i] - pa[i]) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  return true;
}

/// Everything a plan needs, read from the world once per plan.
struct Snapshot {
  std::vector<Motion> motions;
  std::vector<Shape> solids;    // stop the arrow
  std::vector<Shape> balloons;  // triggers: popped in passing
  Vec2 gravity{0, -9.81f};
  float step = float(engine::Time::kFixedStep);
  Vec2 pivot{};      // the bow's turning point
  Vec2 shotLocal{};  // the shot point in the bow's space (scaled)
  PowerBounds bounds;
  ArrowShape arrow;
  float leadTime = 0;  // game seconds from now until the arrow's first physics step, minus one step
  float floorY = -6;
  /// For each solid: the index of the target it is (archers and bosses that still need arrows),
  /// or -1.
  std::vector<int> riderTarget;

  /// Where a shape is over one fixed step of a flight (the k-th after the lead time): the same
  /// for every arrow tried in a plan, so worked out once per step and shape, when a flight first
  /// gets that far.
  struct Placed {
    Vec2 c0, c1;         // centre at the step's start and end
    float k0 = 1, k1 = 1;  // scale at the step's start and end
    Vec2 middle;         // (c0 + c1) / 2
    float spread = 0;    // how far from `middle` it reaches during the step
  };
  const Placed* placed(int k) const {
    const std::size_t per = balloons.size() + solids.size();
    while (placedSteps_ < k) {
      const int at = ++placedSteps_;
      const float tau0 = leadTime + float(at - 1) * step, tau1 = tau0 + step;
      for (const std::vector<Shape>* shapes : {&balloons, &solids})
        for (const Shape& sh : *shapes) {
          Placed pl;
          pl.c0 = moved(sh.center, sh.motion, tau0);
          pl.c1 = moved(sh.center, sh.motion, tau1);
          pl.k0 = grown(sh, tau0);
          pl.k1 = grown(sh, tau1);
          pl.spread = sh.bound * std::max(pl.k0, pl.k1) + (pl.c1 - pl.c0).length() * 0.5f;
          pl.middle = (pl.c0 + pl.c1) * 0.5f;
          placed_.push_back(pl);
        }
    }
    return placed_.data() + std::size_t(k - 1) * per;  // balloons first, then solids
  }
  mutable std::vector<Placed> placed_;
  mutable int placedSteps_ = 0;

  /// A point of a moving tree after tau seconds.
  Vec2 moved(Vec2 p, int motion, float tau) const {
    return motion >= 0 ? motions[std::size_t(motion)].move(p, tau) : p;
  }
  float grown(const Shape& s, float tau) const {
    return s.motion >= 0 ? motions[std::size_t(s.motion)].grown(tau) : 1;
  }
  /// Does the arrow's core segment ab meet the shape, centred at c and scaled by k?
  bool meets(const Shape& s, Vec2 c, float k, Vec2 a, Vec2 b) const {
    if (s.circle) return segmentDistance(a, b, c) <= s.radius * k + arrow.radius;
    auto local = [&](Vec2 q) {
      const Vec2 d = q - c;
      return Vec2{d.x * s.cosA + d.y * s.sinA, -d.x * s.sinA + d.y * s.cosA};
    };
    return segmentMeetsBox(local(a), local(b), {s.half.x * k + arrow.radius, s.half.y * k + arrow.radius});
  }
  Vec2 shotPoint(float angleDeg) const { return pivot + engine::rotate(shotLocal, angleDeg); }
};

/// The first thing a simulated arrow strikes.
struct Outcome {
  int solid = -1;     // index into Snapshot::solids, -1 for none
  float centerY = 0;  // the arrow's y at that moment (what decides the zone)
  float centerX = 0;
  float tau = 0;            // seconds from now
  std::vector<int> popped;  // balloons passed through before it, in order
  float poppedTau = 0;      // when the first of them was met
};

constexpr float kMaxFlight = 3.0f;
constexpr int kSubsteps = 4;

/// Flies an arrow launched as `l` through the snapshot, the way the physics moves it: each
/// fixed step adds gravity to the velocity, then moves by it; the arrow lies along its flight.
Outcome fly(const Snapshot& s, const Launch& l) {
  Outcome out;
  const Vec2 facing = engine::rotate({1, 0}, l.angle);
  Vec2 p = s.shotPoint(l.angle);
  Vec2 v = facing * l.speed;
  const int steps = int(kMaxFlight / s.step);
  const float reach = std::max(std::fabs(s.arrow.back), std::fabs(s.arrow.front)) + s.arrow.radius;
  // Shapes near the arrow during one step, with where they are at its start and end.
  struct Near {
    const Shape* shape;
    int index;
    bool balloon;
    Vec2 c0, c1;
    float k0, k1;
  };
  thread_local std::vector<Near> near;
  thread_local std::vector<char> popped;
  popped.assign(s.balloons.size(), 0);
  for (int k = 1; k <= steps; ++k) {
    const Vec2 u = v.normalized();
    v = v + s.gravity * s.step;
    const Vec2 next = p + v * s.step;
    const float tau0 = s.leadTime + float(k - 1) * s.step;
    const Vec2 mid = (p + next) * 0.5f;
    const float travel = (next - p).length() * 0.5f;
    near.clear();
    const Snapshot::Placed* placed = s.placed(k);
    auto gather = [&](const std::vector<Shape>& shapes, bool balloon, const Snapshot::Placed* at) {
      for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& sh = shapes[i];
        if (balloon && popped[i]) continue;
        const Snapshot::Placed& pl = at[i];
        const float within = pl.spread + reach + travel;
        // A distance is never shorter than its x alone (and `within` is at least the arrow's
        // reach): most shapes are left out here without the square root.
        if (std::fabs(mid.x - pl.middle.x) > within) continue;
        if ((mid - pl.middle).length() <= within)
          near.push_back({&sh, int(i), balloon, pl.c0, pl.c1, pl.k0, pl.k1});
      }
    };
    gather(s.balloons, true, placed);
    gather(s.solids, false, placed + s.balloons.size());
    for (int sub = 1; sub <= kSubsteps && !near.empty(); ++sub) {
      const float f = float(sub) / kSubsteps;
      const Vec2 c = p + (next - p) * f;
      const Vec2 a = c + u * s.arrow.back, b = c + u * s.arrow.front;
      const float tau = tau0 + f * s.step;
      for (const Near& n : near) {
        if (n.balloon && popped[std::size_t(n.index)]) continue;
        if (!s.meets(*n.shape, n.c0 + (n.c1 - n.c0) * f, n.k0 + (n.k1 - n.k0) * f, a, b)) continue;
        if (n.balloon) {
          popped[std::size_t(n.index)] = 1;
          if (out.popped.empty()) out.poppedTau = tau;
          out.popped.push_back(n.index);
          continue;
        }
        out.solid = n.index;
        out.centerX = c.x;
        out.centerY = c.y;
        out.tau = tau;
        return out;
      }
    }
    p = next;
    if (p.y < s.floorY || p.x > 2 * kViewHalfWidth) break;
  }
  return out;
}

/// Where an aim point (moving by `motion`) is at the end of each fixed step of a flight: [k] for
/// the k-th step. Worked out once per target, for all the flights tried at it.
std::vector<Vec2> aimPath(const Snapshot& s, Vec2 aim, int motion) {
  const int steps = int(kMaxFlight / s.step);
  std::vector<Vec2> out(std::size_t(steps) + 1);
  for (int k = 1; k <= steps; ++k) out[std::size_t(k)] = s.moved(aim, motion, s.leadTime + float(k) * s.step);
  return out;
}

/// Height of the arrow's centre above the aim (`path`, from aimPath) when it reaches the aim's
/// x; NaN when it never does.
float heightAt(const Snapshot& s, const Launch& l, const std::vector<Vec2>& path) {
  const Vec2 facing = engine::rotate({1, 0}, l.angle);
  Vec2 p = s.shotPoint(l.angle);
  Vec2 v = facing * l.speed;
  const int steps = int(kMaxFlight / s.step);
  for (int k = 1; k <= steps; ++k) {
    v = v + s.gravity * s.step;
    const Vec2 next = p + v * s.step;
    const Vec2 target = path[std::size_t(k)];
    if (next.x >= target.x) {
      const float f = next.x > p.x ? (target.x - p.x) / (next.x - p.x) : 1;
      return p.y + (next.y - p.y) * f - target.y;
    }
    p = next;
    if (p.y < s.floorY) break;
  }
  return std::numeric_limits<float>::quiet_NaN();
}

// --- targets and plans ------------------------------------------------------------------------

struct Target {
  enum class Kind { Archer, Boss, Balloon } kind = Kind::Archer;
  std::uint64_t id = 0;
  int shape = -1;  // index into solids (riders) or balloons
  int motion = -1;
  float x = 0, y = 0;  // the rider's own position now (zones are measured from its y)
  float urgency = 0;   // seconds until it shoots (archers and bosses)
  float headLine = Enemy::kHeadLine, legLine = Enemy::kLegLine;
  float headDamage = 0, bodyDamage = 0, legDamage = 0;
  Vec2 aim{};  // where the arrow's centre should pass, now
};

/// Zone of a hit on a rider: 4 head, 3 body, 2 legs.
int zoneGrade(const Snapshot& s, const Target& t, const Outcome& o) {
  const float y = s.moved({t.x, t.y}, t.motion, o.tau).y;
  if (o.centerY >= y + t.headLine) return 4;
  if (o.centerY >= y + t.legLine) return 3;
  return 2;
}

float zoneDamage(const Target& t, int zone) {
  return zone == 4 ? t.headDamage : zone == 3 ? t.bodyDamage : t.legDamage;
}

/// Quality of an outcome for a target: 4 head (or the balloon popped), 3 body, 2 legs, 1 another
/// archer or boss that still needs arrows, 0 nothing of use.
int grade(const Snapshot& s, const Target& t, const Outcome& o) {
  if (t.kind == Target::Kind::Balloon) {
    const bool popped = std::find(o.popped.begin(), o.popped.end(), t.shape) != o.popped.end();
    return popped ? 4 : 0;
  }
  if (o.solid < 0) return 0;
  if (o.solid == t.shape) return zoneGrade(s, t, o);
  const int other = s.riderTarget[std::size_t(o.solid)];
  return other >= 0 ? 1 : 0;
}

struct Plan {
  Vec2 press{}, drag{};
  Launch launch;
  int grade = 0;
  float width = 0;  // degrees of aim over which the grade holds
  float tau = 0;    // when it strikes, seconds from now
  std::uint64_t target = 0;
  float damage = 0;
  double value = -1;
  Vec2 targetAt{};  // the target now, and where the arrow's centre meets it (for the trace)
  Vec2 strike{};
};

/// Launch speeds tried for a shot: the reachable parts of the table's three bands.
const std::vector<float>& speedSamples() {
  static const std::vector<float> v = [] {
    std::vector<float> out{4.5f};
    for (float x = 9.0f; x <= 11.0f + 1e-4f; x += 0.25f) out.push_back(x);
    for (float x = 13.25f; x <= 15.0f + 1e-4f; x += 0.25f) out.push_back(x);
    return out;
  }();
  return v;
}

constexpr float kCoarseStep = 2.0f;  // degrees, first sweep for each speed
constexpr float kFineStep = 0.1f;    // degrees, sweep around each solution
constexpr int kFineHalf = 16;        // fine steps each side of a solution
constexpr int kEdgeSteps = 5;        // halvings that place each edge of a run within 0.003 degrees
constexpr float kMinAngle = -60, kMaxAngle = 80;

/// The best shot at one target: for each launch speed, the angles whose path meets the aim
/// point (low and high arcs), then a fine sweep around each for the widest run of the best grade.
std::optional<Plan> planFor(const Controls& controls, const Snapshot& s, const std::vector<Target>& targets,
                            const Target& t) {
  std::optional<Plan> best;
  const std::vector<Vec2> path = aimPath(s, t.aim, t.motion);
  for (float speed : speedSamples()) {
    // Coarse sweep for the sign changes of the height at the aim.
    float prevA = kMinAngle, prevH = heightAt(s, {engine::wrapDegrees(kMinAngle), speed}, path);
    for (float a = kMinAngle + kCoarseStep; a <= kMaxAngle + 1e-3f; a += kCoarseStep) {
      const float h = heightAt(s, {engine::wrapDegrees(a), speed}, path);
      if (!std::isnan(h) && !std::isnan(prevH) && (h >= 0) != (prevH >= 0)) {
        float lo = prevA, hi = a, hlo = prevH;
        for (int i = 0; i < 12; ++i) {
          const float mid = (lo + hi) / 2;
          const float hm = heightAt(s, {engine::wrapDegrees(mid), speed}, path);
          if (std::isnan(hm)) break;
          if ((hm >= 0) == (hlo >= 0)) {
            lo = mid;
            hlo = hm;
          } else {
            hi = mid;
          }
        }
        const float root = (lo + hi) / 2;
        // Fine sweep: grade of each realisable aim around the solution.
        struct Sample {
          int grade = -1;
          Vec2 drag{};
          Launch launch;
          Outcome outcome;
        };
        Sample samples[2 * kFineHalf + 1];
        for (int k = -kFineHalf; k <= kFineHalf; ++k) {
          const float angle = root + float(k) * kFineStep;
          std::optional<Vec2> d = dragFor(controls, engine::wrapDegrees(angle), speed, s.bounds);
          if (!d) continue;
          Sample& sm = samples[k + kFineHalf];
          sm.drag = *d;
          sm.launch = launchFor(*d, s.bounds);
          sm.outcome = fly(s, sm.launch);
          sm.grade = grade(s, t, sm.outcome);
        }
        int topGrade = 0;
        for (const Sample& sm : samples) topGrade = std::max(topGrade, sm.grade);
        if (topGrade > 0) {
          // The longest run of the top grade; its middle is the aim.
          int runStart = -1, bestStart = -1, bestLen = 0;
          for (int i = 0; i <= 2 * kFineHalf + 1; ++i) {
            const bool in = i <= 2 * kFineHalf && samples[i].grade == topGrade;
            if (in && runStart < 0) runStart = i;
            if (!in && runStart >= 0) {
              if (i - runStart > bestLen) {
                bestLen = i - runStart;
                bestStart = runStart;
              }
              runStart = -1;
            }
          }
          // Find the run's edges between the sweep's samples, and aim at the middle.
          auto sampleAt = [&](float angle) {
            Sample sm;
            if (std::optional<Vec2> d = dragFor(controls, engine::wrapDegrees(angle), speed, s.bounds)) {
              sm.drag = *d;
              sm.launch = launchFor(*d, s.bounds);
              sm.outcome = fly(s, sm.launch);
              sm.grade = grade(s, t, sm.outcome);
            }
            return sm;
          };
          auto edge = [&](float inside, float outside) {
            for (int i = 0; i < kEdgeSteps; ++i) {
              const float m = (inside + outside) / 2;
              (sampleAt(m).grade == topGrade ? inside : outside) = m;
            }
            return inside;
          };
          const int bestEnd = bestStart + bestLen - 1;
          float lo = root + float(bestStart - kFineHalf) * kFineStep;
          float hi = root + float(bestEnd - kFineHalf) * kFineStep;
          if (bestStart > 0) lo = edge(lo, lo - kFineStep);
          if (bestEnd < 2 * kFineHalf) hi = edge(hi, hi + kFineStep);
          Sample mid = sampleAt((lo + hi) / 2);
          if (mid.grade != topGrade) mid = samples[bestStart + bestLen / 2];
          Plan p;
          p.drag = mid.drag;
          p.press = *pressFor(controls, mid.drag);
          p.launch = mid.launch;
          p.grade = topGrade;
          p.width = hi - lo;
          p.tau = t.kind == Target::Kind::Balloon ? mid.outcome.poppedTau : mid.outcome.tau;
          p.target = t.id;
          p.targetAt = {t.x, t.y};
          p.strike = {mid.outcome.centerX, mid.outcome.centerY};
          if (topGrade == 1) {
            // Another archer or boss stands in the way: the arrow will strike it instead.
            const Target& other = targets[std::size_t(s.riderTarget[std::size_t(mid.outcome.solid)])];
            p.target = other.id;
            p.damage = zoneDamage(other, zoneGrade(s, other, mid.outcome));
          } else {
            p.damage = t.kind == Target::Kind::Balloon ? 1 : zoneDamage(t, topGrade);
          }
          // Grade first; then the margin of aim (capped: beyond 1.5 degrees it buys little);
          // then a quick arrival, which leaves the target less time to move or shoot.
          p.value = topGrade * 10.0 + std::min(p.width, 1.5f) * 2.0 - p.tau;
          if (!best || p.value > best->value) best = p;
        }
      }
      prevA = a;
      prevH = h;
    }
  }
  return best;
}

// --- the player -------------------------------------------------------------------------------

std::string fixed1(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

class Autoplayer {
 public:
  Autoplayer(App& app, const AutoplaySettings& settings)
      // The beginner's errors differ from level to level as well as from seed to seed.
      : world_(app.world()),
        settings_(settings),
        errors_(app.seed() ^ 0x9e3779b97f4a7c15ull ^ (std::uint64_t(settings.firstLevel) * 0x100000001b3ull)) {}

  void run(AutoplaySummary& summary, const std::function<void(const LevelResult&)>& onLevel);

 private:
  enum class TryEnd { Won, Lost, Stuck };
  enum class Finger { Free, Pressed, Holding, Tapping };

  // Frames and the controls.
  void frame();
  template <class Pred>
  void waitFor(Pred pred, double seconds, const std::string& what);
  Object* liveControl(const char* name) const;
  void waitForControl(const char* name, double seconds = 20);
  void tap(const char* name);
  ::Manage* manage() const { return engine::findComponent<::Manage>(world_, "Manage"); }

  // One try at a level.
  TryEnd playTry(LevelResult& r);
  void observe(LevelResult& r);
  void forget();
  bool snapshot(Snapshot& s, std::vector<Target>& targets);
  std::optional<Plan> choosePlan();
  const char* powerUpToUse(const ::Manage& m);
  bool arrowThreatens(const Object& arrow, const Object& player) const;

  bool beginner() const { return settings_.profile == AutoplayProfile::Beginner; }
  int holdFrames() const { return beginner() ? kBeginnerHoldFrames : kHoldFrames; }
  /// The beginner's miss: the drag turned and stretched by a spread of error.
  Vec2 spoil(Vec2 drag);

  World& world_;
  AutoplaySettings settings_;
  std::mt19937_64 errors_;  // the beginner's errors: apart from the game's generator

  // Figures of the current try.
  float lastLife_ = -1;
  int lastEnemies_ = 0;
  int coinsAtStart_ = 0;
  double tryStart_ = 0, lastWaveAt_ = 0;

  // Tracking, for shots and hits.
  struct RiderTrack {
    engine::ObjectRef ref;
    float life = 0;
    float zones[3] = {1, 1, 1};  // damage of a head, body and leg hit
    bool boss = false;
  };
  struct BalloonTrack {
    engine::ObjectRef ref;
    float y = 0, speed = 0;
  };
  std::map<std::uint64_t, engine::ObjectRef> arrows_;
  std::set<std::uint64_t> traced_;  // arrows whose resting place has been traced
  std::map<std::uint64_t, RiderTrack> riders_;
  std::map<std::uint64_t, BalloonTrack> balloons_;
  struct Pending {
    std::uint64_t target;
    double until;
    float damage;
  };
  std::vector<Pending> pending_;
  ArrowShape arrowShape_;

  // The components the player reads of an object, looked up once per object: the object's
  // components are all there once it is built, and every frame would otherwise search them
  // again for each of the hundreds of objects of a level. By id, which is never reused.
  struct Parts {
    engine::Collider* collider = nullptr;
    ::Arrow* arrow = nullptr;
    ::ThreeArrow* three = nullptr;
    ::Balloon* balloon = nullptr;
    ::Enemy* enemy = nullptr;
    ::Boss* boss = nullptr;
    ::EnemyArrow* enemyArrow = nullptr;
    Move* move = nullptr;
  };
  std::unordered_map<std::uint64_t, Parts> parts_;
  const Parts& parts(const Object& o) {
    auto [it, fresh] = parts_.try_emplace(o.id());
    if (fresh) {
      Parts& p = it->second;
      p.collider = o.get<engine::Collider>();
      p.arrow = o.get<::Arrow>();
      p.three = o.get<::ThreeArrow>();
      p.balloon = o.get<::Balloon>();
      p.enemy = o.get<::Enemy>();
      p.boss = o.get<::Boss>();
      p.enemyArrow = o.get<::EnemyArrow>();
      p.move = o.get<Move>();
    }
    return it->second;
  }

  // The finger.
  Finger finger_ = Finger::Free;
  Plan plan_;
  int holdLeft_ = 0;
  Vec2 tapAt_{};
  double nextPlan_ = 0;
};

void Autoplayer::frame() {
  world_.frame(settings_.dt);
  if (settings_.afterFrame) settings_.afterFrame(world_);
}

template <class Pred>
void Autoplayer::waitFor(Pred pred, double seconds, const std::string& what) {
  const auto frames = static_cast<long>(std::ceil(seconds / settings_.dt));
  for (long i = 0; i < frames; ++i) {
    if (pred()) return;
    frame();
  }
  if (!pred()) throw std::runtime_error(what + " within " + fixed1(seconds) + " s");
}

Object* Autoplayer::liveControl(const char* name) const {
  Object* o = world_.find(name);
  if (!o || o->removing()) return nullptr;
  auto* b = o->get<engine::Button>();
  return b && b->enabled() && b->interactable ? o : nullptr;
}

void Autoplayer::waitForControl(const char* name, double seconds) {
  waitFor([&] { return liveControl(name) != nullptr; }, seconds,
          std::string("the control \"") + name + "\" was not shown");
}

void Autoplayer::tap(const char* name) {
  Object* o = liveControl(name);
  if (!o) throw std::runtime_error(std::string("no live control \"") + name + "\" to tap");
  const Vec2 at = o->position().xy();
  world_.input().pushPress(at);
  frame();
  world_.input().pushRelease(at);
  frame();
}

void Autoplayer::forget() {
  arrows_.clear();
  traced_.clear();
  riders_.clear();
  balloons_.clear();
  pending_.clear();
  finger_ = Finger::Free;
  nextPlan_ = 0;
}

Vec2 Autoplayer::spoil(Vec2 drag) {
  std::normal_distribution<float> angle(0.0f, kBeginnerAngleError), pull(1.0f, kBeginnerPullError);
  const float a = angle(errors_) * 3.14159265f / 180.0f, k = std::clamp(pull(errors_), 0.6f, 1.4f);
  const float c = std::cos(a), sn = std::sin(a);
  return Vec2{(drag.x * c - drag.y * sn) * k, (drag.x * sn + drag.y * c) * k};
}

/// How many arrows took `loss` of life at once, given the damage of each zone: the fewest
/// zone damages that add up to it (one, when none do).
int hitsIn(float loss, const float (&zones)[3]) {
  constexpr int kMost = 8;
  for (int n = 1; n <= kMost; ++n) {
    // Sums of n zone damages: a small search over how many of each zone.
    for (int a = 0; a <= n; ++a)
      for (int b = 0; a + b <= n; ++b) {
        const float sum = float(a) * zones[0] + float(b) * zones[1] + float(n - a - b) * zones[2];
        if (std::fabs(sum - loss) < 0.01f) return n;
      }
  }
  return 1;
}

/// After each frame of a try. New player arrows are shots. Hits are counted where they land:
/// each loss of life of an archer or a boss is one arrow (or as many as the loss is made of),
/// and one that is gone was killed by one more; a balloon that is gone below the top of the
/// view was popped (above it, it left by itself).
void Autoplayer::observe(LevelResult& r) {
  const double now = world_.time().now();
  if (::Manage* m = manage()) {
    if (lastLife_ >= 0 && m->Life < lastLife_) r.damage += lastLife_ - std::max(0.0f, m->Life);
    lastLife_ = std::max(0.0f, m->Life);
    if (lastEnemies_ > 0 && m->Enemy <= 0) {
      r.waves.push_back(now - lastWaveAt_);
      lastWaveAt_ = now;
    }
    lastEnemies_ = m->Enemy;
  }
  for (Object* o : world_.objects()) {
    if (o->removing()) continue;
    const Parts& parts = this->parts(*o);
    if (parts.arrow || parts.three) {
      if (arrows_.count(o->id())) continue;
      arrows_[o->id()] = o->ref();
      if (auto* c = parts.collider) {
        const float half = std::max(c->size().x, c->size().y) / 2;
        arrowShape_.radius = std::min(c->size().x, c->size().y) / 2;
        arrowShape_.back = c->offset().x - (half - arrowShape_.radius);
        arrowShape_.front = c->offset().x + (half - arrowShape_.radius);
      }
      ++r.shots;
    } else if (auto* b = parts.balloon) {
      BalloonTrack& t = balloons_[o->id()];
      t.ref = o->ref();
      t.y = o->position().y;
      t.speed = b->Speed;
    } else if (auto* e = parts.enemy) {
      const std::size_t row = e->EnemyLevel >= 1 && e->EnemyLevel <= 4 ? std::size_t(e->EnemyLevel - 1) : 0;
      RiderTrack& t = riders_[o->id()];
      if (!t.ref) t.life = e->Life;
      t.ref = o->ref();
      t.zones[0] = -::Enemy::kHeadDamage[row];
      t.zones[1] = -::Enemy::kBodyDamage[row];
      t.zones[2] = -::Enemy::kLegDamage[row];
      if (e->Life < t.life - 0.01f) r.hits += hitsIn(t.life - e->Life, t.zones);
      t.life = e->Life;
    } else if (auto* b = parts.boss) {
      RiderTrack& t = riders_[o->id()];
      if (!t.ref) t.life = b->Life;
      t.ref = o->ref();
      t.zones[0] = b->Damage1;
      t.zones[1] = t.zones[2] = b->Damage2;
      t.boss = true;
      if (b->Life < t.life - 0.01f) r.hits += hitsIn(t.life - b->Life, t.zones);
      t.life = b->Life;
    }
  }
  std::erase_if(arrows_, [](const auto& a) { return !a.second.get(); });
  if (settings_.trace) {
    // Where each arrow came to rest, the first time it is seen stuck.
    for (auto& [id, ref] : arrows_) {
      Object* o = ref.get();
      const auto* a = o->get<::Arrow>();
      const auto* t = o->get<::ThreeArrow>();
      if (!((a && a->hasHit) || (t && t->hasHit)) || traced_.count(id)) continue;
      traced_.insert(id);
      std::fprintf(stderr, "autoplay: %.3f s: arrow %llu stuck in %s at (%.2f, %.2f)\n", now,
                   static_cast<unsigned long long>(id), o->parent() ? o->parent()->name().c_str() : "nothing",
                   o->position().x, o->position().y);
    }
  }
  for (auto it = riders_.begin(); it != riders_.end();) {
    if (it->second.ref.get()) {
      ++it;
      continue;
    }
    ++r.hits;  // archers and bosses leave only by dying of an arrow
    if (settings_.trace)
      std::fprintf(stderr, "autoplay: %.3f s: %s %llu killed\n", now, it->second.boss ? "boss" : "archer",
                   static_cast<unsigned long long>(it->first));
    it = riders_.erase(it);
  }
  const float dt = world_.time().dt();
  for (auto it = balloons_.begin(); it != balloons_.end();) {
    BalloonTrack& t = it->second;
    if (Object* o = t.ref.get()) {
      t.y = o->position().y;
      ++it;
      continue;
    }
    if (t.y + 2 * t.speed * dt <= ::Balloon::kGoneAbove) ++r.hits;
    it = balloons_.erase(it);
  }
  std::erase_if(pending_, [&](const Pending& p) { return p.until < now; });
}

/// Reads what a plan needs. False when the player cannot shoot now.
bool Autoplayer::snapshot(Snapshot& s, std::vector<Target>& targets) {
  Object* controller = world_.find("BowController");
  auto* shooter = controller ? controller->get<DragNShoot>() : nullptr;
  Object* shotPoint = shooter ? shooter->ShotPoint.get() : nullptr;
  Object* pivot = shotPoint ? shotPoint->parent() : nullptr;
  if (!shooter || !pivot) return false;
  s.bounds = {shooter->minPower, shooter->maxPower};
  s.gravity = world_.physics().gravity();
  s.pivot = pivot->position().xy();
  const engine::Vec3 ps = pivot->lossyScale();
  const Vec2 local = shotPoint->localPosition().xy();
  s.shotLocal = {local.x * ps.x, local.y * ps.y};
  s.arrow = arrowShape_;
  // Press, move, the held frames and the release frame come first; the arrow's first step is
  // in the frame after the release, and what it meets then has moved in every one of them.
  s.leadTime = float((2 + holdFrames()) * settings_.dt);

  std::map<const Object*, int> motionOf;  // by root
  auto motionFor = [&](const Object& o) -> int {
    const Object* root = &o;
    while (root->parent()) root = root->parent();
    auto found = motionOf.find(root);
    if (found != motionOf.end()) return found->second;
    int index = -1;
    Motion mo;
    mo.origin = root->position().xy();
    mo.scale = root->localScale().x;
    bool moves = false;
    if (auto* m = parts(*root).move) {
      // Move bobs and grows by one unit (of position, of scale) per second of game time.
      if (m->Loop) {
        mo.bob = moves = true;
        mo.up = m->up;
        mo.speed = 1;
      }
      if (m->ChangeScale) {
        mo.growth = 1;
        moves = true;
      }
    } else if (auto* b = parts(*root).balloon) {
      mo.velocity = {0, b->Speed};
      moves = true;
    }
    if (moves) {
      s.motions.push_back(mo);
      index = int(s.motions.size()) - 1;
    }
    motionOf[root] = index;
    return index;
  };

  const std::uint16_t cat = layers::kPlayerArrow, mask = layers::kPlayerArrowMask;
  for (Object* o : world_.objects()) {
    if (!o->live() || o->removing()) continue;
    const Parts& parts = this->parts(*o);
    auto* c = parts.collider;
    if (!c || !c->enabled() || !(c->category() & mask) || !(cat & c->mask())) continue;
    const engine::Vec3 sc = o->lossyScale();
    if (sc.x == 0 || sc.y == 0) continue;  // no shape in the world yet
    Shape sh;
    sh.object = o;
    sh.center = o->toWorld(c->offset());
    sh.angle = o->angle();
    sh.motion = motionFor(*o);
    sh.cosA = std::cos(sh.angle * engine::kDegToRad);
    sh.sinA = std::sin(sh.angle * engine::kDegToRad);
    if (c->shape() == engine::Collider::Shape::Circle) {
      sh.circle = true;
      sh.radius = sh.bound = c->radius() * std::max(std::fabs(sc.x), std::fabs(sc.y));
    } else {
      sh.half = {c->size().x * std::fabs(sc.x) / 2, c->size().y * std::fabs(sc.y) / 2};
      sh.bound = sh.half.length();
    }
    sh.rider = parts.enemy || parts.boss;
    if (c->trigger()) {
      if (parts.balloon) s.balloons.push_back(sh);
      continue;
    }
    s.solids.push_back(sh);
  }

  // Targets: archers and bosses standing on full-grown platforms, and balloons in the view.
  const double now = world_.time().now();
  auto pendingDamage = [&](std::uint64_t id) {
    float sum = 0;
    for (const Pending& p : pending_)
      if (p.target == id && p.until >= now) sum += p.damage;
    return sum;
  };
  s.riderTarget.assign(s.solids.size(), -1);
  for (std::size_t i = 0; i < s.solids.size(); ++i) {
    const Shape& sh = s.solids[i];
    if (!sh.rider) continue;
    Object* o = sh.object;
    const Object* root = o;
    while (root->parent()) root = root->parent();
    // A platform still hidden has not begun to grow; one growing in is aimed at as it will be.
    if (auto* m = parts(*root).move; m && !m->ChangeScale && root->localScale().x < Move::kFullScale - 1e-3f)
      continue;
    Target t;
    t.id = o->id();
    t.shape = int(i);
    t.motion = sh.motion;
    t.x = o->position().x;
    t.y = o->position().y;
    float life = 0;
    const Parts& parts = this->parts(*o);
    if (auto* e = parts.enemy) {
      t.urgency = e->Shooting ? 0 : std::max(0.0f, e->ShootTime - e->ShootTimer);
      t.kind = Target::Kind::Archer;
      const std::size_t row = e->EnemyLevel >= 1 && e->EnemyLevel <= 4 ? std::size_t(e->EnemyLevel - 1) : 0;
      t.headDamage = -::Enemy::kHeadDamage[row];
      t.bodyDamage = -::Enemy::kBodyDamage[row];
      t.legDamage = -::Enemy::kLegDamage[row];
      t.headLine = ::Enemy::kHeadLine;
      t.legLine = ::Enemy::kLegLine;
      life = e->Life;
    } else if (auto* b = parts.boss) {
      t.kind = Target::Kind::Boss;
      t.urgency = b->Shooting ? 0 : std::max(0.0f, b->ShootTime - b->ShootTimer);
      t.headDamage = b->Damage1;
      t.bodyDamage = t.legDamage = b->Damage2;
      t.headLine = b->HitPosition;
      t.legLine = -1e9f;  // the boss has two zones
      life = b->Life;
    }
    if (life - pendingDamage(t.id) <= 0) continue;
    // Aim the arrow's centre just before the rider's front, at the middle of the head zone: the
    // arrow's point reaches the rider half an arrow ahead of its centre.
    const float top = sh.center.y + sh.half.y;
    const float headY = std::min(t.y + t.headLine + 0.5f * (top - (t.y + t.headLine)), top);
    t.aim = {sh.center.x - sh.half.x - 0.4f, headY};
    s.riderTarget[i] = int(targets.size());
    targets.push_back(t);
  }
  for (std::size_t i = 0; i < s.balloons.size(); ++i) {
    const Shape& sh = s.balloons[i];
    if (sh.center.y < -3.5f || sh.center.y > kViewHalfHeight) continue;
    if (pendingDamage(sh.object->id()) > 0) continue;
    Target t;
    t.kind = Target::Kind::Balloon;
    t.id = sh.object->id();
    t.shape = int(i);
    t.motion = sh.motion;
    t.x = sh.center.x;
    t.y = sh.center.y;
    t.aim = sh.center;
    targets.push_back(t);
  }
  return true;
}

std::optional<Plan> Autoplayer::choosePlan() {
  Snapshot s;
  std::vector<Target> targets;
  if (!snapshot(s, targets) || targets.empty()) return std::nullopt;
  std::optional<Plan> best;
  const Controls controls(world_);
  for (const Target& t : targets) {
    std::optional<Plan> p = planFor(controls, s, targets, t);
    if (!p) continue;
    // Against an archer or a boss that will not shoot soon, only a sure head shot is taken: a
    // better one comes as its platform grows in or moves (what is up now stays the same).
    if (t.kind != Target::Kind::Balloon && t.urgency > kPatience && (p->grade < 4 || p->width < kSureWidth))
      continue;
    // Archers and bosses shoot back, the soonest first; balloons only pay coins.
    if (t.kind == Target::Kind::Balloon)
      p->value -= 5;
    else
      p->value -= 0.6 * std::min(t.urgency, 4.0f);
    if (!best || p->value > best->value) best = p;
  }
  return best;
}

/// Predicts an enemy arrow's flight for two seconds: does it come near the player?
bool Autoplayer::arrowThreatens(const Object& arrow, const Object& player) const {
  const auto* body = arrow.get<engine::Body>();
  if (!body) return false;
  Vec2 p = arrow.position().xy(), v = body->velocity();
  const Vec2 g = world_.physics().gravity() * body->gravityScale();
  const Vec2 target = player.position().xy() + Vec2{0, -0.2f};
  const float h = float(engine::Time::kFixedStep);
  for (int k = 0; k < 120; ++k) {
    v = v + g * h;
    p = p + v * h;
    if (std::fabs(p.x - target.x) < 0.6f && std::fabs(p.y - target.y) < 1.1f) return true;
    if (p.y < -5.5f || p.x < target.x - 1) return false;
  }
  return false;
}

/// The power-up button to tap now, if any: the shield when an enemy arrow is on its way to the
/// player, a life refill when one more hit could kill, intense shooting against a boss, the
/// three-arrow shot against a crowded wave.
const char* Autoplayer::powerUpToUse(const ::Manage& m) {
  Object* player = world_.find("BowController");
  if (!player || m.Win || m.Lose) return nullptr;
  const bool shieldUp = m.Shield && m.Shield->live();
  int archers = 0;
  bool boss = false, threat = false;
  for (Object* o : world_.objects()) {
    if (!o->live() || o->removing()) continue;
    const Parts& parts = this->parts(*o);
    if (parts.enemy) ++archers;
    if (parts.boss) boss = true;
    if (!shieldUp && m.NumberOfShield > 0 && !threat)
      if (auto* e = parts.enemyArrow; e && !e->hasHit && !e->SecondaryArrow)
        threat = arrowThreatens(*o, *player);
  }
  if (threat && liveControl("ShieldButton")) return "ShieldButton";
  if (m.NumberOfLife > 0 && m.Life <= 50 && liveControl("LifeButton")) return "LifeButton";
  if (boss && m.NumberOfShootings > 0 && !m.Shoting && liveControl("IntenseShootingButton"))
    return "IntenseShootingButton";
  if (archers >= 3 && m.NumberOfThreeArrows > 0 && !m.Three && liveControl("ThreeShotButton"))
    return "ThreeShotButton";
  return nullptr;
}

Autoplayer::TryEnd Autoplayer::playTry(LevelResult& r) {
  forget();
  const double start = world_.time().now();
  tryStart_ = lastWaveAt_ = start;
  lastLife_ = -1;
  lastEnemies_ = 0;
  r.waves.clear();
  if (::Manage* m = manage()) coinsAtStart_ = m->Coin;
  auto finish = [&](TryEnd e) {
    r.time += world_.time().now() - start;
    if (::Manage* m = manage()) r.coins += std::max(0, m->Coin - coinsAtStart_);
    // A finger still down comes up (at a won or lost level that shoots nothing).
    if (finger_ != Finger::Free) {
      world_.input().pushRelease(finger_ == Finger::Tapping ? tapAt_ : plan_.press + plan_.drag);
      frame();
    }
    forget();
    return e;
  };
  for (;;) {
    ::Manage* m = manage();
    if (!m) throw std::runtime_error("the game manager \"Manage\" is gone");
    if (m->Win) return finish(TryEnd::Won);
    if (m->Lose) return finish(TryEnd::Lost);
    const double now = world_.time().now();
    if (now - start > settings_.maxTrySeconds) return finish(TryEnd::Stuck);
    engine::Input& in = world_.input();
    switch (finger_) {
      case Finger::Free: {
        if (m->hit) break;  // no aim is taken during the hit reaction
        if (const char* name = powerUpToUse(*m)) {
          tapAt_ = liveControl(name)->position().xy();
          in.pushPress(tapAt_);
          finger_ = Finger::Tapping;
          ++r.powerUps;
          break;
        }
        if (now < nextPlan_) break;
        if (std::optional<Plan> p = choosePlan()) {
          plan_ = *p;
          if (beginner()) plan_.drag = spoil(plan_.drag);
          in.pushPress(plan_.press);
          finger_ = Finger::Pressed;
        } else {
          nextPlan_ = now + kReplanWait;
        }
        break;
      }
      case Finger::Pressed:
        if (m->hit) {  // the hit cancelled the aim: lift the finger, aim again later
          in.pushRelease(plan_.press);
          finger_ = Finger::Free;
          break;
        }
        in.pushMove(plan_.press + plan_.drag);
        holdLeft_ = holdFrames();
        finger_ = Finger::Holding;
        break;
      case Finger::Holding:
        if (m->hit) {
          in.pushRelease(plan_.press + plan_.drag);
          finger_ = Finger::Free;
          break;
        }
        if (holdLeft_-- > 0) break;
        in.pushRelease(plan_.press + plan_.drag);
        pending_.push_back({plan_.target, now + plan_.tau + 0.3, plan_.damage});
        if (settings_.trace)
          std::fprintf(stderr,
                       "autoplay: %.3f s: shot at %llu at (%.2f, %.2f), grade %d over %.1f deg, strikes "
                       "(%.2f, %.2f) in "
                       "%.2f s: press (%.2f, %.2f) drag (%.2f, %.2f), angle %.2f, speed %.2f\n",
                       now, static_cast<unsigned long long>(plan_.target), plan_.targetAt.x, plan_.targetAt.y,
                       plan_.grade, plan_.width, plan_.strike.x, plan_.strike.y, plan_.tau, plan_.press.x,
                       plan_.press.y, plan_.drag.x, plan_.drag.y, plan_.launch.angle, plan_.launch.speed);
        finger_ = Finger::Free;
        if (beginner()) nextPlan_ = now + kBeginnerPause;
        break;
      case Finger::Tapping:
        in.pushRelease(tapAt_);
        finger_ = Finger::Free;
        break;
    }
    frame();
    observe(r);
  }
}

void Autoplayer::run(AutoplaySummary& summary, const std::function<void(const LevelResult&)>& onLevel) {
  // Stored progress, as for a player who has unlocked the first level of the range.
  {
    engine::SettingsBatch batch(world_.settings());
    world_.settings().setInt("Lock", settings_.firstLevel);
    if (settings_.powerUps > 0)
      for (const char* key : {"NumberOfShield", "NumberOfLife", "NumberOfShootings", "NumberOfThreeArrows"})
        world_.settings().setInt(key, settings_.powerUps);
  }
  waitForControl("PlayButton", 30);
  bool onMenu = true;
  for (int level = settings_.firstLevel; level <= settings_.lastLevel; ++level) {
    LevelResult r;
    r.level = level;
    for (;;) {
      ++r.tries;
      if (onMenu) tap("PlayButton");
      waitFor([&] { return world_.find("BowController") != nullptr; }, 20,
              "level " + std::to_string(level) + " did not start");
      if (::Manage* m = manage(); m && m->Level != level)
        throw std::runtime_error("expected level " + std::to_string(level) +
                                 " to start, the game started level " + std::to_string(m->Level));
      const TryEnd end = playTry(r);
      if (end == TryEnd::Won) {
        r.won = true;
        waitForControl("WinHomeButton");  // the level-complete screen, on every level
        break;
      }
      if (end == TryEnd::Stuck) {
        ++r.stuckTries;
        std::fprintf(stderr,
                     "autoplay: level %d made no progress in %s s; leaving it through the home button\n",
                     level, fixed1(settings_.maxTrySeconds).c_str());
        tap("HomeButton");
      } else {
        std::fprintf(stderr, "autoplay: level %d lost on try %d%s\n", level, r.tries,
                     r.tries < settings_.maxTries ? "; trying again from the main menu" : "");
        waitForControl("AgainButton");
        if (r.tries >= settings_.maxTries) break;
        tap("AgainButton");
      }
      if (r.tries >= settings_.maxTries) break;
      waitForControl("PlayButton");
      onMenu = true;
    }
    summary.levels.push_back(r);
    if (onLevel) onLevel(r);
    if (!r.won) break;
    if (level < settings_.lastLevel) {
      tap("NextLevelButton");
      onMenu = false;
    }
  }
}

}  // namespace

AutoplaySummary autoplay(App& app, const AutoplaySettings& settings,
                         const std::function<void(const LevelResult&)>& onLevel) {
  AutoplaySummary summary;
  Autoplayer player(app, settings);
  try {
    player.run(summary, onLevel);
  } catch (const std::runtime_error& e) {
    summary.error = e.what();
  }
  return summary;
}

std::string formatLevel(const LevelResult& r) {
  return "level " + std::to_string(r.level) + ": " + (r.won ? "won" : "lost") + "  time " + fixed1(r.time) +
         " s  shots " + std::to_string(r.shots) + "  hits " + std::to_string(r.hits) + "  tries " +
         std::to_string(r.tries);
}

std::string formatFigures(const LevelResult& r) {
  std::string waves;
  for (double w : r.waves) waves += (waves.empty() ? "" : ",") + fixed1(w);
  return "figures level " + std::to_string(r.level) + " won " + (r.won ? "1" : "0") + " time " + fixed1(r.time) +
         " shots " + std::to_string(r.shots) + " hits " + std::to_string(r.hits) + " damage " + fixed1(r.damage) +
         " powerups " + std::to_string(r.powerUps) + " coins " + std::to_string(r.coins) + " waves " +
         (waves.empty() ? "-" : waves);
}

std::string formatSummary(const AutoplaySummary& s, const AutoplaySettings& settings) {
  int won = 0, shots = 0, hits = 0, tries = 0;
  double time = 0;
  for (const LevelResult& r : s.levels) {
    won += r.won ? 1 : 0;
    shots += r.shots;
    hits += r.hits;
    tries += r.tries;
    time += r.time;
  }
  const int total = settings.lastLevel - settings.firstLevel + 1;
  std::string line = "levels " + std::to_string(settings.firstLevel) + "-" +
                     std::to_string(settings.lastLevel) + ": won " + std::to_string(won) + " of " +
                     std::to_string(total) + "  time " + fixed1(time) + " s  shots " + std::to_string(shots) +
                     "  hits " + std::to_string(hits) + "  tries " + std::to_string(tries);
  const int played = int(s.levels.size());
  if (!s.error.empty()) {
    line += "  (stopped: " + s.error + ")";
  } else if (played < total) {
    const int next = settings.firstLevel + played;
    line += "  (stopped after losing level " + std::to_string(next - 1) + "; " +
            (next == settings.lastLevel
                 ? "level " + std::to_string(next)
                 : "levels " + std::to_string(next) + "-" + std::to_string(settings.lastLevel)) +
            " not played)";
  }
  return line;
}

int runAutoplay(App& app, const AutoplaySettings& settings, std::FILE* out) {
  auto print = [&](const std::string& line) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
  };
  AutoplaySummary s = autoplay(app, settings, [&](const LevelResult& r) {
    print(formatLevel(r));
    if (settings.figures) print(formatFigures(r));
  });
  if (!s.error.empty()) std::fprintf(stderr, "quiver autoplay: %s\n", s.error.c_str());
  print(formatSummary(s, settings));
  return s.allWon(settings) ? 0 : 1;
}

}  // namespace app
