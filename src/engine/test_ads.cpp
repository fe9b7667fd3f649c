#include "engine/test_ads.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <thread>

#include "engine/world.h"

namespace engine {

const char* adKindName(AdKind k) {
  switch (k) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
    case AdKind::RewardedInterstitial: return "rewardedInterstitial";
    case AdKind::AppOpen: return "appOpen";
  }
  return "banner";
}

namespace {

using Work = std::function<void()>;

// Live pace: how long the test server takes to answer a load, and to bring up the SDK.
constexpr double kLoadSeconds = 0.4;
constexpr double kInitSeconds = 0.2;

enum class Phase { Created, Loading, Loaded, Failed, ShowAsked, Showing, Closed, Destroyed };

const char* phaseName(Phase p) {
  switch (p) {
    case Phase::Created: return "created";
    case Phase::Loading: return "loading";
    case Phase::Loaded: return "loaded";
    case Phase::Failed: return "failed";
    case Phase::ShowAsked: return "showing";
    case Phase::Showing: return "on screen";
    case Phase::Closed: return "closed";
    case Phase::Destroyed: return "destroyed";
  }
  return "";
}

AdError noFill() { return {3, "No fill."}; }
AdError invalidUnit() { return {1, "Invalid request: no ad unit."}; }

}  // namespace

/// What every test ad shares: its kind, unit and phase (guarded by the core's lock).
struct TestAdBase {
  AdKind kind = AdKind::Banner;
  std::string unit;
  Phase phase = Phase::Created;
  bool rewardEarned = false;
};

struct TestAdSdk::Core {
  Core(Pace p, Runner r) : pace(p), runner(r) {}
  const Pace pace;
  const Runner runner;

  mutable std::mutex m;
  std::condition_variable wake;      // the SDK thread: work or stop
  std::condition_variable batchDone;  // stepped pace: the main thread waits on this
  std::thread worker;  // Runner::OwnThread only
  bool stopped = false;
  // Stepped: work asked for since the last step, then the batch the SDK thread runs.
  std::vector<Work> pending, batch;
  bool batchReady = false;
  // Live: work by the app's unscaled time it is due at (equal times keep their order), and that
  // time as of the current frame step.
  std::multimap<double, Work> timed;
  double now = 0;

  bool fill = true, failShow = false;
  std::vector<Call> calls;
  std::vector<std::weak_ptr<TestAdBase>> ads;  // for the inspector, in creation order

  // What is on screen.
  std::shared_ptr<TestAdBase> banner;
  std::shared_ptr<TestAdBase> screen;  // the full-screen ad
  std::function<void(const AdReward&)> screenReward;  // a rewarded interstitial's callback
  double screenSince = -1;  // unscaled time the screen was first drawn
  bool inspector = false;
  std::function<void(std::optional<AdError>)> inspectorClosed;
  std::string testDevices;  // for the inspector

  // Drawn objects (main thread only).
  ObjectRef layer, bannerObj, screenObj, countdown, inspectorObj;
  std::shared_ptr<TestAdBase> drawnBanner, drawnScreen;
  bool drawnInspector = false;
  std::string drawnInspectorText;

  void record(Call c) {
    std::lock_guard lock(m);
    calls.push_back(std::move(c));
  }

  /// Work for the SDK thread: at the next step (stepped), or at the first step `delay` seconds
  /// of the app's unscaled time from now (live).
  void enqueue(Work w, double delay = 0) {
    std::lock_guard lock(m);
    if (stopped) return;
    if (runner == Runner::OwnThread && !worker.joinable()) worker = std::thread([this] { run(); });
    if (pace == Pace::Stepped) pending.push_back(std::move(w));
    else timed.emplace(now + delay, std::move(w));
  }

  /// Hands the batch to the SDK thread and waits until it has run (or runs it here, with the
  /// lock let go as the SDK thread lets it go). Caller holds `lock`.
  void runBatch(std::unique_lock<std::mutex>& lock) {
    if (runner == Runner::MainThread) {
      std::vector<Work> todo = std::move(batch);
      batch.clear();
      lock.unlock();
      for (Work& w : todo) w();
      lock.lock();
      return;
    }
    batchReady = true;
    wake.notify_all();
    batchDone.wait(lock, [&] { return !batchReady; });
  }

