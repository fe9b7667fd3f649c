// The "ads" dump key and the `ad` commands, through `quiver sim --config`.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "app/process.h"

using apptest::Result;
using apptest::run;
using apptest::TempDir;
using nlohmann::json;

namespace {

// Each unit id ends in a different digit, so a dump shows which setting reached which kind of ad:
// a banner and rewarded id swapped on the way would show up as 1 and 3 exchanged.
constexpr const char* kConfig =
    "ads.banner = 2222222222222222/0000000001\n"
    "ads.interstitial = 2222222222222222/0000000002\n"
    "ads.rewarded = 2222222222222222/0000000003\n"
    "ads.rewarded_interstitial = 2222222222222222/0000000004\n"
    "ads.app_open = 2222222222222222/0000000005\n"
    "ads.test_device = FEDCBA9876543210\n";

// Gives each test its own temporary directory with a fresh config file in it, so no settings or
// ids carry over from one test to another.
class AdsScript : public testing::Test {
 protected:
  void SetUp() override {
    config_ = (dir_.path() / "deploy.cfg").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a run reads it.
    std::ofstream(config_) << kConfig;
  }
  /// The dumps of a run of `script` with the ad units configured.
  std::vector<json> sim(const std::string& script, std::vector<std::string> extra = {}) {
    // The script goes in as standard input, which the closing "-" selects; extra options have to
    // be added before it.
    std::vector<std::string> args{"sim", "--config", config_};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("-");
    Result r = run(args, script);
    // A fatal ASSERT can't be used in a function that returns a value, so a failed run is recorded
    // here and parsing goes on. Callers check the number of dumps before they index them.
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<json> out;
    // Each dump is one line of JSON. Any other line on standard output makes the parse throw,
    // which fails the test.
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) out.push_back(json::parse(l));
    return out;
  }
  // Runs given this same directory share stored settings, which is how a test plays two launches
  // in a row.
  std::string dataDir() const { return (dir_.path() / "data").string(); }
  const std::string& configPath() const { return config_; }

 private:
  TempDir dir_;
  std::string config_;
};

/// "op kind" of each call, with " npa=V" for loads.
std::vector<std::string> ops(const json& dump) {
  std::vector<std::string> out;
  for (const json& c : dump["ads"]["calls"]) {
    std::string s = c["op"].get<std::string>();
    // Configure and initialize have no kind. The check is needed because reading a missing key
    // from a const json is undefined.
    if (c.contains("kind")) s += " " + c["kind"].get<std::string>();
    if (c["op"] == "load") s += " npa=" + c["extras"]["npa"].get<std::string>();
    out.push_back(s);
  }
  return out;
}

using Strings = std::vector<std::string>;

TEST_F(AdsScript, StartUpLoadsThenTheRewardPaysThirtyCoins) {
  // A dump lists only the calls made since the one before, so the second holds just the show and
  // the reload, not the six start-up calls.
  auto d = sim(
      "frames 4\ndump\n"
      "wait 4\ntap RewardButton\nad reward\nad close\nframes 1\ndump\n");
  ASSERT_EQ(d.size(), 2u);
  // No consent answer stored: non-personalised requests.
  EXPECT_EQ(ops(d[0]), (Strings{"configure", "initialize", "load banner npa=1", "load interstitial npa=1",
                                "load appOpen npa=1", "load rewarded npa=1"}));
  const json& banner = d[0]["ads"]["calls"][2];
  EXPECT_EQ(banner["unit"], "2222222222222222/0000000001");
  EXPECT_EQ(banner["keywords"], json::array({"game"}));
  EXPECT_EQ(d[0]["ads"]["calls"][0]["testDevices"], json::array({"SIMULATOR", "FEDCBA9876543210"}));
  EXPECT_EQ(d[0]["ads"]["banner"], true);
  EXPECT_EQ(d[0]["ads"]["screen"], nullptr);

  // Once it closes, the scene asks for the next rewarded ad, so the offer works again.
  EXPECT_EQ(ops(d[1]), (Strings{"show rewarded", "load rewarded npa=1"}));
  // The coins are checked both in the running game and in the stored settings, so a reward that
  // was paid but not saved would fail.
  EXPECT_EQ(d[1]["manage"]["Coin"], 30);
  EXPECT_EQ(d[1]["settings"]["Coin"], 30);
  EXPECT_EQ(d[1]["ads"]["screen"], nullptr);
}

