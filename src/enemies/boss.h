// Boss: the rider of the platform of a boss wave (levels 10, 20, 30 and 40).
//
// The archer's shoot cycle and force bands with these differences: idle time in [2.75, 3.5] s,
// aiming time ShootingTime from the template, a hit does not cancel the shot (the release ends
// the hit reaction and shoots), two zones split HitPosition above the boss's own y with template
// damages, no bow or flame objects, and its death pays one coin and 100 points.
//
// Animation parameter "Enemy": 0 idle (also while the level is lost), 1 aiming and shooting,
// 2 hit.
#pragma once

#include "engine/world.h"
#include "game/manage.h"

class Boss : public engine::Component {
  QV_COMPONENT(Boss)
 public:
  float ShootingTime = 1;                      // aiming time: from the start of a shot to the release
  float Life = 0;                              // 100 on start
  float Damage1 = 0;                           // life taken by a head hit
  float Damage2 = 0;                           // life taken by a body hit
  engine::ObjectRef Shootpoint;                // where arrows appear
  engine::Ref<engine::Animator> Anim;          // own, found on start
  bool hit = false;                            // a hit reaction is running
  float HitPosition = 0;                       // height above the boss's y where the head begins
  float ShootTimer = 0;                        // idle time gathered toward the next shot
  float rotate = 0;                            // aim angle of the current shot, degrees
  float ShootTime = 0;                         // idle time before each shot, drawn on start
  bool Shooting = false;                       // a shot is being prepared or released
  bool Once = false;                           // the current shot's one-time steps ran
  float HitTimer = 0;                          // time since the latest hit
  engine::TemplateRef Arrow = nullptr;         // the boss's arrow (tag "BossArrow")
  engine::TemplateRef DeadEnemy = nullptr;     // falling body spawned at death
  float EnemyForceX = 0, EnemyForceY = 0;      // launch force of the current shot
  engine::Ref<::Manage> Manage;
  engine::ObjectRef barlife;                   // the life bar
  engine::ObjectRef Mylife;                    // its fill; x scale is Life / 100
  engine::TemplateRef Coin = nullptr;          // coin dropped at death
  engine::ObjectRef OutPut;                    // the coin dropped at death
  engine::Ref<engine::AudioSource> CoinAudio;  // "Coin-Audio"
  engine::TemplateRef HeadShotTemplate = nullptr;  // marker above the head on a head hit

  QV_FIELDS(ShootingTime, Life, Damage1, Damage2, Shootpoint, Anim, hit, HitPosition, ShootTimer,
            rotate, ShootTime, Shooting, Once, HitTimer, Arrow, DeadEnemy, EnemyForceX, EnemyForceY,
            Manage, barlife, Mylife, Coin, OutPut, CoinAudio, HeadShotTemplate)

  void start() override;
  void update() override;
  void onCollision(engine::Object& other) override;

  engine::Routine ShootArrowNow();
  engine::Routine idelNow();
  void newEnemyArrow();
  void ShowBarlife();
  engine::Routine Endshowbarlife();

 private:
  void setEnemy(int v) { enemyPose_.set(Anim, v); }  // every frame: its place is kept
  engine::AnimatorParameter enemyPose_{"Enemy"};
  void die();
};
