// The first-level hint: until the player's first hit on an archer or a boss, a ghost finger
// shows a full pull toward the nearest archer (press, pull back as far as the force goes,
// release), with a ring where a full pull ends (as far as a pull reaches) and a line of text
// asking for a long pull. The first hit is stored ("FirstHit" 1) and the hint never shows again.
//
// It shows only while a level is being played and the player is not aiming; it plays on game
// time, so the pause panel stops it too.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/world.h"
#include "game/manage.h"

class Boss;
class Enemy;
class EnemyController;

class FirstHint : public engine::Component {
  QV_COMPONENT(FirstHint)
 public:
  engine::ObjectRef Root;    // the world objects of the hint: finger, pull line, ring
  engine::ObjectRef Finger;
  engine::ObjectRef Pull;    // a unit-long bar from the press point, scaled and turned
  engine::ObjectRef Ring;    // a ring where the full pull ends
  engine::ObjectRef Text;    // the line of text, on the HUD
  engine::ObjectRef Player;  // "Player": the pull starts above it
  engine::Ref<::Manage> Manage;
  engine::Ref<::EnemyController> Director;
  float FullPull = 5;        // the largest force per axis a pull gives (world units)
  float Cycle = 2.6f;        // seconds of one shown pull

  QV_FIELDS(Root, Finger, Pull, Ring, Text, Player, Manage, Director, FullPull, Cycle)

  static constexpr const char* kStored = "FirstHit";

  void start() override;
  void update() override;

  /// The pull (start minus end of the drag, as the player's force is) that aims a full-force
  /// shot from `from` toward `target`: along the line to it, lifted for the arrow's fall, its
  /// larger component FullPull.
  engine::Vec2 pullToward(engine::Vec2 from, engine::Vec2 target) const;

 private:
  /// A rider of a wave's copy with its archer and boss components: looked up once, not every
  /// frame, and again only when another object (or one with more components) stands there.
  struct Rider {
    const engine::Object* object = nullptr;
    std::uint64_t id = 0;
    std::size_t components = 0;
    const ::Enemy* enemy = nullptr;
    const ::Boss* boss = nullptr;
  };
  /// The k-th rider of one walk over the director's lists.
  static const Rider& rider(std::vector<Rider>& seen, std::size_t k, const engine::Object* o);
  bool anyHit() const;
  const engine::Object* nearestArcher(engine::Vec2 from) const;
  mutable std::vector<Rider> hitWalk_, nearWalk_;
  void show(bool shown);
  float age_ = 0;
  bool done_ = false;
};
