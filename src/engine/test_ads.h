// The test-mode advertising SDK: it behaves as an SDK does in test mode, serving test ads that
// always carry the same content, and draws them as UI objects above the game (canvas order
// kAdCanvasOrder, an object "AdLayer" that survives scene loads):
//   - the banner, 320 x 50 at the top of the screen, once loaded ("AdBanner"; a tap opens and
//     closes its landing page);
//   - full-screen interstitial, rewarded, rewarded-interstitial and app-open ads ("AdScreen"),
//     which take every press, with a close button ("AdCloseButton") and, for the rewarded kinds,
//     a countdown after which the reward is earned;
//   - the ad inspector ("AdInspector"), an overlay listing every ad and its state, closed by
//     "AdInspectorCloseButton".
//
// Threads. Callbacks and events run on one thread of the SDK's own. What the game asks for
// becomes work for that thread:
//   - Pace::Stepped (headless runs and tests): the work asked for since the previous frame is
//     handed to the SDK thread at the start of the next frame step, and the step waits for it;
//     so runs stay deterministic. Rewards come from earnReward() alone.
//   - Pace::Live (the window): work falls due on the app's unscaled clock (loads take a moment,
//     and the countdown of a rewarded ad earns its reward); at each frame step the work that has
//     fallen due is handed to the SDK thread and the step waits for it. The SDK thread never
//     races the frames, so a recorded window session (whose frame times the replay holds)
//     replays to the same ads.
// Either way the main-thread queue is drained right after, and the drawn ads follow the state.
// Where the build has no threads (the browser), the SDK's work runs on the main thread instead,
// at the same point of the step and in the same order (Runner::MainThread), so what the game
// sees is the same frame for frame.
//
// Test controls (the script runner's `ad` commands, the test ads' buttons) are queued like
// the game's own requests, so they act after whatever was asked before them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads.h"

namespace engine {

class TestAdSdk : public AdSdk {
 public:
  enum class Pace { Stepped, Live };
  /// Where the SDK's work runs: on a thread of its own while the step waits, or on the main
  /// thread inside the step.
  enum class Runner { OwnThread, MainThread };
#ifdef __EMSCRIPTEN__
  static constexpr Runner kDefaultRunner = Runner::MainThread;  // the page runs no threads
#else
  static constexpr Runner kDefaultRunner = Runner::OwnThread;
#endif
  static constexpr int kAdCanvasOrder = 1000;
  /// Seconds a rewarded test ad plays before its reward is earned (Live pace).
  static constexpr double kRewardSeconds = 5.0;
  /// What the test ad units grant; the game decides what a reward is worth to the player.
  static constexpr double kTestRewardAmount = 10;
  /// The value the test app-open ad reports for its impression, in micros of "USD".
  static constexpr std::int64_t kTestPaidValue = 250;

  explicit TestAdSdk(Pace pace = Pace::Stepped, Runner runner = kDefaultRunner);
  ~TestAdSdk() override;

  void setPauseOnBackground(bool pause) override;
  void setRequestConfiguration(const RequestConfiguration& config) override;
  void initialize(std::function<void(const InitializationStatus&)> done) override;
  std::shared_ptr<BannerView> createBanner(const std::string& unitId, AdSize size,
                                           AdPosition position) override;
  std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) override;
  std::shared_ptr<RewardedAd> createRewarded(const std::string& unitId) override;
  void loadAppOpenAd(const std::string& unitId, ScreenOrientation orientation,
                     const AdRequest& request, AppOpenAdLoaded done) override;
  void loadRewardedInterstitialAd(const std::string& unitId, const AdRequest& request,
                                  RewardedInterstitialAdLoaded done) override;
  void openAdInspector(std::function<void(std::optional<AdError>)> closed) override;
  void frameStep(World& world) override;
  void shutdown() override;
  Pace pace() const;

  // --- test controls ----------------------------------------------------------------------
  /// Loads succeed (true, the default) or fail with "no fill".
  void setFill(bool fill);
  /// Shows fail (true) or work (false, the default).
  void setFailShow(bool fail);
  /// The player closes the full-screen ad on screen.
  void closeFullScreen();
  /// The rewarded ad or rewarded interstitial on screen earns its reward (once per show).
  void earnReward();
  /// The player closes the ad inspector.
  void closeInspector();
  /// The player taps the banner: its landing page opens, and the player comes back.
  void clickBanner();

  // --- what happened ----------------------------------------------------------------------
  /// One operation the game asked of the SDK.
  struct Call {
    std::string op;  // "configure", "initialize", "load", "show", "destroy", "inspector"
    std::optional<AdKind> kind;
    std::string unit;                       // loads
    AdRequest request;                      // loads
    std::vector<std::string> testDeviceIds;  // configure
  };
  /// The calls since the previous take, in order.
  std::vector<Call> takeCalls();
  /// The full-screen ad on screen, if any.
  std::optional<AdKind> screen() const;
  /// A banner is loaded and on screen.
  bool bannerShown() const;
  bool inspectorOpen() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace engine