  void run() {
    std::unique_lock lock(m);
    while (!stopped) {
      wake.wait(lock, [&] { return stopped || batchReady; });
      if (stopped) break;
      std::vector<Work> todo = std::move(batch);
      batch.clear();
      lock.unlock();
      for (Work& w : todo) w();
      lock.lock();
      batchReady = false;
      batchDone.notify_all();
    }
    batchReady = false;
    batchDone.notify_all();
  }

  template <class T>
  std::shared_ptr<T> track(std::shared_ptr<T> ad) {
    std::lock_guard lock(m);
    std::erase_if(ads, [](const std::weak_ptr<TestAdBase>& w) { return w.expired(); });
    ads.push_back(ad);
    return ad;
  }

  /// Whether a load of `ad` succeeds, and its phase after it. Caller holds the lock.
  std::optional<AdError> finishLoad(TestAdBase& ad) {
    std::optional<AdError> err;
    if (ad.unit.empty()) err = invalidUnit();
    else if (!fill) err = noFill();
    ad.phase = err ? Phase::Failed : Phase::Loaded;
    return err;
  }

  /// Puts `ad` on screen if it may be shown; otherwise says why not. Caller holds the lock.
  std::optional<AdError> present(const std::shared_ptr<TestAdBase>& ad) {
    std::optional<AdError> err;
    if (ad->phase == Phase::Closed) err = AdError{4, "The ad has already been shown."};
    else if (ad->phase != Phase::ShowAsked) err = AdError{5, "The ad is not ready."};
    else if (screen) err = AdError{6, "Another full-screen ad is on screen."};
    else if (failShow) err = AdError{7, "The ad could not be shown (test failure)."};
    if (err) {
      if (ad->phase == Phase::ShowAsked) ad->phase = Phase::Failed;
      return err;
    }
    ad->phase = Phase::Showing;
    ad->rewardEarned = false;
    screen = ad;
    screenSince = -1;
    return std::nullopt;
  }
};

namespace {

using Core = TestAdSdk::Core;

/// Call of a load, with its request.
TestAdSdk::Call loadCall(AdKind kind, const std::string& unit, const AdRequest& r) {
  TestAdSdk::Call c;
  c.op = "load";
  c.kind = kind;
  c.unit = unit;
  c.request = r;
  return c;
}

TestAdSdk::Call kindCall(const char* op, AdKind kind) {
  TestAdSdk::Call c;
  c.op = op;
  c.kind = kind;
  return c;
}

/// Work for the SDK thread that holds the core only weakly until it runs, and is dropped if the
/// core is gone by then.
template <class F>
void onSdkThread(const std::shared_ptr<Core>& core, F f, double delay = 0) {
  std::weak_ptr<Core> weak = core;
  core->enqueue([weak, f = std::move(f)] {
    if (auto live = weak.lock()) f(live);
  }, delay);
}

/// What the test ad kinds share: the weak link to the core, and the load, show and destroy
/// every kind goes through. Each kind says only which events it raises and what else it
/// changes under the core's lock.
template <class Self>
class TestAd : public TestAdBase, public std::enable_shared_from_this<Self> {
 protected:
  explicit TestAd(std::weak_ptr<Core> core) : core_(std::move(core)) {}

  /// Records the load, marks the ad loading (a destroyed ad stays destroyed) and has the SDK
  /// thread finish it. `onLoaded(core, self)` runs under the lock when it succeeds; then the
  /// ad's loaded or failed-to-load event is raised, outside the lock.
  template <class OnLoaded>
  void load(const AdRequest& request, OnLoaded onLoaded) {
    auto core = core_.lock();
    if (!core) return;
    core->record(loadCall(kind, unit, request));
    {
      std::lock_guard lock(core->m);
      if (phase == Phase::Destroyed) return;
      phase = Phase::Loading;
    }
    auto self = this->shared_from_this();
    core->enqueue([self, core, onLoaded = std::move(onLoaded)] {
      std::optional<AdError> err;
      {
        std::lock_guard lock(core->m);
        if (self->phase != Phase::Loading) return;
        err = core->finishLoad(*self);
        if (!err) onLoaded(*core, self);
      }
      if (err) self->onAdFailedToLoad.invoke(*err);
      else self->onAdLoaded.invoke();
    }, kLoadSeconds);
  }

