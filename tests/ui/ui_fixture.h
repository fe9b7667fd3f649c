// A launched game for the menu and power-up tests: the real content, headless, frames of 1/60 s,
// with presses on UI controls at their world positions.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/world.h"
#include "game/manage.h"
#include "scenes/content.h"

namespace uitest {

constexpr double kDt = 1.0 / 60.0;

/// Stored settings to start a launch with.
using Stored = std::vector<std::pair<std::string, int>>;

inline engine::Services servicesWith(const Stored& stored) {
  engine::Services s;
  auto settings = std::make_unique<engine::MemorySettings>();
  for (const auto& [key, value] : stored) settings->setInt(key, value);
  s.settings = std::move(settings);
  return s;
}

class Game {
 public:
  explicit Game(const Stored& stored = {}) : world(servicesWith(stored)) {
    world.log().setEcho(false);
    content::registerContent(world);
    world.loadScene(content::kFirstScene);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) world.frame(kDt);
  }
  void seconds(double s) { frames(static_cast<int>(s / kDt + 0.999)); }

  /// Runs the splash until "Play" is built and its start steps have run once.
  void launch() {
    for (int i = 0; i < 600 && world.sceneName() != "Play"; ++i) world.frame(kDt);
    ASSERT_EQ(world.sceneName(), "Play") << "the splash never handed over to \"Play\"";
    frames(1);
  }
  /// Launches and starts the highest unlocked level with the play button.
  void launchAndPlay() {
    launch();
    tap("PlayButton");
    frames(1);  // the level's components start
  }

  /// The first object of that name, shown or hidden; nullptr if there is none.
  engine::Object* any(std::string_view name) const {
    for (engine::Object* o : world.objects())
      if (!o->removing() && o->name() == name) return o;
    return nullptr;
  }
  bool exists(std::string_view name) const { return any(name) != nullptr; }
  bool live(std::string_view name) const {
    engine::Object* o = any(name);
    return o && o->live();
  }
  template <class T>
  T& component(std::string_view name) {
    engine::Object* o = any(name);
    EXPECT_NE(o, nullptr) << name;
    T* c = o ? o->get<T>() : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return *c;
  }
  Manage& manage() { return component<Manage>("Manage"); }
  std::string text(std::string_view name) { return component<engine::Label>(name).text; }

  /// Press at the centre of a live control and release one frame later (2 frames).
  void tap(std::string_view name) {
    engine::Object* o = world.find(name);
    ASSERT_NE(o, nullptr) << "no live object " << name;
    engine::Vec2 at = o->position().xy();
    world.input().pushPress(at);
    frames(1);
    world.input().pushRelease(at);
    frames(1);
  }

  /// Sound objects played since the last call.
  std::vector<std::string> played() { return world.audio().takePlayed(); }
  bool playedOne(std::string_view sound) {
    for (const std::string& s : played())
      if (s == sound) return true;
    return false;
  }

  int stored(std::string_view key) { return world.settings().getInt(key, -12345); }

  /// The device's headless twin (what the game asked of the screen, vibration and installing).
  engine::RecordingDevice& device() { return dynamic_cast<engine::RecordingDevice&>(world.device()); }

  engine::World world;
};

}  // namespace uitest
