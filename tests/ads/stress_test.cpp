// The SDK layer driven from eight threads at once while the main thread runs frames: nothing
// lost, nothing doubled, every hook and queued routine on the main thread. scripts/tsan_ads runs
// these under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ads/ads_fixture.h"

using adstest::AdsLaunch;

namespace {

constexpr int kThreads = 8;
constexpr int kEvents = 10'000;

TEST(AdsStress, MainThreadQueueRunsEveryRoutineOnceInOrder) {
  engine::TestAdSdk sdk;
  engine::World world;  // only for the frame step's drawing side, which has nothing to draw
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<std::vector<int>> seen(kThreads);  // main thread only
  std::atomic<int> done{0};
  bool offMain = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEvents; ++i)
        sdk.mainThreadQueue().post([&, t, i] {
          if (std::this_thread::get_id() != mainThread) offMain = true;
          seen[t].push_back(i);
        });
      done.fetch_add(1);
    });
  while (done.load() < kThreads) sdk.frameStep(world);
  for (auto& th : threads) th.join();
  sdk.frameStep(world);
  EXPECT_FALSE(offMain);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), std::size_t(kEvents)) << "thread " << t;
    for (int i = 0; i < kEvents; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t << " out of order";
  }
}

TEST(AdsStress, EventsFromManyThreadsReachTheControllerOnceEach) {
  AdsLaunch a;
  a.world().log().setEcho(false);
  a.ready();
  a.ads().ShowAppOpenAd();  // one set of app-open handlers
  a.frames(1);
  a.ads().RequestAndLoadRewardedInterstitialAd();
  a.frames(1);
  std::shared_ptr<engine::RewardedAd> rewarded = a.ads().rewardedAd;
  std::shared_ptr<engine::AppOpenAd> appOpen = a.ads().appOpenAd.load();
  std::shared_ptr<engine::RewardedInterstitialAd> ri = a.ads().rewardedInterstitialAd.load();
  ASSERT_TRUE(rewarded && appOpen && ri);

  // Six threads earn rewards; two flip the app-open ad on and off screen and dismiss the
  // rewarded interstitial, writing the controller's atomic fields from their own threads.
  constexpr int kRewardThreads = 6;
  int coins = 0;
  const std::thread::id mainThread = std::this_thread::get_id();
  bool offMain = false;
  a.ads().RewardedAdOnUserEarnedRewardEvent.push_back([&] {
    if (std::this_thread::get_id() != mainThread) offMain = true;
    coins += 30;
  });
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEvents; ++i) {
        if (t < kRewardThreads) {
          rewarded->onUserEarnedReward.invoke(engine::AdReward{"coins", 10});
        } else if (i % 2 == 0) {
          appOpen->onAdDidPresentFullScreenContent.invoke();
          ri->onAdDidDismissFullScreenContent.invoke();
        } else {
          appOpen->onAdDidDismissFullScreenContent.invoke();
        }
      }
      done.fetch_add(1);
    });
  // The main thread keeps running frames and reads the fields as the show operations do.
  int frames = 0;
  while (done.load() < kThreads) {
    a.frames(1);
    ++frames;
    (void)a.ads().isShowingAppOpenAd.load();
    (void)a.ads().appOpenAd.load();
    a.ads().ShowRewardedInterstitialAd();  // loads again whenever a dismissal cleared it
  }
  for (auto& th : threads) th.join();
  a.frames(3);

  EXPECT_FALSE(offMain);
  EXPECT_EQ(a.count(a.ads().RewardedAdOnUserEarnedRewardEvent), kRewardThreads * kEvents);
  EXPECT_EQ(coins, kRewardThreads * kEvents * 30);
  EXPECT_FALSE(a.ads().isShowingAppOpenAd.load());  // each thread's last word was a dismissal
  EXPECT_FALSE(a.ads().appOpenAd.load());           // destroyed by the first queued dismissal
  EXPECT_GT(frames, 0);
}

}  // namespace