  /// What a show of an ad that is not loaded does: nothing at all, or a try on the SDK thread
  /// that reports why it failed.
  enum class Unready { Ignore, Report };

  /// Records the show, asks for it if the ad is loaded, and has the SDK thread put the ad on
  /// screen. `onShown(core)` runs under the lock once it is on screen; `done(self, err)` runs
  /// after, outside the lock, with the reason it could not be shown if any.
  template <class OnShown, class Done>
  void showAd(Unready unready, OnShown onShown, Done done) {
    auto core = core_.lock();
    if (!core) return;
    core->record(kindCall("show", kind));
    {
      std::lock_guard lock(core->m);
      if (phase == Phase::Loaded) phase = Phase::ShowAsked;
      else if (unready == Unready::Ignore) return;
    }
    auto self = this->shared_from_this();
    core->enqueue([self, core, onShown = std::move(onShown), done = std::move(done)] {
      std::optional<AdError> err;
      {
        std::lock_guard lock(core->m);
        err = core->present(self);
        if (!err) onShown(*core);
      }
      done(*self, err);
    });
  }
  template <class Done>
  void showAd(Unready unready, Done done) {
    showAd(unready, [](Core&) {}, std::move(done));
  }

  /// Records the destroy and ends the ad; it leaves `slot` (the banner or the full-screen ad
  /// on screen) if it is there.
  void destroyAd(std::shared_ptr<TestAdBase> Core::*slot) {
    auto core = core_.lock();
    if (!core) return;
    core->record(kindCall("destroy", kind));
    std::lock_guard lock(core->m);
    phase = Phase::Destroyed;
    std::shared_ptr<TestAdBase>& on = (*core).*slot;
    if (on.get() == this) on.reset();
  }

