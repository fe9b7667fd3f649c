// Scene content: every template and scene of the game, registered with a World.
//
// Each area of the game provides its own part; registerContent() puts them together.
#pragma once

#include "engine/world.h"

namespace content {

/// Registers every template and scene ("Splash", "Play"). Call once per World.
void registerContent(engine::World& world);
/// The scene a launch starts with.
inline constexpr const char* kFirstScene = "Splash";

// --- parts, each owned by its area -----------------------------------------------------
/// Templates of the player side: "Arrow", "IntenseArrow", "TripleArrow", "SideArrow",
/// "DeadPlayer", the preview dot and the blood effect (player_content.cpp).
void registerPlayerTemplates(engine::World& world);
/// Templates of the enemy side: "Enemy-1".."Enemy-4", "Boss-1".."Boss-4", "Balloon-1".."-3",
/// "EnemyArrow", "FireArrow", "BossArrow", "SecondaryArrow", coins and effects
/// (enemy_content.cpp).
void registerEnemyTemplates(engine::World& world);
/// The splash scene's objects, among them "Manage" with "HeadShot-Audio" (splash_scene.cpp).
void buildSplash(engine::World& world);
/// The title card's emblem: a drawn bow with an arrow on the string, aimed to the right, in a
/// gold ring 300 reference pixels across (also the app's icon).
std::vector<engine::Shape> emblem();
/// The consent component's object "GDPR" (survives scene loads) with its hidden pop-up
/// "GDPR_Popup"; made by the splash, once per launch (consent_content.cpp).
void buildConsent(engine::World& world);
/// The parts of "Play" (play_scene.cpp assembles them).
void buildBackdrop(engine::World& world);  // sky, backgrounds, ground, rise, target positions
void buildPlayer(engine::World& world);    // "Player", "BowController", "Point-Target", "Shield"
void buildEnemies(engine::World& world);   // the level director
void buildHud(engine::World& world);       // labels, power-up bar, menus, shop, map, screens
/// The deployment keys of the ad units and the test device.
inline constexpr const char* kAdKeys[] = {"ads.banner",   "ads.interstitial",          "ads.rewarded",
                                          "ads.app_open", "ads.rewarded_interstitial", "ads.test_device"};
/// True when the deployment sets any of kAdKeys: ads are on for this launch.
bool adsConfigured(const engine::World& world);
/// The "AdsController" object, surviving scene loads, when ads are on; otherwise the log says
/// they are off (ads_content.cpp). Called by the splash.
void buildAds(engine::World& world);
/// The "Paused" veil over everything while the app is in the background; survives scene loads,
/// so it is built once, with the splash (hud_content.cpp).
void buildPausedVeil(engine::World& world);
/// Cross-promotion: the settings record, the pop-up and trailer templates (promo_content.cpp),
/// and the main menu's share of "Play" (after buildHud).
void registerPromoContent(engine::World& world);
void buildPromo(engine::World& world);

}  // namespace content
