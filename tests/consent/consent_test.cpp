// The consent component through the scripted web: the lookup, the list check, the pop-up and
// its buttons, and what is stored in each case.
#include <gtest/gtest.h>

#include "consent/country.h"
#include "consent_fixture.h"

using consenttest::answer;
using consenttest::ConsentWorld;
using consenttest::kGeoUrl;
using engine::WebOutcome;

namespace {
std::vector<std::string> logLines(ConsentWorld& c) { return c.w->log().take(); }
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}
}  // namespace

TEST(Consent, AListedCountryIsAskedOneSecondAfterTheAnswerAndAcceptResumesTheGame) {
  ConsentWorld c;
  c.twin->answerText(kGeoUrl, answer("success", "DE"));
  // Launch: the scene is built in frame 1, the request goes out in frame 2, the answer is taken
  // in frame 3.
  c.frames(3);
  // This is game time, while until() counts real time. The two can be mixed here because the time
  // scale is still 1.
  const double answered = c.w->time().now();
  EXPECT_EQ(c.settings().getText("CountryCode", ""), "DE");
  EXPECT_EQ(c.settings().getText("Country", ""), "Germany");
  EXPECT_EQ(c.settings().getText("City", ""), "Berlin");
  EXPECT_EQ(c.settings().getInt("internetkontrol", -1), 1);
  EXPECT_EQ(c.gdpr()->local, "DE");
  EXPECT_EQ(c.gdpr()->textCountrycode, "DE");
  std::vector<std::string> lines = logLines(c);
  EXPECT_TRUE(contains(lines, "local:  DE"));
  EXPECT_TRUE(contains(lines, "textCountrycode:  DE"));

  // The two checks stand 0.05 s, or three frames, on either side of the one-second wait, so a
  // pop-up that comes early or late by more than that is caught.
  c.until(answered + 0.95);
  EXPECT_FALSE(c.popupUp());
  EXPECT_EQ(c.w->time().timeScale(), 1.0f);
  c.until(answered + 1.05);
  EXPECT_TRUE(c.popupUp());
  EXPECT_EQ(c.w->time().timeScale(), 0.0f);
  // Showing the question decides nothing: npa stays absent until a button is pressed.
  EXPECT_FALSE(c.settings().has("npa"));

  c.frames(30);  // the game stands still while the pop-up is up
  EXPECT_TRUE(c.popupUp());
  c.tap("ConsentAcceptButton");
  EXPECT_EQ(c.settings().getInt("npa", -1), 0);
  EXPECT_FALSE(c.popupUp());
  EXPECT_EQ(c.w->time().timeScale(), 1.0f);
}

TEST(Consent, DeclineStoresOneAndResumesTheGame) {
  ConsentWorld c;
  c.twin->answerText(kGeoUrl, answer("success", "FR", "France", "Paris"));
  // The answer is taken in frame 3, at about 0.05 s, and the wait ends at about 1.05 s, so 2 s
  // leaves room to spare.
  c.until(2);
  ASSERT_TRUE(c.popupUp());
  c.tap("ConsentDeclineButton");
  EXPECT_EQ(c.settings().getInt("npa", -1), 1);
  EXPECT_FALSE(c.popupUp());
  EXPECT_EQ(c.w->time().timeScale(), 1.0f);
}

TEST(Consent, TheListDecidesByExactCode) {
  struct Case {
    const char* code;
    int npaBefore;  // -1: never decided
    bool asked;
    int npaAfter;  // -1: still absent
  } cases[] = {
      {"DE", -1, true, -1},  {"SK", -1, true, -1},  {"CY", -1, true, -1},
      {"US", -1, false, 0},  {"TR", -1, false, 0},
      {"de", -1, false, 0},  // lower case is not in the list
      {"AT", -1, false, 0},  {"GB", -1, false, 0},
      {"", -1, false, -1},   // an answer that names no country decides nothing
      {"", 1, false, 1},
      {" DE", -1, false, 0}, {"DEU", -1, false, 0},
      {"US", 1, false, 0},   // a player who declined, now outside the list: 0 without a question
      {"DE", 1, false, 1},   // already answered in a listed country: the answer stays
      {"DE", 0, false, 0},
  };
  for (const Case& k : cases) {
    ConsentWorld c;
    // With -1 the key is left out altogether, which is not the same as a stored 0: DE with no npa
    // is asked, DE with 0 is not.
    if (k.npaBefore >= 0) c.settings().setInt("npa", k.npaBefore);
    c.twin->answerText(kGeoUrl, answer("success", k.code));
    c.until(2);
    std::string what = std::string("code '") + k.code + "', npa before " + std::to_string(k.npaBefore);
    EXPECT_EQ(c.popupUp(), k.asked) << what;
    EXPECT_EQ(c.w->time().timeScale(), k.asked ? 0.0f : 1.0f) << what;
    // The default of -1 is never a stored answer, so a missing key cannot be taken for 0.
    EXPECT_EQ(c.settings().getInt("npa", -1), k.npaAfter) << what;
    // The default "?" is none of the codes, so this fails if the key was not stored. The code is
    // stored just as it was sent, also when it is not in the list.
    EXPECT_EQ(c.settings().getText("CountryCode", "?"), k.code) << what;
  }
}

