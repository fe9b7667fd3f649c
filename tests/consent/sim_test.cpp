// The consent flow end to end: `quiver sim --config` against a geolocation server on loopback.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/process.h"
#include "consent_fixture.h"
#include "web/loopback_server.h"

namespace {

using Json = nlohmann::json;

// Each non-empty line of the output is one dump. A line that is not JSON makes parse throw, which
// fails the test that asked for the run.
std::vector<Json> dumps(const std::string& out) {
  std::vector<Json> v;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t nl = out.find('\n', pos);
    // Output without a closing newline still yields its last line: the end counts as the break,
    // and pos then steps past the size, which ends the loop.
    if (nl == std::string::npos) nl = out.size();
    if (nl > pos) v.push_back(Json::parse(out.substr(pos, nl - pos)));
    pos = nl + 1;
  }
  return v;
}

// The first object of that name decides. A popup absent from the dump counts as not up, so false
// does not tell hidden from missing.
bool popupUp(const Json& d) {
  for (const Json& o : d["objects"])
    if (o["name"] == "GDPR_Popup") return o["active"].get<bool>();
  return false;
}

struct SimRun {
  apptest::TempDir dir;
  apptest::Result result;
  std::vector<Json> d;
  // Constructing a SimRun does the whole run: it writes the config, plays the script and parses
  // the output. Check result.status and the size of d before indexing d, since a failed run may
  // leave fewer dumps than the script asks for.
  SimRun(const std::string& geoUrl, const std::string& script) {
    std::string config = dir.write("quiver.conf", "geolocation.url = " + geoUrl +
                                                      "\nprivacy_policy.url = " + consenttest::kPolicyUrl + "\n");
    result = apptest::run({"sim", "--config", config, "-"}, script);
    d = dumps(result.out);
  }
};

}  // namespace

TEST(ConsentSim, AListedCountryIsAskedAndTheButtonsWork) {
  LoopbackServer s;
  s.server.Get("/json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(consenttest::answer("success", "DE"), "application/json");
  });
  s.run();
  // Three dumps: the popup waiting, then after the policy link, then one frame after consent. They
  // are r.d[0], r.d[1] and r.d[2] below.
  const std::string script =
      "wait 2\ndump\ntap PrivacyPolicyButton\ndump\ntap ConsentAcceptButton\nframes 1\ndump\n";
  SimRun r(s.url("/json"), script);
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  ASSERT_EQ(r.d.size(), 3u);
  EXPECT_TRUE(popupUp(r.d[0]));
  EXPECT_EQ(r.d[0]["timeScale"], 0.0);
  EXPECT_EQ(r.d[0]["settings"]["CountryCode"], "DE");
  EXPECT_EQ(r.d[0]["settings"]["internetkontrol"], 1);
  // Nothing is stored under npa until the player answers; accepting stores 0, seen in the third
  // dump.
  EXPECT_FALSE(r.d[0]["settings"].contains("npa"));
  EXPECT_NE(std::find(r.d[0]["log"].begin(), r.d[0]["log"].end(), "local:  DE"), r.d[0]["log"].end());
  EXPECT_EQ(r.d[1]["opened"], Json::array({consenttest::kPolicyUrl}));
  EXPECT_TRUE(popupUp(r.d[1]));
  EXPECT_EQ(r.d[1]["timeScale"], 0.0);
  EXPECT_FALSE(popupUp(r.d[2]));
  EXPECT_EQ(r.d[2]["timeScale"], 1.0);
  EXPECT_EQ(r.d[2]["settings"]["npa"], 0);
  // The policy page is listed in one dump only: by the next the list is empty again.
  EXPECT_EQ(r.d[2]["opened"], Json::array());

  // Against a server that answers at once, a run is the same from run to run.
  SimRun again(s.url("/json"), script);
  EXPECT_EQ(again.result.out, r.result.out);
}

