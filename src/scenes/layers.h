// Collision categories of the game's colliders, and what each collides with.
#pragma once

#include <cstdint>

namespace layers {
inline constexpr std::uint16_t kDefault = 0x0001;      // ground and scenery
inline constexpr std::uint16_t kPlayerArrow = 0x0002;  // the player's arrows
inline constexpr std::uint16_t kEnemyArrow = 0x0004;   // archers' and the boss's arrows
inline constexpr std::uint16_t kEnemy = 0x0008;        // archers, bosses, platforms
inline constexpr std::uint16_t kPlayer = 0x0010;       // the player's trigger
inline constexpr std::uint16_t kBalloon = 0x0020;      // balloons (triggers)
inline constexpr std::uint16_t kPickup = 0x0040;       // coins and falling bodies
inline constexpr std::uint16_t kShield = 0x0080;       // the player's shield

// Player arrows never touch each other (contact counts would explode), nor the player.
inline constexpr std::uint16_t kPlayerArrowMask = kDefault | kEnemy | kBalloon;
inline constexpr std::uint16_t kEnemyArrowMask = kDefault | kPlayer | kShield;
// The arrow that glances off the shield starts where it met the shield: meeting it again would
// make it glance for ever. It still meets the player and the ground.
inline constexpr std::uint16_t kGlancingArrowMask = kDefault | kPlayer;
inline constexpr std::uint16_t kPickupMask = kDefault;
}  // namespace layers
