// The game's sounds, synthesised at start (no sound files), and the sound objects that play them.
#pragma once

#include <string_view>

#include "engine/world.h"

namespace content {

/// The clip for a sound object's name ("Arrow-Audio", "Menu-Audio", ...); made once, then shared.
engine::ClipRef soundClip(std::string_view name);
/// An object named `name` with an AudioSource playing soundClip(name).
engine::Object& makeSound(engine::World& world, std::string_view name,
                          engine::Object* parent = nullptr);
/// Every sound object of "Play": "Hit-Audio-1".."-4", "Arrow-Audio", "Rock-Audio", "Coin-Audio",
/// "Balloon-Audio", "Life-Audio", "Shield-Audio2", "Shield-Audio", "Buy-Audio", "Menu-Audio"
/// (looping). "HeadShot-Audio" lives with "Manage" instead.
void buildSoundObjects(engine::World& world);

}  // namespace content