TEST(ConsentSim, FailuresLeaveTheGameRunning) {
  LoopbackServer s;
  s.server.Get("/down", [](const httplib::Request&, httplib::Response& res) {
    res.status = 500;
    res.set_content("{\"status\":\"success\",\"countryCode\":\"DE\"}", "application/json");
  });
  s.server.Get("/html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<html>captive portal</html>", "text/html");
  });
  s.server.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
    s.pause(std::chrono::seconds(60));
    res.set_content("{}", "application/json");
  });
  s.run();
  struct Case {
    std::string url;
    int internetkontrol;  // -1: not stored
  } cases[] = {
      {s.url("/down"), 0},
      {s.url("/html"), -1},
      // The headless runner waits for a request to end, so a stall ends at its cap (no byte for
      // 10 s) as a failure, in the frame after the one that asked: the same at every run.
      {s.url("/stall"), 0},
      {"http://127.0.0.1:1/", 0},
      // (An address that is not http or https never gets this far: the deployment file refuses it.)
  };
  for (const Case& k : cases) {
    SimRun r(k.url, "wait 1.5\ndump\n");
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ASSERT_EQ(r.d.size(), 1u) << k.url;
    const Json& d = r.d[0];
    EXPECT_FALSE(popupUp(d)) << k.url;
    EXPECT_EQ(d["timeScale"], 1.0) << k.url;
    EXPECT_FALSE(d["settings"].contains("npa")) << k.url;
    EXPECT_FALSE(d["settings"].contains("CountryCode")) << k.url;
    if (k.internetkontrol < 0)
      EXPECT_FALSE(d["settings"].contains("internetkontrol")) << k.url;
    else
      EXPECT_EQ(d["settings"]["internetkontrol"], k.internetkontrol) << k.url;
  }
}

namespace {

// "kind npa=V" of every ad load in a dump.
std::vector<std::string> adLoads(const Json& d) {
  std::vector<std::string> out;
  for (const Json& c : d["ads"]["calls"])
    if (c["op"] == "load") out.push_back(c["kind"].get<std::string>() + " npa=" + c["extras"]["npa"].get<std::string>());
  return out;
}

}  // namespace

TEST(ConsentSim, NoPersonalisedAdBeforeTheAnswerAndTheAnswerCountsAtOnce) {
  LoopbackServer s;
  s.server.Get("/json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(consenttest::answer("success", "DE"), "application/json");
  });
  s.run();
  using Strings = std::vector<std::string>;
  const Strings personal{"banner npa=0", "interstitial npa=0", "appOpen npa=0", "rewarded npa=0"};
  for (const char* button : {"ConsentAcceptButton", "ConsentDeclineButton"}) {
    SCOPED_TRACE(button);
    apptest::TempDir dir;
    std::string config = dir.write("quiver.conf", "geolocation.url = " + s.url("/json") +
                                                      "\nads.banner = 2222222222222222/0000000001"
                                                      "\nads.interstitial = 2222222222222222/0000000002"
                                                      "\nads.rewarded = 2222222222222222/0000000003"
                                                      "\nads.app_open = 2222222222222222/0000000005\n");
    apptest::Result r = apptest::run({"sim", "--config", config, "-"},
                                     "wait 2\ndump\ntap " + std::string(button) + "\nframes 3\ndump\nwait 2\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Json> d = dumps(r.out);
    ASSERT_EQ(d.size(), 3u);
    ASSERT_TRUE(popupUp(d[0]));
    // A first run in a listed country: every request before the answer is non-personalised.
    EXPECT_EQ(adLoads(d[0]), (Strings{"banner npa=1", "interstitial npa=1", "appOpen npa=1", "rewarded npa=1"}));
    if (std::string(button) == "ConsentAcceptButton") {
      EXPECT_EQ(adLoads(d[1]), personal);  // asked again with the answer, once
    } else {
      EXPECT_EQ(adLoads(d[1]), Strings{});  // still "1": nothing to ask again
    }
    EXPECT_EQ(adLoads(d[2]), Strings{});
  }
}
