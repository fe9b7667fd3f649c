// Enemy: the enemy archer, the rider of an enemy platform (Move).
//
// Cycle: idle for ShootTime (drawn once on start by difficulty), then 0.5 s of aiming at a random
// angle in [300, 360], the release (a force drawn from the angle's band, handed to the arrow
// through Manage.EnemyForceX/Y), then 0.5 s until idle again. A player arrow's height decides the
// zone (head at ey + 0.3 or above, legs below ey - 0.1, body between) and the damage depends on
// the zone and on EnemyLevel. A hit cancels a shot being prepared. At 0 life or less the archer
// drops one coin (two after a headshot), adds 25 to the score and is removed; its platform does
// the rest. Fire archers are archers with a Fire object; they shoot their own Arrow template.
//
// Animation parameter "Enemy": 0 idle, 1 aiming and shooting, 2 body hit, 3 leg hit, 4 head hit,
// 5 level lost. "Bow" on the bow: 0 drawn, 1 released.
#pragma once

#include <array>

#include "engine/world.h"
#include "game/manage.h"

class Enemy : public engine::Component {
  QV_COMPONENT(Enemy)
 public:
  int EnemyLevel = 1;                          // difficulty 1-4
  float Life = 0;                              // 100 on start
  engine::Ref<engine::Animator> BowAnim;       // on Bow, found on start
  engine::ObjectRef Bow;                       // drawn bow, shown while a shot is prepared
  engine::ObjectRef Shootpoint;                // where arrows appear
  engine::Ref<engine::Animator> Anim;          // own, found on start
  bool hit = false;                            // a hit reaction is running
  int hitNumber = 0;                           // zone of the latest hit: 2 head, 1 body, 0 legs
  float ShootTimer = 0;                        // idle time gathered toward the next shot
  engine::ObjectRef BowRotate;                 // turned to the aim angle
  float rotate = 0;                            // aim angle of the current shot, degrees
  float ShootTime = 0;                         // idle time before each shot
  bool Shooting = false;                       // a shot is being prepared or released
  bool Once = false;                           // the current shot's one-time steps ran
  float HitTimer = 0;                          // time since the latest hit
  engine::TemplateRef Arrow = nullptr;         // what is shot
  engine::TemplateRef DeadEnemy = nullptr;     // falling body spawned at death
  float EnemyForceX = 0, EnemyForceY = 0;      // launch force of the current shot
  engine::Ref<::Manage> Manage;
  engine::ObjectRef barlife;                   // the life bar
  engine::ObjectRef Mylife;                    // its fill; x scale is Life / 100
  engine::TemplateRef Coin = nullptr;          // coin dropped at death
  engine::ObjectRef OutPut;                    // the latest coin dropped
  int RandomMoveUp = 0;                        // 1: the platform bobs (difficulties 3 and 4)
  engine::ObjectRef Ground;                    // the platform, with its Move
  engine::ObjectRef Fire;                      // flame shown while aiming (fire archers)
  engine::Ref<engine::AudioSource> CoinAudio;  // "Coin-Audio"
  bool HeadShot = false;                       // took at least one headshot
  engine::TemplateRef HeadShotTemplate = nullptr;  // marker above the head on a headshot

  QV_FIELDS(EnemyLevel, Life, BowAnim, Bow, Shootpoint, Anim, hit, hitNumber, ShootTimer, BowRotate,
            rotate, ShootTime, Shooting, Once, HitTimer, Arrow, DeadEnemy, EnemyForceX, EnemyForceY,
            Manage, barlife, Mylife, Coin, OutPut, RandomMoveUp, Ground, Fire, CoinAudio, HeadShot,
            HeadShotTemplate)

  /// Life added per hit, by zone and EnemyLevel - 1.
  static constexpr std::array<float, 4> kHeadDamage{-101, -101, -75, -60};
  static constexpr std::array<float, 4> kBodyDamage{-50, -45, -40, -35};
  static constexpr std::array<float, 4> kLegDamage{-30, -25, -20, -15};
  /// Zone limits above the archer's own y.
  static constexpr float kHeadLine = 0.3f, kLegLine = -0.1f;

  void start() override;
  void update() override;
  void onCollision(engine::Object& other) override;

  engine::Routine ShootArrowNow();
  engine::Routine idelNow();
  void newEnemyArrow();
  void ShowBarlife();
  engine::Routine Endshowbarlife();

 private:
  // Set every frame: their places are kept.
  void setEnemy(int v) { enemyPose_.set(Anim, v); }
  void setBow(int v) { bowPose_.set(BowAnim, v); }
  engine::AnimatorParameter enemyPose_{"Enemy"}, bowPose_{"Bow"};
  void showBow(bool shown) {
    if (Bow) Bow->setActive(shown);
  }
  void hideFire() {
    if (Fire) Fire->setActive(false);
  }
  void die();
};
