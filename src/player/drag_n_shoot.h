// The player: one-finger aiming and shooting, and the hits the player takes.
//
// A press in the play area starts aiming, a drag sets the shot force (written into Manage every
// frame) and draws the drag line, and the release asks Manage for an arrow. Enemy and boss arrows
// reach this component as trigger contacts: they cost life by the zone they strike (head, body,
// legs), play the hit reaction and show the life bar; at no life left the player dies.
//
// Sits on "BowController" inside "Player", with Line on the same object. Drives two animation
// parameters: "Player" on the "Player" object and "Bow" on the bow.
#pragma once

#include "engine/world.h"
#include "game/manage.h"
#include "player/line.h"

class DragNShoot : public engine::Component {
  QV_COMPONENT(DragNShoot)
 public:
  engine::ObjectRef barlife;                // the life bar, shown for a moment after a change
  engine::ObjectRef Mylife;                 // the bar's fill; x scale is Life / 100
  engine::Ref<engine::Animator> BowAnim;    // the bow's controller, found on start
  engine::Ref<engine::Animator> PlayerAnim; // the controller of "Player", found on start
  engine::ObjectRef Bow;                    // the bow, shown while the bow is out
  engine::TemplateRef DeadPlayer = nullptr; // the falling body spawned at death
  engine::Ref<engine::Body> rb;             // declared; unused
  engine::Ref<::Line> tl;                   // the drag line on this object, found on start
  engine::Vec2 minPower{};                  // lower bounds of the force per axis (before abs)
  engine::Vec2 maxPower{};                  // upper bounds of the force per axis
  engine::Camera* Cam = nullptr;            // the main camera, found on start
  engine::Vec2 force{};                     // own copy of the shot force
  engine::Vec3 startPoint{};                // pointer at the last press; z 15 once accepted
  engine::Vec3 endPoint{};                  // pointer used for the force, z 15
  engine::ObjectRef ThreeShotSprite;        // shown while the three-arrow shot is armed
  engine::Ref<::Manage> Manage;             // found by the name "Manage" on start
  bool Click = false;                       // an accepted press is held: aiming
  int HitNumber = 0;                        // zone of the last hit: 0 body, 1 legs, 2 head
  bool RunBow = false;                      // the bow is out (until 0.4 s after the shot)
  float HitTimer = 0;                       // time since the last hit, while Manage.hit
  engine::ObjectRef ShotPoint;              // spawn point of the arrows, handed to Manage

  QV_FIELDS(barlife, Mylife, BowAnim, PlayerAnim, Bow, DeadPlayer, rb, tl, minPower, maxPower, Cam,
            force, startPoint, endPoint, ThreeShotSprite, Manage, Click, HitNumber, RunBow,
            HitTimer, ShotPoint)

  void start() override;
  void update() override;
  void onTrigger(engine::Object& other) override;

  /// Refreshes the life bar and shows it for 0.75 s (also called after a life refill).
  void ShowBarlife();

  engine::Routine idel();
  engine::Routine Endshowbarlife();

 private:
  void setPlayer(int v);
  void setBow(int v);
  engine::AnimatorParameter playerPose_{"Player"}, bowPose_{"Bow"};  // set every frame
};