  std::weak_ptr<Core> core_;
};

class TestBanner final : public BannerView, public TestAd<TestBanner> {
 public:
  explicit TestBanner(std::weak_ptr<Core> core) : TestAd(std::move(core)) {}
  void loadAd(const AdRequest& request) override {
    load(request, [](Core& core, const std::shared_ptr<TestBanner>& self) { core.banner = self; });
  }
  void destroy() override { destroyAd(&Core::banner); }
};

class TestInterstitial final : public InterstitialAd, public TestAd<TestInterstitial> {
 public:
  explicit TestInterstitial(std::weak_ptr<Core> core) : TestAd(std::move(core)) {}
  void loadAd(const AdRequest& request) override { load(request, [](Core&, const auto&) {}); }
  bool isLoaded() const override {
    auto core = core_.lock();
    if (!core) return false;
    std::lock_guard lock(core->m);
    return phase == Phase::Loaded;
  }
  void show() override {
    // Nothing to show unless loaded; the loaded flag tells the game so, and show clears it.
    showAd(Unready::Ignore, [](TestInterstitial& ad, const std::optional<AdError>& err) {
      if (!err) ad.onAdOpening.invoke();
    });
  }
  void destroy() override { destroyAd(&Core::screen); }
  void closed() { onAdClosed.invoke(); }
};

class TestRewarded final : public RewardedAd, public TestAd<TestRewarded> {
 public:
  explicit TestRewarded(std::weak_ptr<Core> core) : TestAd(std::move(core)) {}
  void loadAd(const AdRequest& request) override { load(request, [](Core&, const auto&) {}); }
  void show() override {
    showAd(Unready::Report, [](TestRewarded& ad, const std::optional<AdError>& err) {
      if (err) ad.onAdFailedToShow.invoke(*err);
      else ad.onAdOpening.invoke();
    });
  }
};

class TestAppOpen final : public AppOpenAd, public TestAd<TestAppOpen> {
 public:
  explicit TestAppOpen(std::weak_ptr<Core> core) : TestAd(std::move(core)) {}
  void show() override {
    showAd(Unready::Report, [](TestAppOpen& ad, const std::optional<AdError>& err) {
      if (err) {
        ad.onAdFailedToPresentFullScreenContent.invoke(*err);
        return;
      }
      ad.onAdDidPresentFullScreenContent.invoke();
      ad.onAdDidRecordImpression.invoke();
      ad.onAdPaid.invoke(AdValue{"USD", TestAdSdk::kTestPaidValue});
    });
  }
  void destroy() override { destroyAd(&Core::screen); }
};

class TestRewardedInterstitial final : public RewardedInterstitialAd,
                                       public TestAd<TestRewardedInterstitial> {
 public:
  explicit TestRewardedInterstitial(std::weak_ptr<Core> core) : TestAd(std::move(core)) {}
  void show(std::function<void(const AdReward&)> onReward) override {
    showAd(
        Unready::Report,
        [onReward = std::move(onReward)](Core& core) { core.screenReward = onReward; },
        [](TestRewardedInterstitial& ad, const std::optional<AdError>& err) {
          if (err) ad.onAdFailedToPresentFullScreenContent.invoke(*err);
          else ad.onAdDidPresentFullScreenContent.invoke();
        });
  }
};

template <class T>
std::shared_ptr<T> make(const std::shared_ptr<Core>& core, AdKind kind, const std::string& unit) {
  auto ad = std::make_shared<T>(core);
  ad->kind = kind;
  ad->unit = unit;
  return core->track(std::move(ad));
}

/// The load of a kind the game gets only once it is loaded (app-open, rewarded interstitial):
/// records it, then the SDK thread makes the ad and hands `done` the ad or the error.
template <class T, class Done>
void loadThenHand(const std::shared_ptr<Core>& core, AdKind kind, const std::string& unitId,
                  const AdRequest& request, Done done) {
  core->record(loadCall(kind, unitId, request));
  onSdkThread(core, [kind, unitId, done = std::move(done)](const std::shared_ptr<Core>& core) {
    if (!done) return;
    auto ad = make<T>(core, kind, unitId);
    std::optional<AdError> err;
    {
      std::lock_guard lock(core->m);
      err = core->finishLoad(*ad);
    }
    if (err) done(nullptr, err);
    else done(ad, std::nullopt);
  }, kLoadSeconds);
}

// --- drawing --------------------------------------------------------------------------------

constexpr Color kAdBack{245, 245, 240, 255};
constexpr Color kAdEdge{30, 120, 60, 255};
constexpr Color kAdText{30, 34, 40, 255};
constexpr Color kAdDim{0, 0, 0, 215};
constexpr Color kAdPanel{24, 28, 40, 250};

Shape box(Vec2 c, Vec2 size, Color col) {
  Shape s;
  s.center = c;
  s.size = size;
  s.color = col;
  return s;
}

Shape line(std::vector<Vec2> pts, float width, Color col) {
  Shape s;
  s.kind = Shape::Kind::Line;
  s.points = std::move(pts);
  s.width = width;
  s.color = col;
  return s;
}

Object& node(World& w, Object& parent, const std::string& name, Vec2 at) {
  Object& o = w.create(name, &parent);
  o.setLocalPosition({at.x, at.y, 0});
  return o;
}

Label& text(World& w, Object& parent, const std::string& name, Vec2 at, std::string t, float size,
            Color col, Align align = Align::Center) {
  Object& o = node(w, parent, name, at);
  auto& l = o.add<Label>();
  l.text = std::move(t);
  l.fontSize = size;
  l.color = col;
  l.align = align;
  return l;
}

const char* screenTitle(AdKind k) {
  switch (k) {
    case AdKind::Interstitial: return "Test Ad: interstitial";
    case AdKind::Rewarded: return "Test Ad: rewarded";
    case AdKind::RewardedInterstitial: return "Test Ad: rewarded interstitial";
    case AdKind::AppOpen: return "Test Ad: app open";
    case AdKind::Banner: break;
  }
  return "Test Ad";
}

bool rewardedKind(AdKind k) { return k == AdKind::Rewarded || k == AdKind::RewardedInterstitial; }

}  // namespace

TestAdSdk::TestAdSdk(Pace pace, Runner runner) : core_(std::make_shared<Core>(pace, runner)) {}

TestAdSdk::~TestAdSdk() { shutdown(); }

void TestAdSdk::shutdown() {
  {
    std::lock_guard lock(core_->m);
    core_->stopped = true;
    core_->pending.clear();
    core_->timed.clear();
    core_->wake.notify_all();
  }
  if (core_->worker.joinable()) core_->worker.join();
  queue_.clear();
}

void TestAdSdk::setPauseOnBackground(bool) {}

void TestAdSdk::setRequestConfiguration(const RequestConfiguration& config) {
  Call c;
  c.op = "configure";
  c.testDeviceIds = config.testDeviceIds;
  core_->record(c);
  std::string devices;
  for (const std::string& d : config.testDeviceIds) devices += (devices.empty() ? "" : ", ") + d;
  std::lock_guard lock(core_->m);
  core_->testDevices = devices;
}

