#include "ads/ads_controller.h"

#include <string>

namespace {

constexpr const char* kPaidFormat = "{0} (currency: {1}, value: {2}";

/// The paid-event line: the format's {0}, {1} and {2} filled in one pass, so a brace in the
/// currency code stays as it came (the format has no closing parenthesis).
std::string paidLine(const engine::AdValue& v) {
  const std::string args[] = {"AppOpenAd received a paid event.", v.currencyCode, std::to_string(v.value)};
  std::string out;
  for (const char* f = kPaidFormat; *f; ++f) {
    // The tests run left to right and stop at the first mismatch, so the terminator is never
    // passed. For "{1}", '1' - '0' picks args[1]; adding 2 here and 1 in the loop steps over all
    // three characters. With currency "EUR" the line starts "AppOpenAd received a paid event.
    // (currency: EUR, value: ".
    if (f[0] == '{' && f[1] >= '0' && f[1] <= '2' && f[2] == '}') {
      out += args[f[1] - '0'];
      f += 2;
    } else {
      out += *f;
    }
  }
  return out;
}

}  // namespace

engine::AdSdk& AdsController::sdk() {
  if (!sdk_) {
    self_ = engine::Ref<AdsController>(this);
    sdk_ = &world().ads();
  }
  return *sdk_;
}

void AdsController::start() {
  sdk();
  // No answer stored yet: non-personalised until the player says otherwise.
  npaValue = world().settings().getInt("npa", kNoConsentYet);
  sdk().setPauseOnBackground(true);
  std::vector<std::string> testDevices{kSimulatorDevice, AndroidTestDeviceId};
  engine::RequestConfiguration config;
  config.tagForChildDirectedTreatment = engine::ChildDirectedTreatment::Unspecified;
  config.testDeviceIds = std::move(testDevices);
  sdk().setRequestConfiguration(config);
  sdk().initialize([this](const engine::InitializationStatus& s) { HandleInitCompleteAction(s); });
}

void AdsController::fields(engine::FieldVisitor& v) {
  v("AndroidTestDeviceId", AndroidTestDeviceId);
  v("AndroidBannerId", AndroidBannerId);
  v("AndroidInterstitialId", AndroidInterstitialId);
  v("AndroidRewardedInterstitialId", AndroidRewardedInterstitialId);
  v("AndroidRewardedId", AndroidRewardedId);
  v("AndroidAppOpenId", AndroidAppOpenId);
  const bool was = isShowingAppOpenAd.load();
  bool showing = was;
  v("isShowingAppOpenAd", showing);
  // Written back only if the visitor changed the copy. An SDK thread may set the flag during the
  // visit, and an unconditional store would overwrite that with the older value.
  if (showing != was) isShowingAppOpenAd.store(showing);
  v("npaValue", npaValue);
}

void AdsController::onPause(bool paused) {
  if (!paused) ShowAppOpenAd();
}

// The status is not looked at, so the requests go out whatever it reports. The rewarded
// interstitial is not among them: its first load comes from the first show call.
void AdsController::HandleInitCompleteAction(const engine::InitializationStatus&) {
  queue([](AdsController& c) {
    c.RequestBannerAd();
    c.AllRequestAds();
  });
}

engine::AdRequest AdsController::CreateAdRequest() const {
  engine::AdRequest r;
  r.keywords.push_back("game");
  r.extras.emplace_back("npa", std::to_string(npaValue));
  return r;
}

void AdsController::queue(std::function<void(AdsController&)> work) {
  // Uses sdk_ directly, so an SDK thread never runs the first-use set-up in sdk(). The routine
  // holds its own copy of the handle and checks it when it runs, not when it is posted.
  sdk_->mainThreadQueue().post([self = self_, work = std::move(work)] {
    if (AdsController* c = self.get()) work(*c);
  });
}

void AdsController::queueHook(Hook& hook) {
  // The hook is captured by reference and copied only when the routine runs, so handlers bound
  // between the event and that moment are called too. The reference stays valid because queue()
  // drops the routine once the controller, which owns the hook, is gone.
  queue([&hook](AdsController&) {
    // A handler may bind more handlers: those wait for the next event.
    Hook handlers = hook;
    for (auto& h : handlers)
      if (h) h();
  });
}

