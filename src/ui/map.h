// The level map: four pages of ten levels on one long background that slides the chosen page
// into view, with the page arrows and the exit button. In the preview use (after a win, before
// the next level starts) the arrows and the exit are hidden.
#pragma once

#include <vector>

#include "engine/world.h"

class Manage;

class Map : public engine::Component {
  QV_COMPONENT(Map)
 public:
  // Fields, in declaration order.
  int Number = 0;                              // current page, 0 to 3
  std::vector<engine::ObjectRef> Target;       // one anchor per page; the background slides to it
  engine::ObjectRef MoveBackground;            // the sliding background with the level buttons
  engine::Ref<::Manage> Manage;                // found by the name "Manage" on start
  engine::ObjectRef Right;                     // next-page arrow
  engine::ObjectRef Left;                      // previous-page arrow
  engine::Ref<engine::AudioSource> ArrowAudio; // "Arrow-Audio", found on start
  std::vector<engine::ObjectRef> Menu;         // [0] main-menu panel, [1] the map's own panel
  engine::ObjectRef Exit;                      // the exit button

  QV_FIELDS(Number, Target, MoveBackground, Manage, Right, Left, ArrowAudio, Menu, Exit)

  /// Chooses the page from the current level; hides the controls in the preview use.
  void start() override;
  /// Eases the background toward the current page's anchor.
  void update() override;

  // Bound to the map's buttons.
  void RightButton();
  void LeftButton();
  void ExitButton();

  static constexpr int kLastPage = 3;
  static constexpr float kSlideRate = 3.5f;  // fraction of the remaining distance per second
};
