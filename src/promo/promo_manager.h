// The game's trigger of cross-promotion: starts the service and shows the pop-up once per
// campaign (the promo file's campaign number above the one this device last showed).
#pragma once

#include <string>

#include "engine/world.h"

class PromoManager : public engine::Component {
  QV_COMPONENT(PromoManager)
 public:
  int adscountcheck = 0;
  int adscountvalue = 0;
  QV_FIELDS(adscountcheck, adscountvalue)

  void start() override;
  void InitializationComplete(bool success, std::string error);
  void ShowPromo();
  void PopupClosed(bool imageClicked, std::string imageName);
};
