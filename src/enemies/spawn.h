// Spawning helpers shared by the enemy side's components.
#pragma once

#include "engine/world.h"

namespace enemies {

/// Spawns a copy of an optional template (effects, markers, coins): nothing when it is unset.
inline engine::Object* spawnOptional(engine::World& world, engine::TemplateRef t, engine::Vec3 at) {
  return t ? &world.spawn(t, at, 0) : nullptr;
}

/// Spawns an optional template and gives its physics body a velocity (coins, fallen bodies).
inline engine::Object* spawnMoving(engine::World& world, engine::TemplateRef t, engine::Vec3 at,
                                   engine::Vec2 velocity) {
  engine::Object* o = spawnOptional(world, t, at);
  if (o)
    if (auto* body = o->get<engine::Body>()) body->setVelocity(velocity);
  return o;
}

/// Plays a sound object when the game's sound is on (Manage.Sound 0).
inline void playIfOn(const engine::Ref<engine::AudioSource>& sound, int soundSetting) {
  if (soundSetting == 0 && sound) sound->play();
}

}  // namespace enemies
