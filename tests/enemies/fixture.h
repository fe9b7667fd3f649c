// A world with the game's content registered and the parts of "Play" that the enemy side talks
// to: a "Manage" (its start-up is kept from running, so no scene load interrupts a test), a
// "Player", the sixteen target positions of the reference layout and the sound objects.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "enemies/balloon.h"
#include "enemies/boss.h"
#include "enemies/enemy.h"
#include "enemies/enemy_arrow.h"
#include "enemies/enemy_controller.h"
#include "enemies/move.h"
#include "engine/world.h"
#include "game/manage.h"
#include "scenes/content.h"
#include "scenes/layers.h"
#include "scenes/sounds.h"

namespace enemies_test {

constexpr double kDt = 1.0 / 60.0;
/// What one physics step of gravity takes off a falling body's vertical speed.
constexpr float kOneStepOfGravity = 9.81f / 60;

/// "Targer-position-n": four columns (groups 1-4, 5-8, 9-12, 13-16) at x 0.5, 2.5, 4.5, 6.5,
/// each from the top down at y 2.6, 1.0, -0.6, -2.2.
inline engine::Vec2 targetPosition(int n) {
  static constexpr float kHeights[4] = {2.6f, 1.0f, -0.6f, -2.2f};
  const int group = (n - 1) / 4, row = (n - 1) % 4;
  return {0.5f + 2.0f * float(group), kHeights[row]};
}

inline engine::Services seeded(std::uint64_t seed) {
  engine::Services s;
  s.seed = seed;
  return s;
}

class EnemyWorld {
 public:
  /// Bare: "Player" is an empty object tagged "Player". Real: the player side's own "Player"
  /// (with its hit trigger and shield) and a solid "Ground" whose top is at y -4.2.
  enum class With { BarePlayer, RealPlayer };

  explicit EnemyWorld(std::uint64_t seed = 1, With with = With::BarePlayer) : w(seeded(seed)) {
    w.log().setEcho(false);
    content::registerContent(w);
    inBuild([&] {
      engine::Object& m = w.create("Manage");
      manage = &m.add<Manage>();
      manage->setEnabled(false);  // its start-up would load "Play" 3 s later
      manage->EnemyArrow = w.findTemplate("EnemyArrow");
      manage->Level = 1;
      manage->Life = 100;
      manage->Sound = 1;
      headShot = &content::makeSound(w, "HeadShot-Audio", &m);
      manage->HeadShot = headShot->get<engine::AudioSource>();
      if (with == With::RealPlayer) {
        content::buildPlayer(w);
        engine::Object& ground = w.create("Ground");
        ground.setTag("Ground");
        ground.setLocalPosition({0, -4.7f, 0});
        auto& c = ground.add<engine::Collider>();
        c.setSize({40, 1});
        c.setCategory(layers::kDefault);
      } else {
        w.create("Player").setTag("Player");
      }
      for (int n = 1; n <= 16; ++n) {
        engine::Object& t = w.create("Targer-position-" + std::to_string(n));
        t.setLocalPosition({targetPosition(n), 0});
      }
      for (const char* name : {"Hit-Audio-1", "Rock-Audio", "Arrow-Audio", "Shield-Audio",
                               "Coin-Audio", "Balloon-Audio"})
        content::makeSound(w, name);
      arrow = &w.create("Arrow");
      arrow->setTag("Arrow");
    });
    player = w.find("Player");
  }

  /// Runs scene-building code as a scene load would: creation hooks (colliders building their
  /// shapes, among others) wait until the whole build is done.
  void inBuild(const std::function<void()>& build) {
    w.addTemplate({"(test build)", [&](engine::Object&) { build(); }});
    w.spawn("(test build)", {0, 0, 0}).remove();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) w.frame(kDt);
  }
  /// Frames until `s` seconds of game time have passed (rounded up).
  void seconds(double s) { frames(static_cast<int>(std::ceil(s / kDt - 1e-9))); }

  /// Every existing object carrying a component of type T, in creation order.
  template <class T>
  std::vector<engine::Object*> with() const {
    std::vector<engine::Object*> out;
    for (engine::Object* o : w.objects())
      if (o->get<T>() && !o->removing()) out.push_back(o);
    return out;
  }
  int countNamed(const std::string& name) const {
    return static_cast<int>(std::count_if(w.objects().begin(), w.objects().end(),
                                          [&](engine::Object* o) { return o->name() == name; }));
  }
  /// Sounds played since the last call.
  std::vector<std::string> played() { return w.audio().takePlayed(); }
  static bool has(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  }

  /// Strikes a rider as a player arrow at world height y would.
  template <class Rider>
  void strike(Rider& rider, float y) {
    arrow->setLocalPosition({rider.object().position().x, y, 0});
    rider.onCollision(*arrow);
  }

  /// Spawns a template, runs the frame in which its copy starts and returns the copy.
  engine::Object& spawnStarted(const char* name, engine::Vec2 at) {
    engine::Object& o = w.spawn(name, {at, 0});
    frames(1);
    return o;
  }

  /// The level director built as "Play" builds it, shown as when play begins.
  EnemyController& director() {
    inBuild([&] { content::buildEnemies(w); });
    for (engine::Object* o : w.objects())
      if (o->name() == "EnemyController") {
        o->setActive(true);
        return *o->get<EnemyController>();
      }
    ADD_FAILURE() << "no EnemyController";
    std::abort();
  }

  engine::World w;
  Manage* manage = nullptr;
  engine::Object* player = nullptr;
  engine::Object* headShot = nullptr;
  engine::Object* arrow = nullptr;  // stands in for a player arrow
};

}  // namespace enemies_test
