// The ad controller on the stepped test-mode SDK: start-up and load order, the consent extra,
// the app-open ad on returns, the shows of every kind, and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "ads/ads_fixture.h"

using adstest::AdsLaunch;
using engine::AdKind;
using Strings = std::vector<std::string>;

namespace {

// With no consent answer stored, requests are non-personalised: "1".
std::string load(const char* kind, const char* unit, const char* npa = "1") {
  return std::string("load ") + kind + " " + unit + " #game npa=" + npa;
}

TEST(AdsController, StartsUpThenLoadsFourKindsOnceTheSdkIsReady) {
  AdsLaunch a;
  a.frames(1);  // start: configure and initialise, nothing loaded before the SDK is ready
  EXPECT_EQ(a.calls(), (Strings{"configure SIMULATOR," + std::string(adstest::kDevice), "initialize"}));
  EXPECT_EQ(a.ads().npaValue, 1);
  a.frames(1);  // the ready callback queues the requests: banner first, then AllRequestAds
  EXPECT_EQ(a.calls(), (Strings{load("banner", adstest::kBanner), load("interstitial", adstest::kInterstitial),
                                load("appOpen", adstest::kAppOpen), load("rewarded", adstest::kRewarded)}));
  EXPECT_FALSE(a.sdk().bannerShown());
  a.frames(1);
  EXPECT_TRUE(a.sdk().bannerShown());
  EXPECT_EQ(a.count(a.ads().BannerOnAdLoadedEvent), 1);
  EXPECT_EQ(a.count(a.ads().InterstitialOnAdLoadedEvent), 1);
  EXPECT_EQ(a.count(a.ads().RewardedAdOnAdLoadedEvent), 1);
  EXPECT_TRUE(a.ads().appOpenAd.load());  // stored at once on the SDK thread
  EXPECT_FALSE(a.ads().rewardedInterstitialAd.load());  // not requested at start
  a.frames(10);
  EXPECT_EQ(a.calls(), Strings{});  // no more requests by themselves
}

TEST(AdsController, TheWindowsPaceFollowsTheFrameClockSoSessionsRepeat) {
  // The window's pace: loads answer after a moment of the app's unscaled time, whatever the
  // frames' lengths, and two launches given the same frame times see the same ads at the same
  // frames (which is what lets a recorded window session replay).
  auto run = [] {
    adstest::AdsLaunch a(nullptr, engine::TestAdSdk::Pace::Live);
    std::vector<std::string> trace;
    for (int f = 0; f < 240; ++f) {
      a.world().frame(f % 3 == 0 ? 1.0 / 30 : 1.0 / 90);
      if (f == 60) a.ads().ShowRewardedAd();
      for (const std::string& c : a.calls()) trace.push_back(std::to_string(f) + " " + c);
      auto screen = a.sdk().screen();
      trace.push_back(std::to_string(f) + (a.sdk().bannerShown() ? " banner" : "") +
                      (screen ? std::string(" ") + engine::adKindName(*screen) : ""));
    }
    return trace;
  };
  std::vector<std::string> first = run();
  EXPECT_EQ(run(), first);
  // Nothing is on screen before the load's moment has passed on the frame clock.
  auto firstBanner = std::find_if(first.begin(), first.end(),
                                  [](const std::string& t) { return t.find(" banner") != std::string::npos; });
  ASSERT_NE(firstBanner, first.end());
  EXPECT_GE(std::stoi(*firstBanner), 10) << *firstBanner;
  // The rewarded ad asked for after frame 60 comes on screen in a later frame.
  auto shown = std::find_if(first.begin(), first.end(), [](const std::string& t) {
    return t.size() > 9 && t.compare(t.size() - 9, 9, " rewarded") == 0 && t.find("show") == std::string::npos;
  });
  ASSERT_NE(shown, first.end());
  EXPECT_GT(std::stoi(*shown), 60) << *shown;
}

TEST(AdsController, EveryRequestCarriesTheConsentReadAtStart) {
  struct Case {
    const char* name;
    std::optional<int> stored;
    const char* want;
  };
  for (const Case& c : {Case{"nothing stored", std::nullopt, "1"}, Case{"declined", 1, "1"},
                        Case{"accepted", 0, "0"}}) {
    auto settings = std::make_unique<engine::MemorySettings>();
    if (c.stored) settings->setInt("npa", *c.stored);
    AdsLaunch a(std::move(settings));
    a.ready();
    Strings calls = a.calls();
    ASSERT_EQ(calls.size(), 6u) << c.name;
    for (std::size_t i = 2; i < calls.size(); ++i)
      EXPECT_NE(calls[i].find(std::string(" npa=") + c.want), std::string::npos) << c.name << ": " << calls[i];
  }
}

TEST(AdsController, AStoredValueAloneReachesRequestsFromTheNextLaunchOn) {
  AdsLaunch first;
  first.ready();
  first.calls();
  first.world().settings().setInt("npa", 0);  // written behind the controller's back
  first.ads().ShowInterstitialAd();           // shows the loaded one
  first.ads().ShowInterstitialAd();           // the flag is cleared: a fresh request
  EXPECT_EQ(first.calls(), (Strings{"show interstitial", "destroy interstitial",
                                    load("interstitial", adstest::kInterstitial, "1")}));
  AdsLaunch second(first.keepSettings());
  second.ready();
  Strings calls = second.calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[2], load("banner", adstest::kBanner, "0"));
  EXPECT_EQ(calls[5], load("rewarded", adstest::kRewarded, "0"));
}

