// The player's arrows.
//
// An arrow launches on start along its facing direction (set by whoever spawned it), at a speed
// from the shot force in Manage; an intense-shooting arrow draws a random force instead, and the
// three-arrow shot's centre arrow spawns two side arrows 10° above and below it. In flight the
// arrow turns along its velocity; on its first solid contact it sticks into what it hit (becomes
// its child, stops, turns kinematic, loses its collider and trail), with blood and a hit sound on
// an "Enemy" and a rock sound on "Ground". Arrows do no damage themselves: enemies, bosses and
// balloons recognise them by the tag "Arrow".
#pragma once

#include <vector>

#include "engine/world.h"
#include "game/manage.h"

namespace arrow_parts {

/// A stuck arrow's world size, held whatever its new parent's scale does afterwards (an archer
/// whose platform is still growing in would otherwise make it grow many times over with it).
class StuckSize {
 public:
  /// The arrow's world scale now, before it is attached.
  void strike(const engine::Object& arrow) { world_ = arrow.lossyScale(); held_ = true; }
  /// Sets the arrow's local scale again when its parent's world scale has changed since the
  /// last call. Costs a few multiplications when nothing changed.
  void hold(engine::Object& arrow);

 private:
  engine::Vec3 world_{1, 1, 1};
  engine::Vec3 parentScale_{};
  bool held_ = false;
};

}  // namespace arrow_parts

class Arrow : public engine::Component {
  QV_COMPONENT(Arrow)
 public:
  bool hasHit = false;                         // struck something; no longer turns
  float power = 10;                            // unused
  engine::Ref<engine::Body> rb;                // own body, found on start
  engine::Vec2 force{};                        // the force the arrow was launched with
  engine::Ref<::Manage> Manage;                // found by the name "Manage" on start
  engine::TemplateRef BloodParticle = nullptr; // spawned at BloodPoint on an enemy
  engine::ObjectRef BloodPoint;                // the arrow's tip
  engine::Ref<engine::AudioSource> HitAudio;   // "Hit-Audio-2", "-3" or "-4", drawn on start
  engine::Ref<engine::AudioSource> RockAudio;  // "Rock-Audio"
  engine::Ref<engine::AudioSource> ArrowAudio; // "Arrow-Audio" (launch)
  bool ThreeArrows = false;                    // the centre arrow of a three-arrow shot
  bool IntenseShooting = false;                // an intense-shooting arrow: random force
  std::vector<engine::ObjectRef> Output = std::vector<engine::ObjectRef>(2);  // side arrows
  engine::TemplateRef AnotherOne = nullptr;    // the side arrow (carries ThreeArrow)

  QV_FIELDS(hasHit, power, rb, force, Manage, BloodParticle, BloodPoint, HitAudio, RockAudio,
            ArrowAudio, ThreeArrows, IntenseShooting, Output, AnotherOne)

  void start() override;
  void update() override;
  void onCollision(engine::Object& other) override;

  /// Launch speed of an ordinary or centre arrow for a shot force.
  static float LaunchSpeed(engine::Vec2 force);

 private:
  arrow_parts::StuckSize stuckSize_;
};

/// What Arrow and ThreeArrow share: finding their parts, sticking.
namespace arrow_parts {

struct Sounds {
  engine::Ref<engine::AudioSource> hit, rock, arrow;
};
/// Looks up the sound objects; the hit sound is drawn from 2 to 4 (one draw of the generator).
Sounds find(engine::World& world);
/// Sticks the arrow into `other` (its body stops, no longer facing its flight); with sound on,
/// plays the hit or rock sound by tag and spawns the blood effect on an enemy. `size`
/// remembers the arrow's world size for hold().
void stick(engine::Object& arrow, engine::Object& other, engine::Body* body, bool soundOn,
           const Sounds& sounds, engine::TemplateRef blood, const engine::ObjectRef& bloodPoint,
           StuckSize& size);

}  // namespace arrow_parts