TEST(Consent, AllTwentyThreeCodesAndNoOthersAreListed) {
  const std::vector<std::string> listed = {"BE", "CY", "DE", "DK", "EE", "ES", "FI", "FR", "GR", "HU", "IE", "IT",
                                           "LT", "LU", "LV", "MT", "NL", "PL", "PT", "RO", "SE", "SI", "SK"};
  int count = 0;
  // Tries all 26 x 26 = 676 pairs of capitals, so a code too many is caught as well as one
  // missing. The count is taken from the function's own answers and not from the list above.
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'A'; b <= 'Z'; ++b) {
      std::string code{a, b};
      bool in = std::find(listed.begin(), listed.end(), code) != listed.end();
      EXPECT_EQ(isConsentCountry(code), in) << code;
      count += isConsentCountry(code);
    }
  EXPECT_EQ(count, 23);
}

TEST(Consent, AFailedStatusAsksAtOnceAndKeepsTheCountry) {
  // A status of "fail", no status at all and "Success" with a capital must end the same way: just
  // the exact text "success" counts as an answer.
  for (const char* body : {"{\"status\":\"fail\",\"message\":\"private range\",\"query\":\"10.0.0.1\"}",
                           "{\"countryCode\":\"US\"}", "{\"status\":\"Success\",\"countryCode\":\"US\"}"}) {
    ConsentWorld c;
    c.settings().setText("CountryCode", "TR");
    c.settings().setText("Country", "Turkey");
    c.settings().setText("City", "Istanbul");
    c.twin->answerText(kGeoUrl, body);
    // A listed country is asked a second after the answer, but here the pop-up must be up in the
    // very frame that takes the answer.
    c.frames(3);  // the answer's frame: no 1 s wait
    EXPECT_TRUE(c.popupUp()) << body;
    EXPECT_EQ(c.w->time().timeScale(), 0.0f) << body;
    // The stored country must survive even when the failed answer names another one, as two of the
    // bodies do with US.
    EXPECT_EQ(c.settings().getText("CountryCode", ""), "TR") << body;
    EXPECT_EQ(c.settings().getText("Country", ""), "Turkey") << body;
    EXPECT_EQ(c.settings().getText("City", ""), "Istanbul") << body;
    // The lookup did reach the service, so the connection counts as working although the status is
    // no success.
    EXPECT_EQ(c.settings().getInt("internetkontrol", -1), 1) << body;
    EXPECT_FALSE(c.settings().has("npa")) << body;
  }
  // A player who already answered is not asked again.
  ConsentWorld c;
  c.settings().setInt("npa", 1);
  c.twin->answerText(kGeoUrl, "{\"status\":\"fail\"}");
  c.until(2);
  EXPECT_FALSE(c.popupUp());
  EXPECT_EQ(c.settings().getInt("npa", -1), 1);
}

TEST(Consent, WebFailuresStoreZeroAndTouchNothingElse) {
  struct Case {
    WebOutcome outcome;
    long status;
  } cases[] = {
      {WebOutcome::ConnectionError, 0},
      {WebOutcome::ProtocolError, 404},
      {WebOutcome::ProtocolError, 503},
      {WebOutcome::DataProcessingError, 200},
  };
  for (const Case& k : cases) {
    // Both a player who was never asked and one who declined must come through a failed lookup
    // unchanged.
    for (int npa : {-1, 1}) {
      ConsentWorld c;
      if (npa >= 0) c.settings().setInt("npa", npa);
      c.settings().setText("CountryCode", "US");
      // The body is a full answer for a listed country. If it were read in spite of the error
      // status, DE would be stored and the pop-up would come up.
      if (k.outcome == WebOutcome::ProtocolError)
        c.twin->answerText(kGeoUrl, answer("success", "DE"), k.status);  // a body, but an error status
      else
        c.twin->fail(kGeoUrl, k.outcome, k.status);
      // Three seconds go well past the one-second wait, so a pop-up that was merely delayed would
      // be seen.
      c.until(3);
      std::string what = std::string(engine::webOutcomeName(k.outcome)) + " " + std::to_string(k.status);
      EXPECT_EQ(c.settings().getInt("internetkontrol", -1), 0) << what;
      EXPECT_EQ(c.settings().getInt("npa", -1), npa) << what;  // absent stays absent
      EXPECT_EQ(c.settings().getText("CountryCode", ""), "US") << what;
      EXPECT_FALSE(c.settings().has("Country")) << what;
      EXPECT_FALSE(c.popupUp()) << what;
      EXPECT_EQ(c.w->time().timeScale(), 1.0f) << what;
    }
  }
}