TEST(AdsController, AConsentAnswerAppliesAtOnceToTheAdsAskedForOnce) {
  AdsLaunch a;
  a.ads().ApplyConsent();  // before start: nothing to apply, start reads the answer
  a.ready();
  a.frames(1);  // loaded: the app-open ad waits
  a.calls();
  a.world().settings().setInt("npa", 0);  // accepted on the pop-up
  a.ads().ApplyConsent();
  EXPECT_EQ(a.calls(), (Strings{"destroy banner", load("banner", adstest::kBanner, "0"),
                                "destroy interstitial", load("interstitial", adstest::kInterstitial, "0"),
                                "destroy appOpen", load("appOpen", adstest::kAppOpen, "0"),
                                load("rewarded", adstest::kRewarded, "0")}));
  a.ads().ApplyConsent();  // the same answer again: nothing more
  EXPECT_EQ(a.calls(), Strings{});
  a.frames(2);
  EXPECT_TRUE(a.ads().appOpenAd.load());  // the new app-open ad waits to be shown

  // Declined: the value stays "1", so nothing is asked for again.
  AdsLaunch declined;
  declined.ready();
  declined.calls();
  declined.world().settings().setInt("npa", 1);
  declined.ads().ApplyConsent();
  EXPECT_EQ(declined.calls(), Strings{});
}

TEST(AdsController, AnAnswerWhileTheAppOpenAdLoadsKeepsOnlyTheNewOne) {
  AdsLaunch a;
  a.frames(2);  // requests made, not answered yet
  a.calls();
  a.world().settings().setInt("npa", 0);
  a.ads().ApplyConsent();
  Strings calls = a.calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), load("appOpen", adstest::kAppOpen, "0")), calls.end());
  a.frames(3);
  // The one asked for with the old value is ended as it arrives; the new one waits.
  calls = a.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "destroy appOpen"), 1) << ::testing::PrintToString(calls);
  ASSERT_TRUE(a.ads().appOpenAd.load());
  a.world().postPause(true);
  a.world().postPause(false);
  a.frames(1);
  calls = a.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "show appOpen"), 1) << ::testing::PrintToString(calls);
}

