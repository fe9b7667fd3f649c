#include "tools/busy_level.h"

#include <algorithm>
#include <cmath>

#include "engine/physics.h"
#include "engine/render.h"
#include "game/manage.h"
#include "player/destroy_this.h"

namespace app {
namespace {
constexpr int kMenuFrames = 30;      // the menu shows before Play is tapped
constexpr int kEnteringFrames = 60;  // the level starts before it fills
constexpr int kRelaunchFrames = 45;  // each flyer again after this many, before it leaves the view
}  // namespace

void BusyLevel::operator()(engine::World& world) {
  ++frames_;
  switch (stage_) {
    case Stage::Menu: {
      engine::Object* play = world.find("PlayButton");
      if (!play || !play->live()) {
        frames_ = 0;
        return;
      }
      if (frames_ == kMenuFrames) world.input().pushPress(play->position().xy());
      if (frames_ == kMenuFrames + 1) {
        world.input().pushRelease(play->position().xy());
        stage_ = Stage::Entering;
        frames_ = 0;
      }
      return;
    }
    case Stage::Entering:
      if (frames_ < kEnteringFrames) return;
      // A tap the menu was not ready for (a slow first frame, its buttons still coming in):
      // tap again.
      if (engine::Object* play = world.find("PlayButton"); play && play->live() && !play->removing()) {
        stage_ = Stage::Menu;
        frames_ = 0;
        return;
      }
      fill(world);
      stage_ = Stage::Busy;
      frames_ = 0;
      return;
    case Stage::Busy:
      // Full life, and a wave always standing: the level is never lost, and never won either
      // (its waves would run out and the win panel cover the view for the rest of the run).
      if (auto* m = engine::findComponent<::Manage>(world, "Manage")) {
        m->Life = 100;
        m->Enemy = std::max(m->Enemy, 1);
      }
      // A share of them each frame, so that the load is the same in every frame.
      relaunch(world, frames_ % kRelaunchFrames);
      // Fresh copies take their launch from the game when they start, a frame later: the
      // driver's velocity goes on after that.
      setVelocities((frames_ + kRelaunchFrames - 2) % kRelaunchFrames);
      return;
  }
}

void BusyLevel::fill(engine::World& world) {
  // Arrows from the left half toward the archers, balloons rising under them: a grid each, so
  // they spread over the view.
  for (int i = 0; i < kArrows; ++i)
    flyers_.push_back({"Arrow", {}, {-8.0f + float(i % 20) * 0.35f, -1.5f + float(i / 20) * 0.4f},
                       {12.0f + float(i % 7), 3.0f + float(i % 5)}});
  // Enemy arrows fly away from the player (a volley that always hit would end the level).
  for (int i = 0; i < kEnemyArrows; ++i)
    flyers_.push_back({"EnemyArrow", {}, {-4.0f + float(i % 10) * 0.4f, -1.0f + float(i / 10) * 0.8f},
                       {10.0f + float(i % 4), 5.0f}});
  for (int i = 0; i < kBalloons; ++i)
    flyers_.push_back({"Balloon-1", {}, {-3.0f + float(i % 10) * 1.1f, -5.5f - float(i / 10) * 1.2f}, {0, 0}});
  archers_.resize(kArchers);
  for (int share = 0; share < kRelaunchFrames; ++share) relaunch(world, share);
  frames_ = 0;
}

void BusyLevel::launch(engine::World& world, Flyer& f) {
  engine::Object* o = f.object.get();
  engine::Body* b = o ? o->get<engine::Body>() : nullptr;
  // Stuck (kinematic, under what it hit) or gone: a fresh copy.
  if (!o || !o->live() || (b && f.velocity != engine::Vec2{} && b->type() != engine::BodyType::Dynamic)) {
    if (o && o->live()) o->remove();
    const float angle = std::atan2(f.velocity.y, f.velocity.x) * engine::kRadToDeg;
    o = &world.spawn(f.templateName, {f.at.x, f.at.y, 0}, f.velocity == engine::Vec2{} ? 0 : angle);
    if (auto* d = o->get<DestroyThis>()) d->setEnabled(false);
    f.object = o;
    b = o->get<engine::Body>();
  } else {
    o->setPosition({f.at.x, f.at.y, o->position().z});
    // Sent back, not flown back: no ribbon across the view from where it was.
    if (auto* t = o->get<engine::Trail>()) t->clear();
  }
  if (b && f.velocity != engine::Vec2{}) b->setVelocity(f.velocity);
}

void BusyLevel::setVelocities(int share) {
  for (std::size_t i = std::size_t(share); i < flyers_.size(); i += kRelaunchFrames) {
    Flyer& f = flyers_[i];
    engine::Object* o = f.object.get();
    engine::Body* b = o ? o->get<engine::Body>() : nullptr;
    if (b && f.velocity != engine::Vec2{} && b->type() == engine::BodyType::Dynamic) b->setVelocity(f.velocity);
  }
}

void BusyLevel::relaunch(engine::World& world, int share) {
  for (std::size_t i = std::size_t(share); i < flyers_.size(); i += kRelaunchFrames) launch(world, flyers_[i]);
  if (share != 0) return;
  for (int i = 0; i < kArchers; ++i) {
    if (archers_[std::size_t(i)].get() && archers_[std::size_t(i)]->live()) continue;
    engine::Object* t = world.find("Targer-position-" + std::to_string(i + 1));
    if (!t) continue;
    archers_[std::size_t(i)] = &world.spawn("Enemy-" + std::to_string(1 + i / 4), t->position());
  }
}

}  // namespace app
