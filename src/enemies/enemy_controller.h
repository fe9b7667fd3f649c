// EnemyController: the level director, one per "Play" scene.
//
// It turns Manage.Level into the waves of the level plan (level_plan.h): a wave is spawned at
// random target positions when Manage.Enemy has fallen to 0 or below, and the number of copies is
// added to Manage.Enemy (the platforms lower it as they leave). Levels 5, 15, 25 and 35 end with
// a balloon phase of 20 balloons, won 8 s after the last one; levels 10, 20, 30 and 40 end with a
// boss wave. When the plan is used up the level is won, at most once and never once it is lost.
// It works only while the object "Player" exists.
#pragma once

#include <vector>

#include "engine/world.h"
#include "game/manage.h"

class EnemyController : public engine::Component {
  QV_COMPONENT(EnemyController)
 public:
  std::vector<engine::ObjectRef> Targets;          // [1..16]: "Targer-position-1".."-16"; [0] unused
  engine::Ref<::Manage> Manage;
  engine::ObjectRef Player;                        // "Player", found on start
  int Level = 0;                                   // wave counter: the plan entry newEnemy runs next
  std::vector<engine::TemplateRef> Boss;           // [0..3]: the bosses of levels 10, 20, 30, 40
  std::vector<engine::ObjectRef> OutPut1, OutPut2, OutPut3, OutPut4;  // copies of the latest waves
  std::vector<engine::TemplateRef> Enemy;          // [0..3]: the archer templates
  engine::ObjectRef Target;                        // target position of the latest spawn
  std::vector<engine::TemplateRef> Balloons;       // [0..2]
  bool Balloon = false;                            // the balloon phase is on
  int Count = 0;                                   // balloons spawned in the balloon phase
  float BallonsTimer = 0;                          // time since the latest balloon
  int random = 0;                                  // not used
  bool Once = false;                               // the end of the level has been triggered

  QV_FIELDS(Targets, Manage, Player, Level, Boss, OutPut1, OutPut2, OutPut3, OutPut4, Enemy, Target,
            Balloons, Balloon, Count, BallonsTimer, random, Once)

  static constexpr int kBalloonCount = 20;
  static constexpr float kBalloonInterval = 0.25f;
  static constexpr float kBalloonEndDelay = 8;

  void start() override;
  void update() override;
  void newEnemy();
  engine::Routine EndLevel();
};