TEST(AdsController, AppOpenAdShowsOnceOnReturnFromTheBackground) {
  AdsLaunch a;
  a.frames(1);
  a.world().postPause(true);  // before any app-open ad has loaded: nothing
  a.world().postPause(false);
  a.frames(3);
  a.calls();
  a.log();

  a.world().postPause(true);
  a.frames(1);
  EXPECT_EQ(a.calls(), Strings{});  // going away shows nothing
  a.world().postPause(false);
  a.frames(1);
  EXPECT_EQ(a.calls(), Strings{"show appOpen"});
  a.frames(1);
  EXPECT_EQ(a.sdk().screen(), AdKind::AppOpen);
  EXPECT_TRUE(a.ads().isShowingAppOpenAd.load());
  EXPECT_EQ(a.log(), (Strings{"AppOpenAd presented.", "AppOpenAd recorded an impression.",
                              "AppOpenAd received a paid event. (currency: USD, value: 250"}));

  // Another return while it is on screen does nothing.
  a.world().postPause(true);
  a.world().postPause(false);
  a.frames(2);
  EXPECT_EQ(a.calls(), Strings{});

  a.sdk().closeFullScreen();
  a.frames(1);
  EXPECT_FALSE(a.ads().isShowingAppOpenAd.load());
  EXPECT_EQ(a.log(), Strings{"AppOpenAd dismissed."});
  EXPECT_EQ(a.calls(), Strings{"destroy appOpen"});
  EXPECT_FALSE(a.ads().appOpenAd.load());
  EXPECT_EQ(a.sdk().screen(), std::nullopt);

  // Later returns show nothing: no further app-open ad is requested.
  for (int i = 0; i < 3; ++i) {
    a.world().postPause(true);
    a.world().postPause(false);
    a.frames(2);
  }
  EXPECT_EQ(a.calls(), Strings{});
}

TEST(AdsController, AppOpenAdThatFailsToPresentIsForgotten) {
  AdsLaunch a;
  a.ready();
  a.sdk().setFailShow(true);
  a.frames(1);
  a.calls();
  a.log();
  a.ads().ShowAppOpenAd();
  a.frames(2);
  EXPECT_EQ(a.calls(), (Strings{"show appOpen", "destroy appOpen"}));
  EXPECT_FALSE(a.ads().isShowingAppOpenAd.load());
  EXPECT_FALSE(a.ads().appOpenAd.load());
  EXPECT_EQ(a.log(), Strings{});  // nothing logged, the error unused
}

TEST(AdsController, ASecondShowCallSubscribesASecondSetOfHandlers) {
  AdsLaunch a;
  a.ready();
  a.log();
  a.ads().ShowAppOpenAd();
  a.ads().ShowAppOpenAd();  // same frame: the flag is not set yet, the same ad is asked twice
  a.frames(1);
  Strings log = a.log();
  // The first show presents (each set logs), the second finds the ad on screen and fails.
  EXPECT_EQ(std::count(log.begin(), log.end(), "AppOpenAd presented."), 2) << testing::PrintToString(log);
}

TEST(AdsController, PaidEventLinesFillTheFormatOnce) {
  struct Case {
    engine::AdValue value;
    const char* want;
  };
  const Case cases[] = {
      {{"USD", 250}, "AppOpenAd received a paid event. (currency: USD, value: 250"},
      {{"{2}", 7}, "AppOpenAd received a paid event. (currency: {2}, value: 7"},  // a brace stays
      {{"{0}", -5}, "AppOpenAd received a paid event. (currency: {0}, value: -5"},
      {{"", INT64_MAX}, "AppOpenAd received a paid event. (currency: , value: 9223372036854775807"},
  };
  AdsLaunch a;
  a.ready();
  std::shared_ptr<engine::AppOpenAd> ad = a.ads().appOpenAd.load();
  ASSERT_TRUE(ad);
  a.ads().ShowAppOpenAd();
  a.frames(1);
  a.log();
  for (const Case& c : cases) {
    ad->onAdPaid.invoke(c.value);
    a.frames(1);
    EXPECT_EQ(a.log(), Strings{c.want});
  }
}

