// The main menu of "Play": prepares the game state on every load of the scene, routes into the
// level or the map preview by the manager's flags, and runs the menu itself (play, levels, shop,
// back, sound) with the shop that sells the four power-ups for coins.
#pragma once

#include <vector>

#include "engine/world.h"

class Manage;

class StartGame : public engine::Component {
  QV_COMPONENT(StartGame)
 public:
  // Fields, in declaration order. All but Manage and BuyAudio are set by the scene.
  engine::ObjectRef WinMenu;                      // hidden win screen, handed to Manage.WinMenu
  engine::Ref<engine::Label> Score;               // in-level labels, handed to Manage
  engine::Ref<engine::Label> Level;
  engine::Ref<engine::Label> Coin;
  engine::Ref<::Manage> Manage;                   // found by the name "Manage" on start
  engine::ObjectRef Again;                        // hidden lose screen, handed to Manage.AgainMenu
  std::vector<engine::ObjectRef> Items;           // the level's objects; 0..6 shown when play begins
  engine::ObjectRef IntenseShootingPosition;      // spawn anchor of intense shooting
  engine::ObjectRef Shield;                       // the player's shield object
  std::vector<engine::ObjectRef> Menu;            // [0] main-menu panel, [1] shop, [2] level map
  engine::Ref<engine::Label> CoinScore;           // menu and shop labels
  engine::Ref<engine::Label> ThreeShotScore;
  engine::Ref<engine::Label> LifeScore;
  engine::Ref<engine::Label> ShieldScore;
  engine::Ref<engine::Label> IntenseShootingScore;
  std::vector<std::vector<engine::Shape>> SoundSprite;  // [0] sound on, [1] sound off
  engine::Ref<engine::Image> Sound;               // the sound button's image
  engine::Ref<engine::AudioSource> BuyAudio;      // "Buy-Audio", found on start
  std::vector<engine::ObjectRef> Background;      // one per band of ten levels
  engine::ObjectRef StartMenu;                    // hidden when the map preview is shown
  engine::ObjectRef Map;                          // the level map; shown for the preview

  QV_FIELDS(WinMenu, Score, Level, Coin, Manage, Again, Items, IntenseShootingPosition, Shield,
            Menu, CoinScore, ThreeShotScore, LifeScore, ShieldScore, IntenseShootingScore,
            SoundSprite, Sound, BuyAudio, Background, StartMenu, Map)

  /// Start-up: resets the per-level state, hands the scene over to Manage, routes.
  void start() override;

  // Bound to the menu's buttons.
  void PlayButton();
  void LevelsButton();
  void ShopButton();
  void ExitMenu();
  void SoundButton();
  void BuyShield();
  void BuyLife();
  void BuyIntenseShooting();
  void ByThreeShot();

  /// Adds 30 coins and stores them: the handler for an earned ad reward.
  void RewardCoin();
  /// Refreshes the five menu labels.
  void ShowScore();
  /// Applies Manage.Sound to the sound button's picture and the menu music.
  void ShowSoundImage();
  /// The map preview: 3 s of the map, then play begins.
  engine::Routine ShowMap();

  static constexpr int kLastLevel = 40;
  static constexpr int kCheapPrice = 10;    // shield, life, three-arrow shot
  static constexpr int kIntensePrice = 15;  // intense shooting
  static constexpr int kReward = 30;

 private:
  /// Play begins: the level's seven objects (Items[0..6]) are shown.
  void ShowLevelObjects();
  /// A purchase: spends `price` coins for one more of `count`; stores in every case.
  void Buy(int price, int& count);
  /// Shows exactly one of the three menu panels.
  void ShowPanel(std::size_t shown);
};
