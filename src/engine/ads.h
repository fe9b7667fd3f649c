// The advertising SDK as the game sees it: request configuration, initialisation, the five ad
// kinds with their events, the ad inspector and the main-thread queue.
//
// Threads: the SDK calls the initialisation, load and inspector callbacks and every ad event on
// threads of its own. Work meant for the game goes through the main-thread queue, whose
// routines run on the main thread during the SDK's per-frame step (the first thing of frame
// step (a)), in the order they were queued. Events and the queue take their own locks; ad
// objects may be asked for anything from the main thread.
//
// Backends: TestAdSdk (test_ads.h), a test-mode SDK that serves test ads, drawn as UI objects
// above the game. It is the only one on this platform.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class World;

struct AdError {
  int code = 0;
  std::string message;
};

/// What a rewarded ad grants, as the ad unit defines it.
struct AdReward {
  std::string type;
  double amount = 0;
};

/// The revenue of an impression: a currency code and an amount in micros of that currency.
struct AdValue {
  std::string currencyCode;
  std::int64_t value = 0;
};

/// What one load asks for: targeting keywords and extra key/value pairs (the consent answer).
struct AdRequest {
  std::vector<std::string> keywords;
  std::vector<std::pair<std::string, std::string>> extras;
};

enum class ChildDirectedTreatment { Unspecified, False, True };

/// Applies to every request made after it is set.
struct RequestConfiguration {
  ChildDirectedTreatment tagForChildDirectedTreatment = ChildDirectedTreatment::Unspecified;
  /// Requests from these devices are test requests.
  std::vector<std::string> testDeviceIds;
};

struct InitializationStatus {
  bool ready = true;
};

struct AdSize {
  int width = 320, height = 50;
  /// The standard banner.
  static constexpr AdSize banner() { return {320, 50}; }
};

enum class AdPosition { Top, Bottom };
enum class ScreenOrientation { Portrait, Landscape };
enum class AdKind { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };

/// "banner", "interstitial", "rewarded", "rewardedInterstitial", "appOpen".
const char* adKindName(AdKind k);

/// A list of handlers that the SDK invokes, on a thread of its own. Subscribing adds a handler;
/// there is no unsubscribing, and a handler subscribed twice runs twice. Safe from any thread.
template <class... Args>
class AdEvent {
 public:
  using Handler = std::function<void(const Args&...)>;
  void subscribe(Handler h) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(h));
  }
  /// Calls every handler subscribed so far, in order, outside the lock (so a handler may
  /// subscribe more).
  void invoke(const Args&... args) const {
    std::vector<Handler> copy;
    {
      std::lock_guard lock(mutex_);
      copy = handlers_;
    }
    for (const Handler& h : copy) h(args...);
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

/// A banner: shown by the SDK at its position once loaded; never shown or hidden by the game.
class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  /// Removes the banner from the screen and ends it.
  virtual void destroy() = 0;
  AdEvent<> onAdLoaded;
  AdEvent<AdError> onAdFailedToLoad;
  AdEvent<> onAdOpening;
  AdEvent<> onAdClosed;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  /// True from its loaded event until the next show.
  virtual bool isLoaded() const = 0;
  virtual void show() = 0;
  virtual void destroy() = 0;
  AdEvent<> onAdLoaded;
  AdEvent<AdError> onAdFailedToLoad;
  AdEvent<> onAdOpening;
  AdEvent<> onAdClosed;
};

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual void loadAd(const AdRequest& request) = 0;
  /// Asked in whatever state the ad is; an ad that cannot be shown (not loaded, shown already)
  /// reports it through onAdFailedToShow.
  virtual void show() = 0;
  AdEvent<> onAdLoaded;
  AdEvent<AdError> onAdFailedToLoad;
  AdEvent<> onAdOpening;
  AdEvent<AdError> onAdFailedToShow;
  AdEvent<> onAdClosed;
  AdEvent<AdReward> onUserEarnedReward;
};