TEST(AdsController, InterstitialShowsOnceThenRequestsAgain) {
  AdsLaunch a;
  a.ready();
  a.calls();
  a.ads().ShowInterstitialAd();
  a.frames(1);
  EXPECT_EQ(a.sdk().screen(), AdKind::Interstitial);
  EXPECT_EQ(a.count(a.ads().InterstitialOnAdOpeningEvent), 1);
  a.sdk().closeFullScreen();
  a.frames(1);
  EXPECT_EQ(a.count(a.ads().InterstitialOnAdClosedEvent), 1);
  EXPECT_EQ(a.calls(), Strings{"show interstitial"});

  a.ads().DestroyInterstitialAd();
  EXPECT_EQ(a.ads().interstitialAd, nullptr);
  a.ads().ShowInterstitialAd();  // after a destroy: a new interstitial, nothing shown
  a.frames(1);
  EXPECT_EQ(a.calls(), (Strings{"destroy interstitial", load("interstitial", adstest::kInterstitial)}));
  EXPECT_EQ(a.sdk().screen(), std::nullopt);
  EXPECT_EQ(a.count(a.ads().InterstitialOnAdLoadedEvent), 2);
}

TEST(AdsController, RewardedAdEarnsOnceAndIsNotShownTwice) {
  AdsLaunch a;
  a.ready();
  a.calls();
  auto shown = a.ads().rewardedAd;
  a.ads().ShowRewardedAd();
  a.sdk().earnReward();
  a.sdk().earnReward();  // once per show
  a.frames(1);
  EXPECT_EQ(a.sdk().screen(), AdKind::Rewarded);
  EXPECT_EQ(a.count(a.ads().RewardedAdOnAdOpeningEvent), 1);
  EXPECT_EQ(a.count(a.ads().RewardedAdOnUserEarnedRewardEvent), 1);
  a.sdk().closeFullScreen();
  a.frames(1);
  EXPECT_EQ(a.count(a.ads().RewardedAdOnAdClosedEvent), 1);

  // The same object is asked again: the SDK refuses through its event; no fresh load.
  a.ads().ShowRewardedAd();
  a.frames(1);
  EXPECT_EQ(a.ads().rewardedAd, shown);
  EXPECT_EQ(a.count(a.ads().RewardedAdOnAdFailedToShowEvent), 1);
  EXPECT_EQ(a.calls(), (Strings{"show rewarded", "show rewarded"}));
  EXPECT_EQ(a.count(a.ads().RewardedAdOnUserEarnedRewardEvent), 1);
}

TEST(AdsController, ShowsBeforeTheSdkIsReadyFallBackToRequests) {
  AdsLaunch a;
  a.frames(1);  // started, not ready
  a.calls();
  a.ads().ShowInterstitialAd();
  a.ads().ShowRewardedAd();
  a.ads().ShowAppOpenAd();
  a.ads().ShowRewardedInterstitialAd();
  EXPECT_EQ(a.calls(), (Strings{load("interstitial", adstest::kInterstitial), load("rewarded", adstest::kRewarded),
                                load("rewardedInterstitial", adstest::kRewardedInterstitial)}));
}

TEST(AdsController, RewardedInterstitialLoadsShowsAndLoadsAgain) {
  AdsLaunch a;
  a.ready();
  a.calls();
  a.ads().ShowRewardedInterstitialAd();  // loads
  a.frames(1);
  EXPECT_TRUE(a.ads().rewardedInterstitialAd.load());
  a.ads().ShowRewardedInterstitialAd();  // shows
  a.frames(1);
  EXPECT_EQ(a.sdk().screen(), AdKind::RewardedInterstitial);
  a.sdk().earnReward();  // grants nothing, invokes no hook
  a.sdk().closeFullScreen();
  a.frames(1);
  EXPECT_FALSE(a.ads().rewardedInterstitialAd.load());  // cleared at once on dismissal
  a.ads().ShowRewardedInterstitialAd();  // loads again
  EXPECT_EQ(a.calls(), (Strings{load("rewardedInterstitial", adstest::kRewardedInterstitial),
                                "show rewardedInterstitial",
                                load("rewardedInterstitial", adstest::kRewardedInterstitial)}));
  EXPECT_EQ(a.count(a.ads().RewardedAdOnUserEarnedRewardEvent), 0);
}

