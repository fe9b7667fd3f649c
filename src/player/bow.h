// The bow's aim and the trajectory preview.
//
// While the player aims (Manage.Drag, a finger down), the bow turns along the drag (the vector
// from the press point to the finger, its x part held at 3 or more so the bow faces forward),
// writes its angle
// into Manage.AngleZ, and places a row of dots that previews the flight from the shot point.
// Sits on the bow's turning object; the dots are children of "Point-Target", shown and hidden
// as a whole.
#pragma once

#include <vector>

#include "engine/world.h"
#include "game/manage.h"

class Bow : public engine::Component {
  QV_COMPONENT(Bow)
 public:
  float launchForce = 0;                  // preview speed; recomputed for every dot
  engine::ObjectRef shotPoint;            // origin of the preview
  engine::Vec2 Direction{};               // the aim vector
  engine::TemplateRef point = nullptr;    // one preview dot
  std::vector<engine::ObjectRef> points;  // the dots, spawned on start
  int numberOfPoints = 0;
  float spaceBetweenPoints = 0;           // seconds between two dots; recomputed every frame
  engine::Ref<::Manage> Manage;           // found by the name "Manage" on start
  engine::ObjectRef Parent;               // "Point-Target", the dots' container
  engine::Vec2 bowPosition{};             // pointer at the last press

  QV_FIELDS(launchForce, shotPoint, Direction, point, points, numberOfPoints, spaceBetweenPoints,
            Manage, Parent, bowPosition)

  void start() override;
  void update() override;

  /// Where a body launched from the shot point along the aim would be after t seconds.
  engine::Vec2 PointPosition(float t);
};