class AppOpenAd {
 public:
  virtual ~AppOpenAd() = default;
  /// Covers the app until the player dismisses it.
  virtual void show() = 0;
  virtual void destroy() = 0;
  AdEvent<> onAdDidDismissFullScreenContent;
  AdEvent<AdError> onAdFailedToPresentFullScreenContent;
  AdEvent<> onAdDidPresentFullScreenContent;
  AdEvent<> onAdDidRecordImpression;
  AdEvent<AdValue> onAdPaid;
};

class RewardedInterstitialAd {
 public:
  virtual ~RewardedInterstitialAd() = default;
  /// `onReward` is called, on an SDK thread, when the player has earned the reward.
  virtual void show(std::function<void(const AdReward&)> onReward) = 0;
  AdEvent<> onAdDidPresentFullScreenContent;
  AdEvent<> onAdDidDismissFullScreenContent;
  AdEvent<AdError> onAdFailedToPresentFullScreenContent;
};

/// Routines handed to the main thread from any thread. Each runs once, during the drain that
/// follows its posting, in the order of posting; a routine posted while a drain runs waits for
/// the next one. Takes its own lock.
class MainThreadQueue {
 public:
  void post(std::function<void()> routine) {
    std::lock_guard lock(mutex_);
    routines_.push_back(std::move(routine));
  }
  /// Runs the routines posted so far. Main thread only.
  void drain() {
    // Most frames nothing was posted: return before making a batch (even an empty deque
    // allocates), so a frame with no ad events allocates nothing here.
    std::unique_lock lock(mutex_);
    if (routines_.empty()) return;
    std::deque<std::function<void()>> batch;
    batch.swap(routines_);
    lock.unlock();
    for (auto& r : batch) r();
  }
  /// Drops everything waiting (the SDK is shutting down).
  void clear() {
    std::lock_guard lock(mutex_);
    routines_.clear();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> routines_;
};

using AppOpenAdLoaded = std::function<void(std::shared_ptr<AppOpenAd>, std::optional<AdError>)>;
using RewardedInterstitialAdLoaded =
    std::function<void(std::shared_ptr<RewardedInterstitialAd>, std::optional<AdError>)>;

class AdSdk {
 public:
  virtual ~AdSdk() = default;

  /// Whether the SDK pauses the app while a full-screen ad covers it (ignored on phones).
  virtual void setPauseOnBackground(bool pause) = 0;
  virtual void setRequestConfiguration(const RequestConfiguration& config) = 0;
  /// `done` is called once, on an SDK thread, when the SDK is ready.
  virtual void initialize(std::function<void(const InitializationStatus&)> done) = 0;

  virtual std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size,
                                                   AdPosition position) = 0;
  virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) = 0;
  virtual std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) = 0;
  /// `done` gets, on an SDK thread, either the loaded ad or an error.
  virtual void loadAppOpenAd(const std::string& unitId, ScreenOrientation orientation,
                             const AdRequest& request, AppOpenAdLoaded done) = 0;
  virtual void loadRewardedInterstitialAd(const std::string& unitId, const AdRequest& request,
                                          RewardedInterstitialAdLoaded done) = 0;
  /// Opens the inspector over the app; `closed` gets an error or none when it closes.
  virtual void openAdInspector(std::function<void(std::optional<AdError>)> closed) = 0;

  MainThreadQueue& mainThreadQueue() { return queue_; }

  /// The per-frame step, run by the frame loop at the start of step (a) on the main thread:
  /// the SDK's own work for the frame, then the main-thread queue.
  virtual void frameStep(World& world) = 0;
  /// Stops the SDK's threads and drops whatever waits; nothing is called back afterwards. The
  /// World calls it before it destroys its objects.
  virtual void shutdown() = 0;

 protected:
  MainThreadQueue queue_;
};

}  // namespace engine
