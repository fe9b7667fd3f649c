#include "scenes/sounds.h"

namespace content {

engine::ClipRef soundClip(std::string_view name) {
  auto c = std::make_shared<engine::Clip>();
  c->name = std::string(name);
  return c;
}

engine::Object& makeSound(engine::World& world, std::string_view name, engine::Object* parent) {
  engine::Object& o = world.create(name, parent);
  o.add<engine::AudioSource>().clip = soundClip(name);
  return o;
}

void buildSoundObjects(engine::World& /*world*/) {}

}  // namespace content