TEST(Consent, ABodyThatIsNotAnObjectEndsTheLookupWithNothingStored) {
  for (const char* body : {"", "not json", "<html><body>Service unavailable</body></html>", "[]",
                           "[{\"status\":\"success\",\"countryCode\":\"DE\"}]", "\"success\"", "42", "null",
                           "{\"status\":\"success\",\"countryCode\":\"DE\"", "{\"status\":\"success\"} trailing"}) {
    ConsentWorld c;
    c.twin->answerText(kGeoUrl, body);
    c.until(3);
    // Not even internetkontrol is written, unlike after a failed status, which stores 1, or a web
    // failure, which stores 0. The object that is cut off and the one with text after it show that
    // the whole body must parse.
    EXPECT_TRUE(c.settings().all().empty()) << body;
    EXPECT_FALSE(c.popupUp()) << body;
    EXPECT_EQ(c.gdpr()->local, "") << body;
  }
}

TEST(Consent, AnAnswerNestedTooDeepIsRefusedWithItsReason) {
  // 64 levels are an answer; deeper is refused whole, wherever the depth is.
  auto nested = [](int levels) {
    // The outer object is the first level, so levels - 1 brackets follow: nested(64) is the object
    // and 63 arrays.
    return R"({"status":"success","countryCode":"DE","org":)" + std::string(levels - 1, '[') +
           std::string(levels - 1, ']') + "}";
  };
  std::string why;
  EXPECT_TRUE(decodeCountry(nested(64), &why)) << why;
  // 65 is the first depth refused. 500000 would exhaust the call stack of a decoder that went down
  // one call per level without a limit.
  for (std::string body : {nested(65), nested(500000)}) {
    EXPECT_FALSE(decodeCountry(body, &why));
    EXPECT_EQ(why, "it is nested deeper than 64 levels");
    ConsentWorld c;
    c.twin->answerText(kGeoUrl, body);
    c.until(3);
    EXPECT_TRUE(c.settings().all().empty());
    EXPECT_FALSE(c.popupUp());
  }
}

TEST(Consent, TheAnswerIsDecodedByFieldName) {
  // Keys in any order, extra keys, numbers where texts are expected, a null, nested values.
  ConsentWorld c;
  c.twin->answerText(kGeoUrl,
                     "{\"extra\":{\"a\":[1,2]},\"city\":\"Lisbon\",\"lat\":38.7167,\"lon\":-9.1333,"
                     "\"countryCode\":\"PT\",\"zip\":1000,\"country\":\"Portugal\",\"region\":null,"
                     "\"status\":\"success\",\"mobile\":false}");
  c.until(2);
  EXPECT_EQ(c.settings().getText("CountryCode", ""), "PT");
  EXPECT_EQ(c.settings().getText("Country", ""), "Portugal");
  EXPECT_EQ(c.settings().getText("City", ""), "Lisbon");
  EXPECT_TRUE(c.popupUp());
  // Numbers and booleans become text, while a null, a nested object and a missing field all leave
  // the text empty. None of them makes the decoding fail.
  std::optional<Country> r = decodeCountry(
      "{\"lat\":38.7167,\"lon\":-9.1333,\"zip\":1000,\"region\":null,\"org\":{\"x\":1},\"isp\":true}");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lat, "38.7167");
  EXPECT_EQ(r->lon, "-9.1333");
  EXPECT_EQ(r->zip, "1000");
  EXPECT_EQ(r->region, "");
  EXPECT_EQ(r->org, "");
  EXPECT_EQ(r->isp, "true");
  EXPECT_EQ(r->status, "");

  // A number keeps the text it was sent as, however it is spelt; a key given twice counts once,
  // with its later value.
  struct Case {
    const char* json;  // the value of "city"
    const char* text;
  } numbers[] = {
      {"13.40", "13.40"}, {"1E5", "1E5"},   {"-0.0", "-0.0"}, {"52.520008", "52.520008"},
      {"1000", "1000"},   {"-12", "-12"},   {"123456789012345678901234567890", "123456789012345678901234567890"},
      {"false", "false"},
  };
  for (const Case& k : numbers) {
    // The value is put into the JSON without quotes, so it arrives as a number or a boolean.
    // Passing it through a double would turn 13.40 into 13.4 and lose digits of the 30-digit
    // number.
    std::optional<Country> n = decodeCountry(std::string("{\"city\":") + k.json + "}");
    ASSERT_TRUE(n) << k.json;
    EXPECT_EQ(n->city, k.text) << k.json;
  }
  std::optional<Country> twice =
      decodeCountry("{\"status\":\"fail\",\"countryCode\":\"DE\",\"status\":\"success\",\"countryCode\":[\"US\"]}");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->status, "success");
  // The later value wins even when it is no text: the array replaces "DE" and leaves the field
  // empty, so the earlier code does not come back.
  EXPECT_EQ(twice->countryCode, "");
}

