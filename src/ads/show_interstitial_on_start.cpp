/*
 * Looks up the controller at start and asks for its interstitial; if none is loaded, this only
 * begins a load.
 */
#include "ads/show_interstitial_on_start.h"

#include "ads/ads_controller.h"

void ShowInterstitialOnStart::start() {
  if (auto* ads = engine::findComponent<AdsController>(world(), "AdsController")) ads->ShowInterstitialAd();
}
