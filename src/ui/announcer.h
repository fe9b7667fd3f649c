// Tells the player what is coming: a short banner as a level's balloon phase or its boss begins
// ("Balloons!", or the boss's name), and the boss's life in the HUD for as long as the boss lives
// (the bar over the boss still shows only after each hit).
//
// It watches the level director: its Balloon flag going up starts the balloon banner; a boss copy
// in its latest spawns (a template named "Boss-N") starts the boss banner, with BossNames[N-1].
// The banner pops in, stays, and goes, on game time.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/world.h"

class EnemyController;
class Boss;

class Announcer : public engine::Component {
  QV_COMPONENT(Announcer)
 public:
  engine::Ref<::EnemyController> Director;  // found by the name "EnemyController" once it is live
  engine::ObjectRef Banner;                 // hidden between announcements
  engine::Ref<engine::Label> BannerText;
  engine::ObjectRef BossBar;                // shown while a boss lives
  engine::ObjectRef BossFill;               // its fill, drawn from its left end
  engine::Ref<engine::Label> BossName;
  engine::Ref<engine::Label> WaveText;      // "Wave 2 of 3", or empty before the first wave
  std::vector<std::string> BossNames;       // the bosses of "Boss-1" to "Boss-4"
  float BannerTime = 2.2f;                  // seconds a banner stays up, popping in and out included
  float BossFull = 100;                     // a boss's full life

  QV_FIELDS(Director, Banner, BannerText, BossBar, BossFill, BossName, WaveText, BannerTime, BossFull)

  void start() override;
  void update() override;

  /// Shows a banner with this text from now on.
  void Announce(const std::string& text);
  /// The wave a level is on and its number of waves, from the director's wave counter (the
  /// plan entry it runs next): {0, n} before the first, {n, n} once the plan is used up.
  static std::pair<int, int> waveOf(int level, int counter);
  /// The name shown for the boss of a template name ("Boss-2"), or "" when it is none.
  std::string nameOf(std::string_view templateName) const;

 private:
  ::Boss* findBoss() const;

  // Each load of "Play" builds its own announcer, and plays one level at most.
  bool balloons_ = false;   // the balloon banner was given in this level
  bool bossSeen_ = false;   // the boss banner was given in this level
  engine::ObjectRef boss_;  // the boss announced, while it lives
  float age_ = -1;          // time the banner has been up; < 0: down
  int waveShown_ = -1;      // the wave counter's value the wave text shows
};