TEST(Consent, ThePrivacyButtonOpensThePolicyAndThePopupStays) {
  ConsentWorld c;
  c.twin->answerText(kGeoUrl, answer("success", "IT", "Italy", "Rome"));
  c.until(2);
  ASSERT_TRUE(c.popupUp());
  c.tap("PrivacyPolicyButton");
  c.frames(10);
  // The cast to a reference throws if the world has another kind of browser, which ends the test
  // as a failure.
  auto& browser = dynamic_cast<engine::RecordingBrowser&>(c.w->browser());
  // Comparing the whole list also proves that one press opens the page once.
  EXPECT_EQ(browser.take(), std::vector<std::string>{consenttest::kPolicyUrl});
  EXPECT_TRUE(c.popupUp());
  EXPECT_EQ(c.w->time().timeScale(), 0.0f);
  EXPECT_FALSE(c.settings().has("npa"));
}

TEST(Consent, OneLookupPerLaunchAndThePopupComesUpOverAnyScene) {
  ConsentWorld c;
  // Holding the answer keeps the lookup open while the scenes change. Five frames are enough for
  // the request, which goes out in frame 2.
  c.twin->hold(kGeoUrl);
  c.frames(5);
  c.w->loadScene("Other");
  c.frames(2);
  c.w->loadScene("Splash");  // a second splash makes no second consent object
  c.frames(2);
  c.w->loadScene("Other");
  c.frames(2);
  EXPECT_EQ(c.w->sceneName(), "Other");
  c.twin->answerText(kGeoUrl, answer("success", "NL", "Netherlands", "Amsterdam"));
  c.twin->release(kGeoUrl);
  // Real time is counted from the release on, and 1.5 s covers the one-second wait. The pop-up
  // must then come up over Other, although the lookup began in Splash.
  c.until(c.w->time().unscaledNow() + 1.5);
  EXPECT_TRUE(c.popupUp());
  EXPECT_EQ(c.twin->requested().size(), 1u);
  int objects = 0;
  // Each object that carries the component adds 1, so a second one made by the second splash would
  // show up here.
  for (engine::Object* o : c.w->objects()) objects += o->get<GDPR>() != nullptr;
  EXPECT_EQ(objects, 1);
  c.tap("ConsentAcceptButton");
  EXPECT_EQ(c.settings().getInt("npa", -1), 0);
}

TEST(Consent, WithNoAddressesTheServiceIsOffAndSaysSoOnce) {
  ConsentWorld c(false);
  c.until(3);
  EXPECT_TRUE(c.twin->requested().empty());
  EXPECT_TRUE(c.settings().all().empty());
  std::vector<std::string> lines = logLines(c);
  // Exactly one such line is allowed in 3 s, or about 180 frames, so a message repeated in every
  // frame would fail.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("geolocation.url is not set") != std::string::npos; }),
            1);
}

TEST(Consent, ThePopupCoversTheTestAdsAndTakesThePressesMeantForThem) {
  // The banner is loaded before the pop-up comes up, as the ad controller does at launch, so the
  // ads' layer is made after the pop-up's canvas.
  ConsentWorld c;
  c.twin->answerText(kGeoUrl, answer("success", "DE"));
  c.frames(1);  // the splash is built
  std::shared_ptr<engine::BannerView> banner =
      c.w->ads().createBanner("unit", engine::AdSize::banner(), engine::AdPosition::Top);
  banner->loadAd({{"game"}, {{"npa", "0"}}});
  c.until(2);
  ASSERT_TRUE(c.popupUp());
  engine::Object* shown = c.w->find("AdBanner");
  ASSERT_TRUE(shown);
  // Asks which button a press at the banner's position would reach. It must be the pop-up's dim
  // layer, or the press would go through to the ad.
  engine::Button* hit = c.w->ui().buttonAt(*c.w, shown->position().xy());
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object().name(), "GDPR_Dim");

  // And in the picture: the pop-up's canvas is drawn after the ads' layer.
  const engine::Canvas* popup = c.w->find("GDPR_Popup")->get<engine::Canvas>();
  const engine::Canvas* ads = c.w->find("AdLayer")->get<engine::Canvas>();
  // The order must hold by number, because the ads' layer is made later and would not lie below
  // the pop-up by age alone.
  EXPECT_GT(popup->sortingOrder, ads->sortingOrder);
  banner->destroy();
}
