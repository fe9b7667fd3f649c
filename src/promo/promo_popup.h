// The cross-promotion pop-up, on the root of its template: it freezes game time while it is up,
// comes to the front, shows the stored picture, opens the store address when the picture is
// tapped, and closes through its animator's "Close" trigger.
#pragma once

#include "engine/world.h"

class PromoPopup : public engine::Component {
  QV_COMPONENT(PromoPopup)
 public:
  /// Template of a UI input dispatcher. This runtime's input dispatch is built into the world,
  /// so a scene always has one and the template is never needed.
  engine::TemplateRef eventSystem = nullptr;
  engine::Ref<engine::RawImage> promoImage;
  float oldTimeScale = 1;
  bool clicked = false;
  QV_FIELDS(eventSystem, oldTimeScale, clicked)

  void onCreate() override;
  void start() override;
  /// A pop-up removed without closing (its scene went) gives game time back all the same.
  void onRemove() override;
  void OpenURL();
  void ClosePopup();
  void CloseEvent();

 private:
  engine::Routine Later(double seconds, bool removeAfter);
  bool closing_ = false;
};

/// The pop-up's open and close animation, on real time (game time stands still meanwhile):
/// grows in when it appears; shrinks and fades away once its animator's "Close" trigger is set.
class PopupAnimation : public engine::Component {
  QV_COMPONENT(PopupAnimation)
 public:
  static constexpr float kSeconds = 0.3f;
  /// The object that grows and shrinks.
  engine::ObjectRef panel;
  void update() override;

 private:
  float t_ = 0;
  bool closing_ = false;
};
