// The game manager: the one shared state of the game and the operations several components
// need. It sits on the object "Manage" of the first scene and survives every scene load, so
// there is exactly one for the whole run. Every component finds it by that name on start and
// reads and writes its fields directly.
#pragma once

#include <vector>

#include "engine/world.h"

/// How long the device vibrates when the player is hit, and on a head shot (milliseconds).
inline constexpr int kHitVibrationMs = 60;
inline constexpr int kHeadShotVibrationMs = 25;

class Manage : public engine::Component {
  QV_COMPONENT(Manage)
 public:
  // Fields, in declaration order. Per-level state is reset by the main menu on each load of
  // "Play"; progress is read from stored settings at start-up.
  engine::ObjectRef Shield;                  // the player's shield in the current level
  engine::ObjectRef shotpoint;               // spawn point of the player's arrows
  engine::ObjectRef Enemyshotpoint;          // declared; unused
  std::vector<engine::TemplateRef> Arrow;    // [0] ordinary, [1] intense shooting, [2] three-arrow
  engine::TemplateRef EnemyArrow = nullptr;  // the ordinary enemy arrow
  int Level = 0;                             // level being played or about to be, 1..40
  engine::Vec2 force{};                      // current shot force, both parts >= 0
  float Life = 0;                            // player's life; 100 full, <= 0 dead
  bool Drag = false;                         // the player is aiming
  float AngleZ = 0;                          // the bow's z angle, degrees
  float EnemyBowAngleZ = 0;                  // aim angle of the last enemy shot
  bool hit = false;                          // the player's hit reaction is running
  int Enemy = 0;                             // enemies of the current wave not yet finished
  engine::ObjectRef AgainMenu;               // game-over screen of the current "Play"
  int Score = 0;                             // points in the current level; not stored
  bool ResumeGame = false;                   // next load of "Play" goes to the level
  bool Lose = false;                         // the player died in the current level
  float EnemyForceX = 0;                     // launch force of the next enemy arrow
  float EnemyForceY = 0;
  engine::Ref<engine::Label> ShowLevel;
  engine::Ref<engine::Label> ShowScore;
  engine::Ref<engine::Label> ShowKillScore;  // declared; unused
  engine::Ref<engine::Label> ShowCoin;
  engine::ObjectRef IntenseShootingPosition;  // where intense-shooting arrows come from
  bool Shoting = false;                       // intense shooting is running
  bool Three = false;                         // the three-arrow shot is armed
  int Coin = 0;                               // stored under "Coin"
  int NumberOfThreeArrows = 0;                // stored
  int NumberOfShield = 0;                     // stored
  int NumberOfShootings = 0;                  // stored
  int NumberOfLife = 0;                       // stored
  bool Win = false;                           // the current level is won
  int Sound = 0;                              // 0 sounds on, 1 off; not stored
  float Timer = 0;                            // time since the last intense-shooting arrow
  engine::Ref<engine::AudioSource> HeadShot;  // the sound object "HeadShot-Audio"
  int Count = 0;                              // three-arrow shots since the last ordinary one
  int Lock = 0;                               // highest unlocked level; stored under "Lock"
  engine::ObjectRef WinMenu;                  // level-complete screen of the current "Play"
  bool SelectLevel = false;                   // the level was chosen on the level map

  QV_FIELDS(Shield, shotpoint, Enemyshotpoint, Arrow, EnemyArrow, Level, force, Life, Drag, AngleZ,
            EnemyBowAngleZ, hit, Enemy, AgainMenu, Score, ResumeGame, Lose, EnemyForceX,
            EnemyForceY, ShowLevel, ShowScore, ShowKillScore, ShowCoin, IntenseShootingPosition,
            Shoting, Three, Coin, NumberOfThreeArrows, NumberOfShield, NumberOfShootings,
            NumberOfLife, Win, Sound, Timer, HeadShot, Count, Lock, WinMenu, SelectLevel)

  /// The level's objects are up and the menu gone, until the next load of "Play": while the
  /// level runs (not won, lost or paused, time not stopped) the screen is kept awake.
  bool InPlay = false;

  void start() override;   // start-up
  void update() override;  // intense shooting

  void newArrow();
  void ShowScores();
  void SaveLevel();
  void SaveScore();
  void Losegame();
  void defend();
  void NoDefense();
  void PlayHeadShot();
  /// A short vibration (the player hit, a head shot), unless the player turned vibration off.
  void Vibrate(int ms);

  engine::Routine Logo();
  engine::Routine Playnow();
  engine::Routine EndLevel();
  engine::Routine isGameover();

 private:
  bool wonSeen_ = false;  // this level's win has been kept
};