TEST_F(AdsScript, TheOfferPaysEveryTimeItIsWatched) {
  // The frame after the tap lets the ad come on screen before the reward is earned; the two after
  // the close let the next one be requested and loaded. Three rounds at 30 coins give 90, while an
  // offer that worked only once would stop at 30.
  std::string once = "tap RewardButton\nframes 1\nad reward\nad close\nframes 2\n";
  auto d = sim("wait 4\n" + once + once + once + "dump\n");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0]["manage"]["Coin"], 90);
}

TEST_F(AdsScript, ConsentStoredDuringARunReachesTheNextLaunch) {
  // A value stored behind the controller's back (not through the pop-up) after this launch read
  // "npa": its requests still carry the value read.
  auto first = sim("frames 2\nsetting int npa 0\nframes 2\ndump\n", {"--data-dir", dataDir()});
  ASSERT_EQ(first.size(), 1u);
  // Index 2 is the first load, after configure and initialize.
  EXPECT_EQ(ops(first[0])[2], "load banner npa=1");
  auto second = sim("frames 4\ndump\n", {"--data-dir", dataDir()});
  ASSERT_EQ(second.size(), 1u);
  Strings calls = ops(second[0]);
  ASSERT_EQ(calls.size(), 6u);
  for (std::size_t i = 2; i < 6; ++i) EXPECT_NE(calls[i].find("npa=0"), std::string::npos) << calls[i];
}

TEST_F(AdsScript, AppOpenAdOnTheFirstReturnOnly) {
  auto d = sim(
      "frames 4\ndump\n"
      "pause true\nframes 1\npause false\nframes 2\ndump\n"
      "ad close\nframes 1\npause true\nframes 1\npause false\nframes 2\ndump\n");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(ops(d[1]), Strings{"show appOpen"});
  EXPECT_EQ(d[1]["ads"]["screen"], "appOpen");
  EXPECT_EQ(d[1]["log"], json::array({"AppOpenAd presented.", "AppOpenAd recorded an impression.",
                                      "AppOpenAd received a paid event. (currency: USD, value: 250"}));
  // The destroy belongs to the close. A second show, from the later return, would appear after it
  // and fail the comparison.
  EXPECT_EQ(ops(d[2]), Strings{"destroy appOpen"});
  EXPECT_EQ(d[2]["ads"]["screen"], nullptr);
}

TEST_F(AdsScript, TheControllerShowsItsFieldsInDeclarationOrder) {
  // Plain json sorts its keys, which would hide the order under test, so this runs the script
  // itself and parses with ordered_json.
  std::vector<std::string> args{"sim", "--config", configPath(), "-"};
  Result r = run(args, "frames 4\ndump\npause true\nframes 1\npause false\nframes 2\ndump\n"
                       "ad close\nframes 1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  std::vector<nlohmann::ordered_json> fields;
  for (std::string l; std::getline(in, l);) {
    const nlohmann::ordered_json dump = nlohmann::ordered_json::parse(l);
    for (const auto& o : dump["objects"])
      if (o["name"] == "AdsController") fields.push_back(o["fields"]["AdsController"]);
  }
  // Three dumps with one controller each; a duplicate controller would raise the count.
  ASSERT_EQ(fields.size(), 3u);
  Strings names;
  for (const auto& [k, v] : fields[0].items()) names.push_back(k);
  EXPECT_EQ(names, (Strings{"AndroidTestDeviceId", "AndroidBannerId", "AndroidInterstitialId",
                            "AndroidRewardedInterstitialId", "AndroidRewardedId", "AndroidAppOpenId",
                            "isShowingAppOpenAd", "npaValue"}));
  EXPECT_EQ(fields[0]["AndroidTestDeviceId"], "FEDCBA9876543210");
  EXPECT_EQ(fields[0]["AndroidAppOpenId"], "2222222222222222/0000000005");
  EXPECT_EQ(fields[0]["npaValue"], 1);
  // The flag follows the app-open ad on and off the screen.
  EXPECT_EQ(fields[0]["isShowingAppOpenAd"], false);
  EXPECT_EQ(fields[1]["isShowingAppOpenAd"], true);
  EXPECT_EQ(fields[2]["isShowingAppOpenAd"], false);
}

TEST_F(AdsScript, ASecondSplashKeepsTheOneController) {
  auto d = sim("frames 4\ndump\nload Splash\nframes 6\ndump\n");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(ops(d[1]), Strings{});  // nothing configured, initialised or loaded again
  int controllers = 0, banners = 0;
  for (const json& o : d[1]["objects"]) {
    // The comparison gives a bool, which adds 0 or 1.
    controllers += o["name"] == "AdsController";
    banners += o["name"] == "AdBanner";
  }
  EXPECT_EQ(controllers, 1);
  EXPECT_EQ(banners, 1);
  EXPECT_EQ(d[1]["ads"]["banner"], true);
}

TEST_F(AdsScript, LoseScreenShowsTheInterstitial) {
  auto d = sim(
      "wait 4\ntap PlayButton\nframes 5\nset Life 0.1\nspawn EnemyArrow -6.8 -1.5 180\nwait 5\ndump\n"
      "ad close\nframes 1\ndump\n");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0]["manage"]["Lose"], true);
  Strings calls = ops(d[0]);
  ASSERT_FALSE(calls.empty());
  // This first dump also holds the start-up calls, so only the last one is compared.
  EXPECT_EQ(calls.back(), "show interstitial");
  EXPECT_EQ(d[0]["ads"]["screen"], "interstitial");
  EXPECT_EQ(d[1]["ads"]["screen"], nullptr);
}