void TestAdSdk::initialize(std::function<void(const InitializationStatus&)> done) {
  Call c;
  c.op = "initialize";
  core_->record(c);
  core_->enqueue([done = std::move(done)] {
    if (done) done(InitializationStatus{});
  }, kInitSeconds);
}

std::shared_ptr<BannerView> TestAdSdk::createBanner(const std::string& unitId, AdSize, AdPosition) {
  return make<TestBanner>(core_, AdKind::Banner, unitId);
}

std::shared_ptr<InterstitialAd> TestAdSdk::createInterstitial(const std::string& unitId) {
  return make<TestInterstitial>(core_, AdKind::Interstitial, unitId);
}

std::shared_ptr<RewardedAd> TestAdSdk::createRewarded(const std::string& unitId) {
  return make<TestRewarded>(core_, AdKind::Rewarded, unitId);
}

void TestAdSdk::loadAppOpenAd(const std::string& unitId, ScreenOrientation, const AdRequest& request,
                              AppOpenAdLoaded done) {
  loadThenHand<TestAppOpen>(core_, AdKind::AppOpen, unitId, request, std::move(done));
}

void TestAdSdk::loadRewardedInterstitialAd(const std::string& unitId, const AdRequest& request,
                                           RewardedInterstitialAdLoaded done) {
  loadThenHand<TestRewardedInterstitial>(core_, AdKind::RewardedInterstitial, unitId, request,
                                         std::move(done));
}

void TestAdSdk::openAdInspector(std::function<void(std::optional<AdError>)> closed) {
  Call c;
  c.op = "inspector";
  core_->record(c);
  onSdkThread(core_, [closed = std::move(closed)](const std::shared_ptr<Core>& core) {
    std::function<void(std::optional<AdError>)> earlier;
    {
      std::lock_guard lock(core->m);
      if (core->inspector) earlier = std::move(core->inspectorClosed);  // opened again: replaced
      core->inspector = true;
      core->inspectorClosed = closed;
    }
    if (earlier) earlier(std::nullopt);
  });
}

void TestAdSdk::setFill(bool fill) {
  onSdkThread(core_, [fill](const std::shared_ptr<Core>& core) {
    std::lock_guard lock(core->m);
    core->fill = fill;
  });
}

void TestAdSdk::setFailShow(bool fail) {
  onSdkThread(core_, [fail](const std::shared_ptr<Core>& core) {
    std::lock_guard lock(core->m);
    core->failShow = fail;
  });
}

void TestAdSdk::closeFullScreen() {
  onSdkThread(core_, [](const std::shared_ptr<Core>& core) {
    std::shared_ptr<TestAdBase> ad;
    {
      std::lock_guard lock(core->m);
      ad = std::move(core->screen);
      core->screen.reset();
      core->screenReward = nullptr;
      if (!ad) return;
      ad->phase = Phase::Closed;
    }
    switch (ad->kind) {
      case AdKind::Interstitial: static_cast<TestInterstitial&>(*ad).onAdClosed.invoke(); break;
      case AdKind::Rewarded: static_cast<TestRewarded&>(*ad).onAdClosed.invoke(); break;
      case AdKind::AppOpen: static_cast<TestAppOpen&>(*ad).onAdDidDismissFullScreenContent.invoke(); break;
      case AdKind::RewardedInterstitial:
        static_cast<TestRewardedInterstitial&>(*ad).onAdDidDismissFullScreenContent.invoke();
        break;
      case AdKind::Banner: break;
    }
  });
}

void TestAdSdk::earnReward() {
  onSdkThread(core_, [](const std::shared_ptr<Core>& core) {
    std::shared_ptr<TestAdBase> ad;
    std::function<void(const AdReward&)> callback;
    {
      std::lock_guard lock(core->m);
      if (!core->screen || !rewardedKind(core->screen->kind) || core->screen->rewardEarned) return;
      ad = core->screen;
      ad->rewardEarned = true;
      callback = core->screenReward;
    }
    AdReward reward{"coins", kTestRewardAmount};
    if (ad->kind == AdKind::Rewarded) static_cast<TestRewarded&>(*ad).onUserEarnedReward.invoke(reward);
    else if (callback) callback(reward);
  });
}

