// A scene binding: when its object first comes up (a win or lose screen), the app's ad controller
// shows its interstitial. Nothing happens when ads are off (no controller).
#pragma once

#include "engine/world.h"

class ShowInterstitialOnStart : public engine::Component {
  QV_COMPONENT(ShowInterstitialOnStart)
 public:
  void start() override;
};
