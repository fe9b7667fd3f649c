/*
 * Each frame update decides whether the hint may show and, if so, poses one looping pull. A hit
 * found by anyHit ends the hint for good through the stored setting. Otherwise nearestArcher picks
 * the rider closest to the press point, and pullToward gives the vector along which finger, line
 * and ring are placed. The two walks over the director's lists keep separate caches, because they
 * skip different copies and so number the same riders differently.
 */
#include "ui/first_hint.h"

#include <cmath>

#include "enemies/boss.h"
#include "enemies/enemy.h"
#include "enemies/enemy_controller.h"

namespace {
// The press point, relative to the player: up and in front, in the play area.
constexpr engine::Vec2 kPressOffset{4.6f, 2.2f};
// How much higher than the archer a full-force shot is aimed, per unit of distance.
constexpr float kLift = 0.25f;

// Smoothstep: the slope is zero at both ends, so the finger eases in and out; 0.25 gives about
// 0.156 and 0.5 gives 0.5.
float smooth(float t) {
  t = engine::clampf(t, 0, 1);
  return t * t * (3 - 2 * t);
}
}  // namespace

void FirstHint::start() {
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  if (!Player) Player = engine::ObjectRef(world().find("Player"));
  done_ = world().settings().getInt(kStored, 0) == 1;
  show(false);
}

// The lift uses the distance before lifting. From (0, 0) to (3, 4) the distance is 5, y becomes
// 5.25, and scaling the larger component to a FullPull of 5 gives about (2.86, 5).
engine::Vec2 FirstHint::pullToward(engine::Vec2 from, engine::Vec2 target) const {
  engine::Vec2 d{target.x - from.x, target.y - from.y};
  // Lengths are plain square roots: the C libraries' hypot rounds differently from build to
  // build, and the hint's pose is in every dump.
  d.y += kLift * std::sqrt(d.x * d.x + d.y * d.y);
  const float big = std::max(std::fabs(d.x), std::fabs(d.y));
  // A target exactly at the start has no direction and would divide by zero, so the pull is taken
  // along x.
  if (!(big > 0)) return {FullPull, 0};
  return {d.x / big * FullPull, d.y / big * FullPull};
}

// Callers must count k up from 0 without gaps in each walk. A slot is reused only if address, id
// and component count all match; the id tells apart a new object at a reused address. The returned
// reference may dangle once a later call grows the vector, so read it before the next call.
const FirstHint::Rider& FirstHint::rider(std::vector<Rider>& seen, std::size_t k, const engine::Object* o) {
  if (k < seen.size()) {
    const Rider& r = seen[k];
    if (r.object == o && r.id == o->id() && r.components == o->components().size()) return r;
  } else {
    seen.resize(k + 1);
  }
  seen[k] = {o, o->id(), o->components().size(), o->get<::Enemy>(), o->get<::Boss>()};
  return seen[k];
}

bool FirstHint::anyHit() const {
  if (!Director) return false;
  std::size_t k = 0;
  for (const auto* list : {&Director->OutPut1, &Director->OutPut2, &Director->OutPut3, &Director->OutPut4})
    for (const engine::ObjectRef& ref : *list) {
      const engine::Object* copy = ref.get();
      if (!copy) continue;
      for (const engine::Object* o : copy->children()) {
        const Rider& r = rider(hitWalk_, k++, o);
        if (r.enemy && r.enemy->hit) return true;
        if (r.boss && r.boss->hit) return true;
      }
    }
  return false;
}

const engine::Object* FirstHint::nearestArcher(engine::Vec2 from) const {
  const engine::Object* best = nullptr;
  float bestD = 1e30f;
  if (!Director) return nullptr;
  std::size_t k = 0;
  for (const auto* list : {&Director->OutPut1, &Director->OutPut2, &Director->OutPut3, &Director->OutPut4})
    for (const engine::ObjectRef& ref : *list) {
      const engine::Object* copy = ref.get();
      // Stricter than anyHit, which also counts a hit on a copy that is being removed or is not
      // live.
      if (!copy || copy->removing() || !copy->live()) continue;
      for (const engine::Object* rider : copy->children()) {
        const Rider& r = FirstHint::rider(nearWalk_, k++, rider);
        if (!r.enemy && !r.boss) continue;
        const engine::Vec3 p = rider->position();
        const float d = std::sqrt((p.x - from.x) * (p.x - from.x) + (p.y - from.y) * (p.y - from.y));
        if (d < bestD) {
          bestD = d;
          best = rider;
        }
      }
    }
  return best;
}

void FirstHint::show(bool shown) {
  for (const engine::ObjectRef* o : {&Root, &Text})
    if (*o && (*o)->activeSelf() != shown) (*o)->setActive(shown);
}

void FirstHint::update() {
  if (done_) return;
  if (!Director) Director = engine::findComponent<::EnemyController>(world(), "EnemyController");
  if (anyHit()) {
    done_ = true;
    world().settings().setInt(kStored, 1);
    show(false);
    return;
  }
  const engine::Object* player = Player.get();
  const bool playing = player && player->live() && Manage && !Manage->Win && !Manage->Lose && !Manage->Drag;
  const engine::Vec2 from = player ? engine::Vec2{player->position().x, player->position().y} : engine::Vec2{};
  const engine::Vec2 press{from.x + kPressOffset.x, from.y + kPressOffset.y};
  const engine::Object* archer = playing ? nearestArcher(press) : nullptr;
  if (!archer || archer->lossyScale().x <= 0.01f) {  // none yet, or its platform still growing in
    show(false);
    // The next showing then starts with the press, not in the middle of a pull.
    age_ = 0;
    return;
  }
  show(true);

  // One pull: press (0-0.3 of the cycle), pull back (to 0.7), hold, release and fade.
  age_ += world().time().dt();
  // Subtracting keeps the overshoot, so the loop does not drift.
  if (age_ >= Cycle) age_ -= Cycle;
  const float t = age_ / Cycle;
  const engine::Vec2 pull = pullToward(press, {archer->position().x, archer->position().y});
  // The finger moves from t = 0.15 to t = 0.6, half way at 0.375, and then rests at the ring until
  // it is hidden at 0.85.
  const float k = smooth((t - 0.15f) / 0.45f);
  const engine::Vec2 at{press.x - pull.x * k, press.y - pull.y * k};
  const float length = std::sqrt(pull.x * pull.x + pull.y * pull.y);
  if (Root) Root->setPosition({press.x, press.y, 0});
  if (Finger) Finger->setPosition({at.x, at.y, 0});
  if (Pull) {
    // The bar points against the pull vector, as the finger moves: a pull of (5, 5) turns it to
    // -135 degrees.
    Pull->setAngle(std::atan2(-pull.y, -pull.x) * 180.0f / 3.14159265f);
    Pull->setLocalScale({std::max(0.001f, length * k), 1, 1});
  }
  if (Ring) Ring->setPosition({press.x - pull.x, press.y - pull.y, 0});
  const bool visible = t < 0.85f;
  if (Finger && Finger->activeSelf() != visible) Finger->setActive(visible);
}
