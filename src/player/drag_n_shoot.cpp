#include "player/drag_n_shoot.h"

#include <cmath>

namespace {

// Presses at or below this height land on the power-up bar and never aim.
constexpr float kPlayAreaBottom = -3.4f;
// The z at which the drag line is drawn (in front of the scene).
constexpr float kLineZ = 15;
constexpr float kHitReaction = 0.5f;  // seconds
constexpr double kBowAway = 0.4;      // seconds after a shot until the bow is put away
constexpr double kBarShown = 0.75;    // seconds the life bar stays up

struct Zone {
  int hitNumber;
  float enemyDamage, bossDamage;
};
constexpr Zone kHead{2, 70, 90};
constexpr Zone kBody{0, 50, 70};
constexpr Zone kLegs{1, 35, 45};

}  // namespace

void DragNShoot::setPlayer(int v) { playerPose_.set(PlayerAnim, v); }

void DragNShoot::setBow(int v) { bowPose_.set(BowAnim, v); }

void DragNShoot::start() {
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  if (engine::Object* b = Bow.get()) BowAnim = b->get<engine::Animator>();
  if (engine::Object* p = world().find("Player")) PlayerAnim = p->get<engine::Animator>();
  Cam = &world().camera();
  tl = object().get<::Line>();
  if (!Manage) {
    world().log().error("DragNShoot: no \"Manage\" object");
    return;
  }
  Manage->shotpoint = ShotPoint;
  Manage->SelectLevel = false;
}

void DragNShoot::update() {
  if (!Manage) return;
  ::Manage& m = *Manage;
  const engine::Input& in = world().input();
  // The pointer arrives already mapped through the camera's letterbox into world units.
  const engine::Vec2 p = in.pointer();

  // 1. Won level: aiming stops and stays stopped.
  if (m.Win) {
    Click = false;
    RunBow = false;
    if (tl) tl->EndLine();
    setPlayer(0);
    return;
  }

  // 2. The three-arrow marker.
  if (engine::Object* s = ThreeShotSprite.get()) s->setActive(m.Three);

  // 3. Hit reaction: no input while it runs.
  if (m.hit) {
    Click = false;
    RunBow = false;
    if (tl) tl->EndLine();
    if (HitNumber == 2) setPlayer(4);
    else if (HitNumber == 1) setPlayer(3);
    else if (HitNumber == 0) setPlayer(2);
    HitTimer += world().time().dt();
    if (HitTimer >= kHitReaction) m.hit = false;
    return;
  }

  // 4. Bow pose.
  if (RunBow) {
    setPlayer(1);
    if (engine::Object* b = Bow.get()) b->setActive(true);
    setBow(Click ? 0 : 1);
  } else if (!Click) {
    if (engine::Object* b = Bow.get()) b->setActive(false);
    setPlayer(0);
  }

  // 5. Press.
  if (in.pressed()) {
    startPoint = {p.x, p.y, 0};
    if (p.y > kPlayAreaBottom && !world().ui().anySelected()) {
      Click = true;
      RunBow = true;
      force = {0, 0};
      startPoint.z = kLineZ;
      m.Drag = true;
    }
  }

  // 6. Drag line.
  if (in.held() && Click && !m.Win) {
    if (tl) tl->RenderLine(startPoint, {p.x, p.y, kLineZ});
  }

  // 7. Shot on release. The arrow takes the force of the last aiming step.
  if (in.released()) {
    if (!m.hit && Click && !m.Win) {
      setBow(1);
      endPoint = {p.x, p.y, kLineZ};
      if (tl) tl->EndLine();
      m.newArrow();
      m.Drag = false;
      startRoutine(idel());
      Click = false;
    }
    return;
  }

  // 8. Aiming force, also in the press frame.
  if (Click) {
    endPoint = {p.x, p.y, kLineZ};
    float fx = engine::clampf(startPoint.x - endPoint.x, minPower.x, maxPower.x);
    float fy = engine::clampf(startPoint.y - endPoint.y, minPower.y, maxPower.y);
    if (fy > 1.5f && fx < 0.5f) fx = fx + 1;
    force = {std::fabs(fx), std::fabs(fy)};
    m.force = force;
  }
}

void DragNShoot::onTrigger(engine::Object& other) {
  if (!Manage) return;
  // A player who has just died takes no further hits from arrows caught in the same step.
  if (object().removing()) return;
  const bool boss = other.tag() == "BossArrow";
  if (!boss && other.tag() != "EnemyArrow") return;
  ::Manage& m = *Manage;

  HitTimer = 0;
  const float ya = other.position().y, yp = object().position().y;
  const Zone& zone = ya >= yp + 0.13f ? kHead : (ya >= yp - 0.3f ? kBody : kLegs);
  m.Life = m.Life - (boss ? zone.bossDamage : zone.enemyDamage);
  HitNumber = zone.hitNumber;
  m.hit = true;
  m.Vibrate(kHitVibrationMs);

  if (m.Life <= 0) {
    other.remove();
    if (DeadPlayer) {
      engine::Object& body = world().spawn(DeadPlayer, object().position(), 0);
      if (engine::Body* b = body.get<engine::Body>()) b->setVelocity({-1, 3});
    }
    m.Lose = true;
    m.Losegame();
    if (engine::Object* player = world().find("Player")) player->remove();
  }
  ShowBarlife();
}

void DragNShoot::ShowBarlife() {
  if (!Manage) return;
  if (engine::Object* fill = Mylife.get()) fill->setLocalScale({Manage->Life / 100, 1, 1});
  if (engine::Object* bar = barlife.get()) bar->setActive(true);
  startRoutine(Endshowbarlife());
}

engine::Routine DragNShoot::idel() {
  co_await engine::seconds(kBowAway);
  if (!Click) RunBow = false;
}

engine::Routine DragNShoot::Endshowbarlife() {
  co_await engine::seconds(kBarShown);
  if (Manage && !Manage->hit)
    if (engine::Object* bar = barlife.get()) bar->setActive(false);
}
