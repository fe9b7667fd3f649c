// A World with an AdsController on the stepped test-mode SDK, and the SDK's calls as short text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ads/ads_controller.h"
#include "engine/test_ads.h"
#include "engine/world.h"

namespace adstest {

inline constexpr const char* kBanner = "1111111111111111/0000000001";
inline constexpr const char* kInterstitial = "1111111111111111/0000000002";
inline constexpr const char* kRewarded = "1111111111111111/0000000003";
inline constexpr const char* kRewardedInterstitial = "1111111111111111/0000000004";
inline constexpr const char* kAppOpen = "1111111111111111/0000000005";
inline constexpr const char* kDevice = "0123456789ABCDEF";

/// "load banner UNIT npa=0", "show rewarded", "configure SIMULATOR,ID", "initialize"...
inline std::string describe(const engine::TestAdSdk::Call& c) {
  std::string s = c.op;
  if (c.kind) s += std::string(" ") + engine::adKindName(*c.kind);
  if (c.op == "load") {
    s += " " + c.unit;
    for (const auto& k : c.request.keywords) s += " #" + k;
    for (const auto& [k, v] : c.request.extras) s += " " + k + "=" + v;
  }
  if (c.op == "configure") {
    s += " ";
    for (std::size_t i = 0; i < c.testDeviceIds.size(); ++i) s += (i ? "," : "") + c.testDeviceIds[i];
  }
  return s;
}

/// One launch: a World whose stored settings come from `settings` (a previous launch's, to
/// relaunch), with the controller on an object that survives scene loads.
class AdsLaunch {
 public:
  explicit AdsLaunch(std::unique_ptr<engine::MemorySettings> settings = nullptr,
                     engine::TestAdSdk::Pace pace = engine::TestAdSdk::Pace::Stepped,
                     engine::TestAdSdk::Runner runner = engine::TestAdSdk::kDefaultRunner)
      : world_(makeServices(std::move(settings), pace, runner)) {
    engine::Object& o = world_.create("AdsController");
    o.setSurviveLoads(true);
    ads_ = &o.add<AdsController>();
    ads_->AndroidTestDeviceId = kDevice;
    ads_->AndroidBannerId = kBanner;
    ads_->AndroidInterstitialId = kInterstitial;
    ads_->AndroidRewardedInterstitialId = kRewardedInterstitial;
    ads_->AndroidRewardedId = kRewarded;
    ads_->AndroidAppOpenId = kAppOpen;
    // Every hook counts its calls, and checks that it runs on the main thread.
    hooks_ = {&ads_->BannerOnAdLoadedEvent,          &ads_->BannerOnAdFailedToLoadEvent,
              &ads_->BannerOnAdOpeningEvent,         &ads_->BannerOnAdClosedEvent,
              &ads_->InterstitialOnAdLoadedEvent,    &ads_->InterstitialOnAdFailedToLoadEvent,
              &ads_->InterstitialOnAdOpeningEvent,   &ads_->InterstitialOnAdClosedEvent,
              &ads_->RewardedAdOnAdLoadedEvent,      &ads_->RewardedAdOnAdFailedToLoadEvent,
              &ads_->RewardedAdOnAdOpeningEvent,     &ads_->RewardedAdOnAdFailedToShowEvent,
              &ads_->RewardedAdOnUserEarnedRewardEvent, &ads_->RewardedAdOnAdClosedEvent};
    counts_.assign(hooks_.size(), 0);
    for (std::size_t i = 0; i < hooks_.size(); ++i)
      hooks_[i]->push_back([this, i] {
        EXPECT_EQ(std::this_thread::get_id(), mainThread_) << "hook " << i << " off the main thread";
        ++counts_[i];
      });
  }

  engine::World& world() { return world_; }
  AdsController& ads() { return *ads_; }
  engine::TestAdSdk& sdk() { return static_cast<engine::TestAdSdk&>(world_.ads()); }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) world_.frame(1.0 / 60);
  }
  /// Started, initialised, and the first four loads answered.
  void ready() { frames(3); }
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    for (const auto& c : sdk().takeCalls()) out.push_back(describe(c));
    return out;
  }
  /// Calls of a hook so far, by the hook's member.
  int count(const AdsController::Hook& hook) const {
    for (std::size_t i = 0; i < hooks_.size(); ++i)
      if (hooks_[i] == &hook) return counts_[i];
    return -1;
  }
  /// The log lines since the last call.
  std::vector<std::string> log() {
    std::vector<std::string> out;
    for (const std::string& l : world_.log().take()) out.push_back(l);
    return out;
  }
  /// This launch's stored settings, for the next launch.
  std::unique_ptr<engine::MemorySettings> keepSettings() {
    auto copy = std::make_unique<engine::MemorySettings>();
    for (const auto& [k, v] : world_.settings().all()) {
      if (const int* i = std::get_if<int>(&v)) copy->setInt(k, *i);
      else copy->setText(k, std::get<std::string>(v));
    }
    return copy;
  }

 private:
  static engine::Services makeServices(std::unique_ptr<engine::MemorySettings> settings,
                                       engine::TestAdSdk::Pace pace, engine::TestAdSdk::Runner runner) {
    engine::Services s;
    s.settings = std::move(settings);
    s.ads = std::make_unique<engine::TestAdSdk>(pace, runner);
    return s;
  }
  engine::World world_;
  AdsController* ads_ = nullptr;
  std::vector<AdsController::Hook*> hooks_;
  std::vector<int> counts_;
  std::thread::id mainThread_ = std::this_thread::get_id();
};

}  // namespace adstest