void TestAdSdk::closeInspector() {
  onSdkThread(core_, [](const std::shared_ptr<Core>& core) {
    std::function<void(std::optional<AdError>)> closed;
    {
      std::lock_guard lock(core->m);
      if (!core->inspector) return;
      core->inspector = false;
      closed = std::move(core->inspectorClosed);
      core->inspectorClosed = nullptr;
    }
    if (closed) closed(std::nullopt);
  });
}

void TestAdSdk::clickBanner() {
  onSdkThread(core_, [](const std::shared_ptr<Core>& core) {
    std::shared_ptr<TestAdBase> banner;
    {
      std::lock_guard lock(core->m);
      banner = core->banner;
    }
    if (!banner) return;
    auto& b = static_cast<TestBanner&>(*banner);
    b.onAdOpening.invoke();
    b.onAdClosed.invoke();
  });
}

TestAdSdk::Pace TestAdSdk::pace() const { return core_->pace; }

std::vector<TestAdSdk::Call> TestAdSdk::takeCalls() {
  std::lock_guard lock(core_->m);
  std::vector<Call> out;
  out.swap(core_->calls);
  return out;
}

std::optional<AdKind> TestAdSdk::screen() const {
  std::lock_guard lock(core_->m);
  if (!core_->screen) return std::nullopt;
  return core_->screen->kind;
}

bool TestAdSdk::bannerShown() const {
  std::lock_guard lock(core_->m);
  return static_cast<bool>(core_->banner);
}

bool TestAdSdk::inspectorOpen() const {
  std::lock_guard lock(core_->m);
  return core_->inspector;
}

// --- the per-frame step ----------------------------------------------------------------------

