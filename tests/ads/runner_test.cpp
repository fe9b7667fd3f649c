// The SDK's work on the main thread (the browser build, which has no threads) against the same
// work on the SDK's own thread: the same calls, screens, events and log lines in the same frames,
// at either pace, and no thread started.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ads/ads_fixture.h"

using adstest::AdsLaunch;
using engine::TestAdSdk;

namespace {

std::size_t threadsOfThisProcess() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

/// Every kind shown, a reward earned, a failure, the inspector, the banner tapped and a return
/// from the background, traced frame by frame.
std::vector<std::string> session(TestAdSdk::Pace pace, TestAdSdk::Runner runner) {
  AdsLaunch a(nullptr, pace, runner);
  std::vector<std::string> trace;
  const bool live = pace == TestAdSdk::Pace::Live;
  for (int f = 0; f < 420; ++f) {
    a.world().frame(live && f % 3 == 0 ? 1.0 / 30 : 1.0 / 60);
    switch (f) {
      case 40: a.ads().ShowInterstitialAd(); break;
      case 60: a.sdk().closeFullScreen(); break;
      case 80: a.ads().ShowRewardedAd(); break;
      case 90: a.sdk().earnReward(); break;
      case 100: a.sdk().closeFullScreen(); break;
      case 120: a.ads().RequestAndLoadRewardedInterstitialAd(); break;
      case 150: a.ads().ShowRewardedInterstitialAd(); break;
      case 160: a.sdk().earnReward(); break;
      case 170: a.sdk().closeFullScreen(); break;
      case 190: a.sdk().clickBanner(); break;
      case 200: a.ads().OpenAdInspector(); break;
      case 220: a.sdk().closeInspector(); break;
      case 240: a.world().postPause(true); break;
      case 241: a.world().postPause(false); break;
      case 300: a.sdk().closeFullScreen(); break;
      case 310:  // in one frame: the fill goes, then a new interstitial is asked for
        a.sdk().setFill(false);
        a.ads().ShowInterstitialAd();
        a.ads().ShowInterstitialAd();
        break;
      case 330: a.sdk().setFailShow(true); break;
      case 340: a.ads().ShowRewardedAd(); break;
      default: break;
    }
    const std::string at = std::to_string(f) + " ";
    for (const std::string& c : a.calls()) trace.push_back(at + c);
    for (const std::string& l : a.log()) trace.push_back(at + "log " + l);
    auto screen = a.sdk().screen();
    trace.push_back(at + (a.sdk().bannerShown() ? "banner " : "") +
                    (screen ? engine::adKindName(*screen) : "-") + (a.sdk().inspectorOpen() ? " inspector" : "") +
                    " coins-hooks " + std::to_string(a.count(a.ads().RewardedAdOnUserEarnedRewardEvent)) + " " +
                    std::to_string(a.count(a.ads().InterstitialOnAdClosedEvent)) + " " +
                    std::to_string(a.count(a.ads().RewardedAdOnAdFailedToShowEvent)) + " " +
                    std::to_string(a.count(a.ads().InterstitialOnAdFailedToLoadEvent)));
  }
  return trace;
}

TEST(AdsRunner, TheMainThreadRunsTheSdksWorkAsItsOwnThreadDoes) {
  for (TestAdSdk::Pace pace : {TestAdSdk::Pace::Stepped, TestAdSdk::Pace::Live}) {
    const char* name = pace == TestAdSdk::Pace::Live ? "live" : "stepped";
    const std::vector<std::string> threaded = session(pace, TestAdSdk::Runner::OwnThread);
    const std::size_t before = threadsOfThisProcess();
    std::size_t during = 0;
    std::vector<std::string> inline_;
    {
      // Counted while the SDK is alive: a thread of its own would still be there.
      AdsLaunch probe(nullptr, pace, TestAdSdk::Runner::MainThread);
      probe.frames(5);
      during = threadsOfThisProcess();
      inline_ = session(pace, TestAdSdk::Runner::MainThread);
    }
    EXPECT_EQ(during, before) << name << ": the main-thread runner started a thread";
    EXPECT_EQ(inline_, threaded) << name;
    // The session did reach every kind, or the comparison proves little.
    auto has = [&](const std::string& what) {
      for (const std::string& t : threaded)
        if (t.find(what) != std::string::npos) return true;
      return false;
    };
    for (const char* what : {"show interstitial", "show rewarded", "show rewardedInterstitial", "show appOpen",
                             "inspector", "banner "})
      EXPECT_TRUE(has(what)) << name << ": the session never had " << what;
    EXPECT_NE(threaded.back().back(), '0') << name << ": no load failed once the fill went: " << threaded.back();
  }
}

}  // namespace
