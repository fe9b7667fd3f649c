// The app's one advertising component. On start it configures and initialises the ad SDK; once
// the SDK is ready it requests a banner, an interstitial, an app-open ad and a rewarded ad. It
// shows the waiting app-open ad whenever the app returns from the background, offers request,
// show and destroy operations for each ad kind to the scene, and passes the SDK's events of the
// banner, the interstitial and the rewarded ad on through fourteen hooks bound in the scene.
// Every ad request carries the stored consent answer "npa", read on start; with no answer stored
// it carries "1" (non-personalised). An answer on the consent pop-up applies at once
// (`ApplyConsent`): the ads already asked for are asked for again with the answer's value.
//
// Threads: SDK callbacks and events arrive on SDK threads. All of their work runs in routines
// put on the SDK's main-thread queue, except three steps done at once on the SDK thread:
// storing a loaded app-open ad (`appOpenAd`), setting and clearing `isShowingAppOpenAd`, and
// storing, subscribing and clearing the rewarded interstitial (`rewardedInterstitialAd`). Those
// three fields are an atomic flag and two references replaced atomically (AtomicShared).
// Nothing else here is touched off the main thread.
//
// The component lives for the whole launch (its object survives scene loads), since the SDK
// keeps its handlers for as long as the ads live.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/atomic_shared.h"
#include "engine/world.h"

class AdsController : public engine::Component {
  QV_COMPONENT(AdsController)
 public:
  /// An event hook: parameterless handlers bound in the scene, run on the main thread.
  using Hook = std::vector<std::function<void()>>;

  // Fields, in declaration order. The six texts are deployment settings.
  std::string AndroidTestDeviceId;
  std::string AndroidBannerId;
  std::string AndroidInterstitialId;
  std::string AndroidRewardedInterstitialId;
  std::string AndroidRewardedId;
  std::string AndroidAppOpenId;
  engine::AtomicShared<engine::AppOpenAd> appOpenAd;  // loaded, waiting to be shown
  std::shared_ptr<engine::BannerView> bannerView;
  std::shared_ptr<engine::InterstitialAd> interstitialAd;
  std::shared_ptr<engine::RewardedAd> rewardedAd;
  engine::AtomicShared<engine::RewardedInterstitialAd> rewardedInterstitialAd;
  std::atomic<bool> isShowingAppOpenAd{false};
  Hook BannerOnAdLoadedEvent;
  Hook BannerOnAdFailedToLoadEvent;
  Hook BannerOnAdOpeningEvent;
  Hook BannerOnAdClosedEvent;
  Hook InterstitialOnAdLoadedEvent;
  Hook InterstitialOnAdFailedToLoadEvent;
  Hook InterstitialOnAdOpeningEvent;
  Hook InterstitialOnAdClosedEvent;
  Hook RewardedAdOnAdLoadedEvent;
  Hook RewardedAdOnAdFailedToLoadEvent;
  Hook RewardedAdOnAdOpeningEvent;
  Hook RewardedAdOnAdFailedToShowEvent;
  Hook RewardedAdOnUserEarnedRewardEvent;
  Hook RewardedAdOnAdClosedEvent;
  int npaValue = -1;  // the consent value every request carries; read from "npa" on start

  /// The text, flag and number fields in declaration order (the flag through a copy, as it is
  /// atomic).
  void fields(engine::FieldVisitor& v) override;

  /// Start-up: reads "npa", configures and initialises the SDK.
  void start() override;
  /// Back from the background: the waiting app-open ad, if any.
  void onPause(bool paused) override;
  /// The ad inspector key opens the inspector.
  void update() override;

  /// The consent pop-up has been answered (bound to its buttons in the scene): reads "npa" again
  /// and, when it differs from what the requests carried, asks once more, with the new value,
  /// for every ad asked for so far (banner, interstitial, rewarded, a waiting or loading
  /// app-open ad, a loaded rewarded interstitial). Before start it does nothing.
  void ApplyConsent();
  void AllRequestAds();
  void RequestBannerAd();
  void DestroyBannerAd();
  void RequestAndLoadInterstitialAd();
  void ShowInterstitialAd();
  void DestroyInterstitialAd();
  void RequestAndLoadRewardedAd();
  void ShowRewardedAd();
  void RequestAndLoadAppOpenAd();
  void ShowAppOpenAd();
  void RequestAndLoadRewardedInterstitialAd();
  void ShowRewardedInterstitialAd();
  void OpenAdInspector();

  /// Test device registered before any configured one (emulators and desktop builds).
  static constexpr const char* kSimulatorDevice = "SIMULATOR";
  /// What requests carry while no consent answer is stored: non-personalised.
  static constexpr int kNoConsentYet = 1;

 private:
  /// The SDK is ready (SDK thread).
  void HandleInitCompleteAction(const engine::InitializationStatus& status);
  engine::AdRequest CreateAdRequest() const;
  /// The SDK, and the handle queued routines check; both taken on the first use (main thread),
  /// before any SDK thread can call back.
  engine::AdSdk& sdk();
  /// Queues a routine that runs every handler of `hook` on the main thread.
  void queueHook(Hook& hook);
  /// Queues `work` for the main thread; it is dropped if the controller has gone by then.
  void queue(std::function<void(AdsController&)> work);

  engine::AdSdk* sdk_ = nullptr;
  // The latest app-open load, whose answer is kept (earlier ones are dropped), and whether it
  // is still on its way. Written on the main thread and the SDK's.
  std::atomic<unsigned> appOpenLoad_{0};
  std::atomic<bool> appOpenLoading_{false};
  engine::Ref<AdsController> self_;
};