TEST(AdsController, LoadFailuresGoToTheirHooksAndAreNotRetried) {
  AdsLaunch a;
  a.sdk().setFill(false);
  a.ready();
  a.frames(5);
  EXPECT_EQ(a.count(a.ads().BannerOnAdFailedToLoadEvent), 1);
  EXPECT_EQ(a.count(a.ads().InterstitialOnAdFailedToLoadEvent), 1);
  EXPECT_EQ(a.count(a.ads().RewardedAdOnAdFailedToLoadEvent), 1);
  EXPECT_FALSE(a.sdk().bannerShown());
  EXPECT_FALSE(a.ads().appOpenAd.load());  // dropped
  Strings calls = a.calls();
  EXPECT_EQ(calls.size(), 6u) << "no retries: " << testing::PrintToString(calls);

  // A show with no ad: the rewarded one fails to show, the app-open one does nothing.
  a.ads().ShowRewardedAd();
  a.world().postPause(true);
  a.world().postPause(false);
  a.frames(2);
  EXPECT_EQ(a.calls(), Strings{"show rewarded"});
  EXPECT_EQ(a.count(a.ads().RewardedAdOnAdFailedToShowEvent), 1);

  // The rewarded interstitial's failure is dropped too; the next show asks again.
  a.ads().ShowRewardedInterstitialAd();
  a.frames(1);
  EXPECT_FALSE(a.ads().rewardedInterstitialAd.load());
  a.ads().ShowRewardedInterstitialAd();
  EXPECT_EQ(a.calls().size(), 2u);
}

TEST(AdsController, BannerIsReplacedAndDestroyed) {
  AdsLaunch a;
  a.ready();
  a.calls();
  a.ads().RequestBannerAd();
  a.frames(1);
  EXPECT_EQ(a.calls(), (Strings{"destroy banner", load("banner", adstest::kBanner)}));
  EXPECT_TRUE(a.sdk().bannerShown());
  a.sdk().clickBanner();
  a.frames(1);
  EXPECT_EQ(a.count(a.ads().BannerOnAdOpeningEvent), 1);
  EXPECT_EQ(a.count(a.ads().BannerOnAdClosedEvent), 1);
  a.ads().DestroyBannerAd();
  a.ads().DestroyBannerAd();  // nothing left to destroy
  a.frames(1);
  EXPECT_EQ(a.calls(), Strings{"destroy banner"});
  EXPECT_FALSE(a.sdk().bannerShown());
  EXPECT_EQ(a.ads().bannerView, nullptr);
}

TEST(AdsController, InspectorOpensAndCloses) {
  AdsLaunch a;
  a.ready();
  a.calls();
  a.ads().OpenAdInspector();
  a.frames(1);
  EXPECT_EQ(a.calls(), Strings{"inspector"});
  EXPECT_TRUE(a.sdk().inspectorOpen());
  ASSERT_NE(a.world().find("AdInspector"), nullptr);
  a.sdk().closeInspector();
  a.frames(2);
  EXPECT_FALSE(a.sdk().inspectorOpen());
  EXPECT_EQ(a.world().find("AdInspector"), nullptr);
}

TEST(AdsController, TestAdsAreDrawnAboveTheGameAndSurviveSceneLoads) {
  AdsLaunch a;
  a.world().addScene({"Other", [](engine::World& w) { w.create("Thing"); }});
  a.ready();
  a.frames(1);
  engine::Object* layer = a.world().find("AdLayer");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->get<engine::Canvas>()->sortingOrder, engine::TestAdSdk::kAdCanvasOrder);
  ASSERT_NE(a.world().find("AdBanner"), nullptr);
  a.ads().ShowRewardedAd();
  a.frames(2);
  ASSERT_NE(a.world().find("AdCloseButton"), nullptr);
  ASSERT_NE(a.world().find("AdCountdown"), nullptr);
  a.world().loadScene("Other");
  a.frames(1);
  EXPECT_NE(a.world().find("AdBanner"), nullptr);
  EXPECT_NE(a.world().find("AdsController"), nullptr);
  // The close button is a real control: pressing it closes the ad.
  engine::Vec2 at = a.world().find("AdCloseButton")->position().xy();
  a.world().input().pushPress(at);
  a.frames(1);
  a.world().input().pushRelease(at);
  a.frames(2);
  EXPECT_EQ(a.count(a.ads().RewardedAdOnAdClosedEvent), 1);
  EXPECT_EQ(a.world().find("AdScreen"), nullptr);
}

}  // namespace
