// EnemyArrow: every arrow the archers and the boss shoot (fire arrows included), and the
// secondary arrow that glances off the player's shield.
//
// It launches itself with the force its shooter left in Manage.EnemyForceX/Y (an impulse of
// twice that force), points along its flight, and reacts to trigger contacts: the player (by tag
// "Player") and the ground (by name "Ground") stop it where it struck; the shield (by name
// "Shield") replaces it with a secondary arrow. It takes no life from the player: the player's
// own handler does that for the tags "EnemyArrow" and "BossArrow" that the templates carry.
// A stuck arrow has no collider, so it takes no more contacts; it never removes itself (the
// templates carry a RemoveAfter for that).
#pragma once

#include "engine/world.h"
#include "game/manage.h"

class EnemyArrow : public engine::Component {
  QV_COMPONENT(EnemyArrow)
 public:
  bool hasHit = false;                           // struck the player or the ground: stuck
  engine::ObjectRef Fire;                        // flame of a fire arrow (makes it one)
  engine::TemplateRef FireParticle = nullptr;    // burst when a fire arrow strikes
  engine::Ref<engine::Body> rb;                  // own body, found on start
  engine::Vec2 force{};                          // launch force read on start
  engine::TemplateRef BloodParticle = nullptr;   // spawned when striking the player
  engine::ObjectRef BloodPoint;                  // where particles and the secondary arrow appear
  engine::Ref<engine::Animator> Anim;            // own animation controller, if any
  engine::Ref<::Manage> Manage;
  engine::Ref<engine::AudioSource> HitAudio;     // "Hit-Audio-1"
  engine::Ref<engine::AudioSource> RockAudio;    // "Rock-Audio"
  engine::Ref<engine::AudioSource> ArrowAudio;   // "Arrow-Audio"
  engine::Ref<engine::AudioSource> ShieldAudio;  // "Shield-Audio"
  bool SecondaryArrow = false;                   // this copy glanced off the shield
  engine::TemplateRef SecondaryArrowTemplate = nullptr;
  float RotateSpeed = 0;                         // degrees per second: secondary or stuck spin

  QV_FIELDS(hasHit, Fire, FireParticle, rb, force, BloodParticle, BloodPoint, Anim, Manage,
            HitAudio, RockAudio, ArrowAudio, ShieldAudio, SecondaryArrow, SecondaryArrowTemplate,
            RotateSpeed)

  void start() override;
  void update() override;
  void onTrigger(engine::Object& other) override;

  /// Mass of an object's own shapes: density times area, as the physics defines it.
  static float shapeMass(const engine::Object& o);

 private:
  void stopArrow();
  engine::Vec3 bloodPoint() const;
  int soundSetting() const { return Manage ? Manage->Sound : 1; }
};