TEST_F(AdsScript, NoFillAndFailedShows) {
  // Fill is switched off before the first frame, so all four start-up loads fail: 2 set-up calls
  // plus 4 loads make 6, and a retry would make more.
  auto noFill = sim("ad fill off\nframes 4\ndump\n");
  ASSERT_EQ(noFill.size(), 1u);
  EXPECT_EQ(noFill[0]["ads"]["banner"], false);
  EXPECT_EQ(ops(noFill[0]).size(), 6u);  // no retries

  // A loaded rewarded ad that fails to show earns nothing.
  auto failShow = sim("ad fail-show on\nwait 4\ntap RewardButton\nframes 1\nad reward\nframes 1\ndump\n");
  ASSERT_EQ(failShow.size(), 1u);
  EXPECT_EQ(ops(failShow[0]).back(), "show rewarded");
  EXPECT_EQ(failShow[0]["ads"]["screen"], nullptr);
  EXPECT_EQ(failShow[0]["manage"]["Coin"], 0);
}

TEST(AdsScriptOff, WithoutAdUnitsTheServiceIsOffAndSaysSoOnce) {
  Result r = run({"sim", "-"}, "frames 4\ndump\nwait 4\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream in(r.out);
  std::string l1, l2;
  std::getline(in, l1);
  std::getline(in, l2);
  json a = json::parse(l1), b = json::parse(l2);
  EXPECT_EQ(a["ads"], json::parse(R"({"calls": [], "screen": null, "banner": false})"));
  int said = 0;
  // rfind from position 0 matches only at the start of the line. Both dumps are counted, so a
  // message repeated later would give 2.
  for (const json& l : a["log"]) said += l.get<std::string>().rfind("ads are off", 0) == 0;
  for (const json& l : b["log"]) said += l.get<std::string>().rfind("ads are off", 0) == 0;
  EXPECT_EQ(said, 1);
  for (const json& o : b["objects"]) EXPECT_NE(o["name"], "RewardButton");
}

TEST(AdsScriptOff, BadAdCommandsAreScriptErrors) {
  // In turn: no subcommand, a missing argument, a bad argument, one too many, and an unknown
  // subcommand.
  for (const char* line : {"ad", "ad fill", "ad fill maybe", "ad close now", "ad dance"}) {
    Result r = run({"sim", "-"}, std::string(line) + "\n");
    EXPECT_EQ(r.status, 2) << line;
    // The prefix is the script's name, "-" for standard input, and the line number.
    EXPECT_NE(r.err.find("-:1: "), std::string::npos) << line << ": " << r.err;
  }
}

}  // namespace
