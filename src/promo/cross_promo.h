// The cross-promotion service: the single surviving object "CrossPromo", which loads the promo
// file once per process and shows the pop-up on request.
#pragma once

#include <functional>
#include <string>

#include "engine/world.h"

class CrossPromo : public engine::Component {
  QV_COMPONENT(CrossPromo)
 public:
  using Completion = std::function<void(bool success, std::string error)>;
  using Closed = std::function<void(bool imageClicked, std::string imageName)>;

  Completion CompleteMethod;
  Closed PopupClosed;
  int nrOfTimesToShow = 0;
  bool doNotShowAfterImageClick = false;
  bool allowMultipleDisplaysPerSession = false;
  bool initialized = false;
  bool loaded = false;
  bool alreadyShown = false;
  QV_FIELDS(nrOfTimesToShow, doNotShowAfterImageClick, allowMultipleDisplaysPerSession, initialized,
            loaded, alreadyShown)

  /// The instance of this world, made on first use (again after it was removed).
  static CrossPromo& Instance(engine::World& world);

  void Initialize(Completion completeMethod);
  void LoadingDone(std::string error);
  bool ReadyToShow();
  bool ConditionsAreMet();
  void ShowCrossPromoPopup(Closed popupClosed);
  /// Shows when ready, ignoring the display limits (the game's path).
  void ForceShowPopup(Closed popupClosed);
  void AutoShowPopupWhenReady(Closed popupClosed);
  void ShowWhenReady(bool success, std::string error);
  void DisplayCrossPromo();
  void CrossPromoClosed(bool clicked, std::string imageName);

 private:
  static engine::Ref<CrossPromo> instance;
};