void AdsController::ApplyConsent() {
  if (!sdk_) return;  // not started yet: its start reads the answer
  const int answer = world().settings().getInt("npa", kNoConsentYet);
  if (answer == npaValue) return;
  npaValue = answer;
  // What was asked for with the old value is asked for again, once, with the new one.
  if (bannerView) RequestBannerAd();
  if (interstitialAd) RequestAndLoadInterstitialAd();
  if (!isShowingAppOpenAd.load() && (appOpenAd.load() || appOpenLoading_.load())) {
    appOpenLoad_.fetch_add(1);  // an answer still on its way for the old request is dropped
    if (std::shared_ptr<engine::AppOpenAd> waiting = appOpenAd.load()) {
      appOpenAd.store(nullptr);
      waiting->destroy();
    }
    RequestAndLoadAppOpenAd();
  }
  if (rewardedAd) RequestAndLoadRewardedAd();
  if (rewardedInterstitialAd.load()) RequestAndLoadRewardedInterstitialAd();
}

void AdsController::AllRequestAds() {
  RequestAndLoadInterstitialAd();
  RequestAndLoadAppOpenAd();
  RequestAndLoadRewardedAd();
}

// --- banner ----------------------------------------------------------------------------------

void AdsController::RequestBannerAd() {
  if (bannerView) bannerView->destroy();
  bannerView = sdk().createBanner(AndroidBannerId, engine::AdSize::banner(), engine::AdPosition::Top);
  // Handlers go on before loadAd() so that no event of the load can be missed. The same order
  // holds for the interstitial and the rewarded ad.
  bannerView->onAdLoaded.subscribe([this] { queueHook(BannerOnAdLoadedEvent); });
  bannerView->onAdFailedToLoad.subscribe([this](const engine::AdError&) { queueHook(BannerOnAdFailedToLoadEvent); });
  bannerView->onAdOpening.subscribe([this] { queueHook(BannerOnAdOpeningEvent); });
  bannerView->onAdClosed.subscribe([this] { queueHook(BannerOnAdClosedEvent); });
  bannerView->loadAd(CreateAdRequest());
}

void AdsController::DestroyBannerAd() {
  if (!bannerView) return;
  bannerView->destroy();
  // Clearing the reference makes a second call do nothing and keeps RequestBannerAd() from
  // destroying the same view again.
  bannerView = nullptr;
}

// --- interstitial ----------------------------------------------------------------------------

void AdsController::RequestAndLoadInterstitialAd() {
  if (interstitialAd) interstitialAd->destroy();
  interstitialAd = sdk().createInterstitial(AndroidInterstitialId);
  interstitialAd->onAdLoaded.subscribe([this] { queueHook(InterstitialOnAdLoadedEvent); });
  interstitialAd->onAdFailedToLoad.subscribe(
      [this](const engine::AdError&) { queueHook(InterstitialOnAdFailedToLoadEvent); });
  interstitialAd->onAdOpening.subscribe([this] { queueHook(InterstitialOnAdOpeningEvent); });
  interstitialAd->onAdClosed.subscribe([this] { queueHook(InterstitialOnAdClosedEvent); });
  interstitialAd->loadAd(CreateAdRequest());
}

// Without a loaded ad this call shows nothing: it replaces the held ad, if any, with a new
// request. The loaded event only runs its hook, so showing takes another call.
void AdsController::ShowInterstitialAd() {
  if (interstitialAd && interstitialAd->isLoaded()) interstitialAd->show();
  else RequestAndLoadInterstitialAd();
}

void AdsController::DestroyInterstitialAd() {
  if (!interstitialAd) return;
  interstitialAd->destroy();
  interstitialAd = nullptr;
}

// --- rewarded ----------------------------------------------------------------------------------

void AdsController::RequestAndLoadRewardedAd() {
  // The SDK has no destroy for rewarded ads: replacing the reference releases the old one.
  rewardedAd = sdk().createRewarded(AndroidRewardedId);
  rewardedAd->onAdLoaded.subscribe([this] { queueHook(RewardedAdOnAdLoadedEvent); });
  rewardedAd->onAdFailedToLoad.subscribe([this](const engine::AdError&) { queueHook(RewardedAdOnAdFailedToLoadEvent); });
  rewardedAd->onAdOpening.subscribe([this] { queueHook(RewardedAdOnAdOpeningEvent); });
  rewardedAd->onAdFailedToShow.subscribe([this](const engine::AdError&) { queueHook(RewardedAdOnAdFailedToShowEvent); });
  rewardedAd->onAdClosed.subscribe([this] { queueHook(RewardedAdOnAdClosedEvent); });
  // What the player gets is the bound handler's business, not the SDK's reward.
  rewardedAd->onUserEarnedReward.subscribe([this](const engine::AdReward&) { queueHook(RewardedAdOnUserEarnedRewardEvent); });
  rewardedAd->loadAd(CreateAdRequest());
}

void AdsController::ShowRewardedAd() {
  // Asked of the ad in whatever state it is: the SDK reports a failure through its event.
  if (rewardedAd) rewardedAd->show();
  else RequestAndLoadRewardedAd();
}

