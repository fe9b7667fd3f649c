// A driver for measuring the window: it goes from the menu straight into level 1 and keeps
// it at its busiest: an archer at each of the sixteen positions, 300 of the player's arrows and
// 50 enemy arrows in the air and 20 balloons rising, each launched again from where it started
// every 0.75 s, a share of them in every frame (those that stuck or went are replaced), the
// player's life kept full and a wave always standing, so the level is neither lost nor won.
#pragma once

#include <string>
#include <vector>

#include "engine/world.h"

namespace app {

class BusyLevel {
 public:
  /// Runs before each frame's update.
  void operator()(engine::World& world);

  static constexpr int kArrows = 300, kEnemyArrows = 50, kBalloons = 20, kArchers = 16;

 private:
  struct Flyer {
    std::string templateName;
    engine::ObjectRef object;
    engine::Vec2 at, velocity;
  };
  enum class Stage { Menu, Entering, Busy };
  void fill(engine::World& world);
  void relaunch(engine::World& world, int share);
  void launch(engine::World& world, Flyer& f);
  void setVelocities(int share);

  Stage stage_ = Stage::Menu;
  int frames_ = 0;  // in the current stage
  std::vector<Flyer> flyers_;
  std::vector<engine::ObjectRef> archers_;
};

}  // namespace app
