#include "player/bow.h"

#include <cmath>

namespace {

/// The object with exactly this name, shown or hidden ("Point-Target" is hidden between aims).
engine::Object* findNamed(engine::World& w, std::string_view name) {
  if (engine::Object* o = w.find(name)) return o;
  for (engine::Object* o : w.objects())
    if (!o->removing() && o->name() == name) return o;
  return nullptr;
}

}  // namespace

void Bow::start() {
  Manage = engine::findComponent<::Manage>(world(), "Manage");
  points.assign(static_cast<std::size_t>(numberOfPoints > 0 ? numberOfPoints : 0), {});
  if (engine::Object* p = findNamed(world(), "Point-Target")) Parent = p;
  if (!point) {
    world().log().error("Bow: no preview dot template");
    return;
  }
  const engine::Vec3 at = shotPoint ? shotPoint->position() : object().position();
  for (auto& slot : points) {
    engine::Object& dot = world().spawn(point, at, 0);
    slot = dot.ref();
    if (engine::Object* parent = Parent.get()) dot.setParent(parent, true);
  }
}

void Bow::update() {
  if (!Manage) return;
  const ::Manage& m = *Manage;
  engine::Object* parent = Parent.get();
  const engine::Input& in = world().input();
  const engine::Vec2 p = in.pointer();

  // 1. A hit reaction hides the preview.
  if (m.hit) {
    if (parent) parent->setActive(false);
    return;
  }
  // 2. A won level freezes the preview and the bow as they are.
  if (m.Win) return;
  // 3. Every press, accepted by the player or not, is the origin of the aim.
  if (in.pressed()) bowPosition = p;

  // 4. Aiming, while a finger is down (or lifts this frame). The aim flag alone is not enough: a
  // player who dies mid-drag never lets go through the player component, and the flag outlives
  // the level into the next one, where the dots would stand before the idle archer.
  const bool fingerDown = in.held() || in.pressed() || in.released();
  if (m.Drag && fingerDown && !m.Win && !world().ui().anySelected()) {
    if (parent) parent->setActive(true);
    // The dots use the direction of the previous frame; it is updated below.
    for (std::size_t i = 0; i < points.size(); ++i) {
      spaceBetweenPoints = m.force.x * 2 / 2000;
      engine::Vec2 at = PointPosition(spaceBetweenPoints * static_cast<float>(i));
      if (engine::Object* dot = points[i].get()) dot->setPosition({at.x, at.y, 0});
    }
    Direction = {p.x - bowPosition.x, p.y - bowPosition.y};
    if (Direction.x <= 3) Direction.x = 3;
    object().setAngle(std::atan2(Direction.y, Direction.x) * engine::kRadToDeg);
    Manage->AngleZ = engine::wrapDegrees(object().angle());
    return;
  }
  // 5. Not aiming.
  if (parent) parent->setActive(false);
}

engine::Vec2 Bow::PointPosition(float t) {
  launchForce = (Manage ? Manage->force.x * 2 + 100 : 100) / 1.5f;
  const engine::Vec3 p = shotPoint ? shotPoint->position() : object().position();
  const engine::Vec2 d = Direction.normalized();
  const engine::Vec2 g = world().physics().gravity();
  return {p.x + d.x * launchForce * t + t * t * g.x / 2,
          p.y + d.y * launchForce * t + t * t * g.y / 2};
}
