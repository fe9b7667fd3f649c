// The ad controller's object, created once per launch by the splash and kept across scene
// loads, with the deployment's ad units and the scene's bindings of its hooks.
#include "ads/ads_controller.h"
#include "scenes/content.h"
#include "ui/start_game.h"

namespace content {

bool adsConfigured(const engine::World& world) {
  for (const char* key : kAdKeys)
    if (world.deployment().get(key)) return true;
  return false;
}

void buildAds(engine::World& world) {
  // Once per launch: a second splash finds the first controller still there, so its ads (the
  // banner above all) are not asked for twice.
  for (engine::Object* o : world.objects())
    if (!o->removing() && o->get<AdsController>()) return;
  if (!adsConfigured(world)) {
    world.log().info("ads are off: the deployment settings name no ad units (ads.*)");
    return;
  }
  engine::Object& o = world.create("AdsController");
  o.setSurviveLoads(true);
  auto& ads = o.add<AdsController>();
  auto setting = [&](const char* key) { return world.deployment().text(key); };
  ads.AndroidTestDeviceId = setting("ads.test_device");
  ads.AndroidBannerId = setting("ads.banner");
  ads.AndroidInterstitialId = setting("ads.interstitial");
  ads.AndroidRewardedInterstitialId = setting("ads.rewarded_interstitial");
  ads.AndroidRewardedId = setting("ads.rewarded");
  ads.AndroidAppOpenId = setting("ads.app_open");
  // An earned reward goes to the main menu of the moment.
  engine::World* w = &world;
  ads.RewardedAdOnUserEarnedRewardEvent.push_back([w] {
    if (auto* menu = engine::findComponent<StartGame>(*w, "MainMenu")) menu->RewardCoin();
  });
  // A rewarded ad is shown once: when it closes, the next one is requested, so the free-coins
  // offer works again.
  engine::Ref<AdsController> ref(&ads);
  ads.RewardedAdOnAdClosedEvent.push_back([ref] {
    if (AdsController* c = ref.get()) c->RequestAndLoadRewardedAd();
  });
}

}  // namespace content
