// A world with the game's content, driven frame by frame at 1/60 s, for the player's and the
// manager's tests.
//
// The splash runs for real ("Manage" starts, reads stored settings, loads "Play" 3 s later), but
// "Play" is replaced by a stage of the test's choosing (by default the player and the sound
// objects only), so that no menu or enemy acts unless a test asks for it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/world.h"
#include "game/manage.h"
#include "player/arrow.h"
#include "player/bow.h"
#include "player/drag_n_shoot.h"
#include "player/three_arrow.h"
#include "scenes/content.h"
#include "scenes/sounds.h"

namespace quiver_test {

inline constexpr double kDt = 1.0 / 60.0;

class Game {
 public:
  engine::World w{[] {
    engine::Services s;
    s.seed = 7;
    return s;
  }()};

  Game() {
    w.log().setEcho(false);
    content::registerContent(w);
    w.addScene({"Play", [this](engine::World& world) { stage(world); }});
  }

  /// What "Play" builds in these tests.
  std::function<void(engine::World&)> stage = [](engine::World& world) {
    content::buildSoundObjects(world);
    // The sound objects the player's side plays, should the scene not have them yet.
    for (const char* name : {"Hit-Audio-1", "Hit-Audio-2", "Hit-Audio-3", "Hit-Audio-4",
                             "Arrow-Audio", "Rock-Audio"}) {
      bool have = false;
      for (engine::Object* o : world.objects()) have = have || (o->name() == name && !o->removing());
      if (!have) content::makeSound(world, name);
    }
    content::buildPlayer(world);
  };

  void frames(int n) {
    for (int i = 0; i < n; ++i) w.frame(kDt);
  }
  /// Runs frames for s seconds of game time (rounded to whole frames).
  void seconds(double s) { frames(static_cast<int>(s / kDt + 0.5)); }

  /// Loads the splash and runs its first frame after the build: Manage has started.
  void boot() {
    booted = true;
    w.loadScene(content::kFirstScene);
    frames(2);
    ASSERT_NE(manage(), nullptr);
    ASSERT_TRUE(manage()->started());
  }

  /// Boots and runs until "Play" is built and its components have started, with the per-level
  /// state the main menu would reset.
  void startLevel() {
    if (!booted) boot();
    for (int i = 0; i < 400 && w.sceneName() != "Play"; ++i) frames(1);
    ASSERT_EQ(w.sceneName(), "Play");
    Manage& m = *manage();
    m.Life = 100;
    m.hit = m.Win = m.Lose = m.Shoting = m.Three = false;
    m.Score = m.Enemy = 0;
    frames(1);  // starts
  }

  Manage* manage() const { return engine::findComponent<Manage>(const_cast<engine::World&>(w), "Manage"); }
  DragNShoot* shooter() const {
    return engine::findComponent<DragNShoot>(const_cast<engine::World&>(w), "BowController");
  }
  Bow* bow() const {
    engine::Object* o = w.find("BowController");
    return o ? o->getInChildren<Bow>() : nullptr;
  }
  int playerPose() const {
    engine::Object* p = w.find("Player");
    return p ? p->get<engine::Animator>()->getInteger("Player") : -1;
  }
  int bowPose() const {
    engine::Object* b = bowArt();
    return b ? b->get<engine::Animator>()->getInteger("Bow") : -1;
  }
  engine::Object* bowArt() const {
    engine::Object* o = w.find("BowController");
    return o ? o->findChild("Bow") : nullptr;
  }

  /// Every existing object with this name, in creation order.
  std::vector<engine::Object*> named(std::string_view name) const {
    std::vector<engine::Object*> out;
    for (engine::Object* o : w.objects())
      if (o->name() == name && !o->removing()) out.push_back(o);
    return out;
  }

  /// Sound objects played during the next n frames.
  std::vector<std::string> playedDuring(int n) {
    w.audio().takePlayed();
    frames(n);
    return w.audio().takePlayed();
  }

  void press(engine::Vec2 p) { w.input().pushPress(p); }
  void move(engine::Vec2 p) { w.input().pushMove(p); }
  void release(engine::Vec2 p) { w.input().pushRelease(p); }

 private:
  bool booted = false;
};

class GameFixture : public ::testing::Test, public Game {};

inline int count(const std::vector<std::string>& v, std::string_view s) {
  int n = 0;
  for (const auto& x : v) n += x == s;
  return n;
}

}  // namespace quiver_test