void TestAdSdk::frameStep(World& world) {
  Core& c = *core_;
  {
    std::unique_lock lock(c.m);
    if (c.pace == Pace::Stepped) {
      c.batch = std::move(c.pending);
      c.pending.clear();
    } else {
      // What has fallen due by this frame's time; what the work asks for in turn waits for a
      // later step, as in the stepped pace.
      c.now = world.time().unscaledNow();
      c.batch.clear();
      while (!c.timed.empty() && c.timed.begin()->first <= c.now) {
        c.batch.push_back(std::move(c.timed.begin()->second));
        c.timed.erase(c.timed.begin());
      }
    }
    if (!c.batch.empty() && !c.stopped) c.runBatch(lock);
  }
  queue_.drain();

  // The drawn ads follow the state.
  std::shared_ptr<TestAdBase> banner, screen;
  bool inspector;
  bool earned = false;
  std::string inspectorText;
  {
    std::lock_guard lock(c.m);
    banner = c.banner;
    screen = c.screen;
    inspector = c.inspector;
    if (screen) {
      if (c.screenSince < 0) c.screenSince = world.time().unscaledNow();
      earned = screen->rewardEarned;
    }
    if (inspector) {
      inspectorText = "Test devices: " + (c.testDevices.empty() ? std::string("none") : c.testDevices);
      for (auto& weak : c.ads)
        if (auto ad = weak.lock()) {
          inspectorText += '\n';
          inspectorText += std::string(adKindName(ad->kind)) + "  " +
                           (ad->unit.empty() ? std::string("(no unit)") : ad->unit) + "  " +
                           phaseName(ad->phase);
        }
    }
  }
  const bool anything = banner || screen || inspector;
  if (!c.layer && !anything) return;
  if (!c.layer) {
    Object& layer = world.create("AdLayer");
    layer.setSurviveLoads(true);
    layer.add<Canvas>().sortingOrder = kAdCanvasOrder;
    c.layer = ObjectRef(&layer);
  }
  Object& layer = *c.layer.get();

  if (banner != c.drawnBanner) {
    if (Object* o = c.bannerObj.get()) world.remove(*o);
    c.bannerObj = {};
    c.drawnBanner = banner;
    if (banner) {
      Object& b = node(world, layer, "AdBanner", {0, 360 - 25});
      auto& img = b.add<Image>();
      img.size = {320, 50};
      img.shapes = {box({0, 0}, {320, 50}, kAdEdge), box({0, 0}, {314, 44}, kAdBack)};
      text(world, b, "AdBannerText", {0, 2}, "Test Ad: banner", 22, kAdText);
      auto& button = b.add<Button>();
      button.size = {320, 50};
      button.onClick = [this] { clickBanner(); };
      c.bannerObj = ObjectRef(&b);
    }
  }

  if (screen != c.drawnScreen) {
    if (Object* o = c.screenObj.get()) world.remove(*o);
    c.screenObj = {};
    c.countdown = {};
    c.drawnScreen = screen;
    if (screen) {
      Object& s = node(world, layer, "AdScreen", {0, 0});
      auto& img = s.add<Image>();
      img.size = {1280, 720};
      img.shapes = {box({0, 0}, {1400, 800}, kAdDim), box({0, 0}, {760, 420}, kAdEdge),
                    box({0, 0}, {748, 408}, kAdBack)};
      s.add<Button>().size = {1400, 800};  // the ad covers the app: no press reaches the game
      text(world, s, "AdScreenTitle", {0, 120}, screenTitle(screen->kind), 44, kAdText);
      text(world, s, "AdScreenUnit", {0, 60}, screen->unit, 22, kAdText);
      text(world, s, "AdScreenNote", {0, -10}, "This is a test ad.", 28, kAdText);
      if (rewardedKind(screen->kind))
        c.countdown = ObjectRef(&text(world, s, "AdCountdown", {0, -110}, "", 32, kAdEdge).object());
      Object& close = node(world, s, "AdCloseButton", {560, 300});
      auto& ci = close.add<Image>();
      ci.size = {64, 64};
      ci.shapes = {box({0, 0}, {64, 64}, Color{60, 60, 60, 230}),
                   line({{-16, -16}, {16, 16}}, 6, kWhite), line({{-16, 16}, {16, -16}}, 6, kWhite)};
      auto& cb = close.add<Button>();
      cb.size = {64, 64};
      cb.onClick = [this] { closeFullScreen(); };
      c.screenObj = ObjectRef(&s);
    }
  }
  if (Object* o = c.countdown.get()) {
    double left = kRewardSeconds;
    if (c.pace == Pace::Live) {
      double since;
      {
        std::lock_guard lock(c.m);
        since = c.screenSince;
      }
      left = std::max(0.0, kRewardSeconds - (world.time().unscaledNow() - since));
      if (left <= 0 && !earned) earnReward();
    }
    std::string t = earned ? "Reward earned" : "Reward in " + std::to_string(int(std::ceil(left))) + " s";
    if (auto* l = o->get<Label>()) l->text = t;
  }

  if (inspector != c.drawnInspector || (inspector && inspectorText != c.drawnInspectorText)) {
    if (Object* o = c.inspectorObj.get()) world.remove(*o);
    c.inspectorObj = {};
    c.drawnInspector = inspector;
    c.drawnInspectorText = inspectorText;
    if (inspector) {
      Object& p = node(world, layer, "AdInspector", {0, 0});
      auto& img = p.add<Image>();
      img.size = {1280, 720};
      img.shapes = {box({0, 0}, {1400, 800}, Color{0, 0, 0, 120}), box({0, 0}, {900, 560}, kAdPanel)};
      p.add<Button>().size = {1400, 800};
      text(world, p, "AdInspectorTitle", {0, 240}, "Ad inspector", 40, kWhite);
      float y = 180;
      std::size_t start = 0;
      int row = 0;
      while (start <= inspectorText.size() && y > -250) {
        std::size_t end = inspectorText.find('\n', start);
        if (end == std::string::npos) end = inspectorText.size();
        text(world, p, "AdInspectorRow-" + std::to_string(++row), {-420, y},
             inspectorText.substr(start, end - start), 22, Color{220, 225, 235, 255}, Align::Left);
        y -= 32;
        start = end + 1;
      }
      Object& close = node(world, p, "AdInspectorCloseButton", {410, 240});
      auto& ci = close.add<Image>();
      ci.size = {56, 56};
      ci.shapes = {box({0, 0}, {56, 56}, Color{90, 90, 100, 255}),
                   line({{-14, -14}, {14, 14}}, 5, kWhite), line({{-14, 14}, {14, -14}}, 5, kWhite)};
      auto& cb = close.add<Button>();
      cb.size = {56, 56};
      cb.onClick = [this] { closeInspector(); };
      c.inspectorObj = ObjectRef(&p);
    }
  }
}

}  // namespace engine
