// One button of the level map: loses its padlock when the level is unlocked, marks the current
// level with the red arrow, and starts its level when tapped (not in the map preview).
#pragma once

#include <vector>

#include "engine/world.h"

class Manage;

class LevelButton : public engine::Component {
  QV_COMPONENT(LevelButton)
 public:
  // Fields, in declaration order.
  int ButtonNumber = 0;          // the level this button starts, 1 to 40
  engine::Ref<::Manage> Manage;  // found by the name "Manage" on start
  engine::ObjectRef Lock;        // the padlock over a locked level; removed once unlocked
  engine::ObjectRef RedArrow;    // hidden marker, shown on the current level's button

  engine::ObjectRef StarRow;             // the stars won on the level; hidden until it is won
  std::vector<engine::ObjectRef> Stars;  // its three stars, lit as many as were won at best

  QV_FIELDS(ButtonNumber, Manage, Lock, RedArrow)

  /// Decides the padlock and the red arrow, once, when the button is first shown.
  void start() override;
  /// Bound to the button: starts this level through a reload of the scene.
  void SelectLevel();
};
