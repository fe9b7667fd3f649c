// The game's colours, shared by every piece of art so that the scene reads as one.
#pragma once

#include "engine/math.h"

namespace palette {
using engine::Color;
inline constexpr Color kSkyTop{118, 182, 235, 255};
inline constexpr Color kSkyBottom{196, 228, 246, 255};
inline constexpr Color kGround{96, 72, 48, 255};
inline constexpr Color kGrass{88, 160, 64, 255};
inline constexpr Color kWood{142, 96, 52, 255};
// Doubles as an outline: the bow's limbs are stroked 0.06 wide in this, then 0.035 in kWood on
// top, so the two need contrast.
inline constexpr Color kWoodDark{96, 62, 32, 255};
inline constexpr Color kSkin{240, 196, 150, 255};
inline constexpr Color kPlayerCloth{46, 110, 200, 255};
// Also colours the middle fletching in the player's quiver, so a change here shows on the player
// too.
inline constexpr Color kEnemyCloth{190, 40, 40, 255};
inline constexpr Color kBowString{240, 240, 240, 255};
inline constexpr Color kArrowShaft{120, 80, 40, 255};
inline constexpr Color kArrowHead{170, 175, 185, 255};
inline constexpr Color kFletch{230, 230, 230, 255};
inline constexpr Color kBlood{170, 10, 20, 255};
inline constexpr Color kGold{250, 200, 40, 255};
inline constexpr Color kLifeGreen{60, 200, 70, 255};
inline constexpr Color kLifeBack{40, 20, 20, 200};
inline constexpr Color kUiPanel{32, 36, 52, 230};
inline constexpr Color kUiButton{240, 160, 40, 255};
inline constexpr Color kUiText{255, 255, 255, 255};
inline constexpr Color kFire{255, 120, 20, 255};
// Alpha 140 of 255 keeps the archer and arrows visible through the shield, which draws above them
// (order 14 against 10 and 12).
inline constexpr Color kShield{80, 170, 255, 140};
inline constexpr Color kDot{255, 255, 255, 235};
// Drawn 0.16 across beneath the 0.11 kDot, leaving a rim 0.025 wide.
inline constexpr Color kDotOutline{20, 20, 30, 200};
}  // namespace palette
