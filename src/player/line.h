// The drag line: a straight line from the press point to the finger while the player aims.
#pragma once

#include "engine/world.h"

class Line : public engine::Component {
  QV_COMPONENT(Line)
 public:
  engine::Ref<engine::LineRenderer> lr;  // the line renderer on the same object

  QV_FIELDS(lr)

  void onCreate() override;
  /// The line runs from start to end (exactly these two points).
  void RenderLine(engine::Vec3 start, engine::Vec3 end);
  /// No points: the line disappears.
  void EndLine();
};