// --- app-open ----------------------------------------------------------------------------------

void AdsController::RequestAndLoadAppOpenAd() {
  const unsigned load = appOpenLoad_.fetch_add(1) + 1;
  appOpenLoading_.store(true);
  sdk().loadAppOpenAd(AndroidAppOpenId, engine::ScreenOrientation::Portrait, CreateAdRequest(),
                      [this, load](std::shared_ptr<engine::AppOpenAd> ad, std::optional<engine::AdError> error) {
                        // SDK thread. An answer to a request made again since is dropped.
                        if (load != appOpenLoad_.load()) {
                          if (ad) ad->destroy();
                          return;
                        }
                        appOpenLoading_.store(false);
                        // A failure is dropped: no retry until the next start.
                        if (error || !ad) return;
                        appOpenAd.store(std::move(ad));
                      });
}

void AdsController::ShowAppOpenAd() {
  if (isShowingAppOpenAd.load()) return;
  // This local reference keeps the ad alive through the subscriptions and show(), even if
  // appOpenAd is replaced meanwhile.
  std::shared_ptr<engine::AppOpenAd> ad = appOpenAd.load();
  if (!ad) return;
  // Subscribed on every call: a second call on the same ad adds a second set.
  ad->onAdDidDismissFullScreenContent.subscribe([this] {
    isShowingAppOpenAd.store(false);
    queue([](AdsController& c) {
      c.world().log().info("AppOpenAd dismissed.");
      // A repeated dismissal finds null here and only logs. No new load starts, so later returns
      // to the app show nothing until RequestAndLoadAppOpenAd() is called again.
      if (std::shared_ptr<engine::AppOpenAd> shown = c.appOpenAd.load()) {
        shown->destroy();
        c.appOpenAd.store(nullptr);
      }
    });
  });
  ad->onAdFailedToPresentFullScreenContent.subscribe([this](const engine::AdError&) {
    isShowingAppOpenAd.store(false);
    queue([](AdsController& c) {
      if (std::shared_ptr<engine::AppOpenAd> failed = c.appOpenAd.load()) {
        failed->destroy();
        c.appOpenAd.store(nullptr);
      }
    });
  });
  ad->onAdDidPresentFullScreenContent.subscribe([this] {
    isShowingAppOpenAd.store(true);
    queue([](AdsController& c) { c.world().log().info("AppOpenAd presented."); });
  });
  ad->onAdDidRecordImpression.subscribe([this] {
    queue([](AdsController& c) { c.world().log().info("AppOpenAd recorded an impression."); });
  });
  ad->onAdPaid.subscribe([this](const engine::AdValue& value) {
    std::string line = paidLine(value);  // the value is taken at once, on the SDK thread
    queue([line = std::move(line)](AdsController& c) { c.world().log().info(line); });
  });
  ad->show();
}

// --- rewarded interstitial ---------------------------------------------------------------------

void AdsController::RequestAndLoadRewardedInterstitialAd() {
  sdk().loadRewardedInterstitialAd(
      AndroidRewardedInterstitialId, CreateAdRequest(),
      [this](std::shared_ptr<engine::RewardedInterstitialAd> ad, std::optional<engine::AdError> error) {
        // SDK thread, all at once. A failure is dropped; the next show call asks again.
        if (error || !ad) return;
        // Copied, not moved, since the subscriptions below still use ad.
        rewardedInterstitialAd.store(ad);
        ad->onAdDidPresentFullScreenContent.subscribe([] {});
        ad->onAdDidDismissFullScreenContent.subscribe([this] { rewardedInterstitialAd.store(nullptr); });
        ad->onAdFailedToPresentFullScreenContent.subscribe(
            [this](const engine::AdError&) { rewardedInterstitialAd.store(nullptr); });
      });
}

// Calls alternate between loading and showing: the first finds nothing and starts a load, one made
// after it arrives shows the ad, and dismissal clears the reference so the next loads again.
void AdsController::ShowRewardedInterstitialAd() {
  std::shared_ptr<engine::RewardedInterstitialAd> ad = rewardedInterstitialAd.load();
  if (!ad) {
    RequestAndLoadRewardedInterstitialAd();
    return;
  }
  ad->show([](const engine::AdReward&) {});  // grants nothing
}

// --- inspector ---------------------------------------------------------------------------------

void AdsController::update() {
  if (world().input().keyPressed(engine::Key::AdInspector)) OpenAdInspector();
}

void AdsController::OpenAdInspector() {
  sdk().openAdInspector([](std::optional<engine::AdError>) {});  // a closing error is ignored
}
