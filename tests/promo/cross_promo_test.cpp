// Cross-promotion end to end over a scripted web: stored values, the picture file, the pop-up
// once per campaign, the regional addresses and every failure's text.
#include <fstream>

#include <nlohmann/json.hpp>

#include "promo/cross_promo.h"
#include "promo/promo_popup.h"
#include "promo/save_values.h"
#include "promo_fixture.h"

namespace {

// Reads up to n leading bytes. The string is sized first and then cut to what gcount() reports, so
// a shorter file gives a shorter string and a file that cannot be opened gives an empty one.
// Binary mode keeps "\r\n" unchanged on every platform, which the signature check below depends
// on.
std::string head(const fs::path& p, std::size_t n) {
  std::ifstream in(p, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<std::size_t>(in.gcount()));
  return s;
}

}  // namespace

// Follows campaign 1 from download to close, then relaunches with the same settings_, so what one
// launch stored decides whether the next one shows the pop-up.
TEST_F(PromoTest, ShowsEachCampaignOncePerDevice) {
  launch();
  serve(file(1));
  servePicture("https://promo.test/img/a.png");
  startTrigger();
  frames(8);
  EXPECT_EQ(stored().getText("GameName", "?"), "Tower");
  EXPECT_EQ(stored().getText("GameUrl", "?"), "https://store.test/tower");
  EXPECT_EQ(stored().getText("videourlId", "?"), "https://promo.test/v.mkv");
  EXPECT_EQ(stored().getText("AdsCount", "?"), "1");
  EXPECT_EQ(stored().getText("PictureID", "?"), "a.png");
  // These are the eight bytes of the PNG signature. The \x89 escape ends by itself because P is
  // not a hex digit; a letter from A to F in that place would be swallowed into it.
  EXPECT_EQ(head(picturePath(), 8), "\x89PNG\r\n\x1a\n");  // PNG bytes, whatever the name says
  EXPECT_TRUE(logged("Load Success"));
  EXPECT_TRUE(logged("1"));
  ASSERT_TRUE(popupUp());
  EXPECT_EQ(stored().getInt("GameExtries", 0), 1);
  EXPECT_EQ(world().time().timeScale(), 0);
  EXPECT_TRUE(logged("Video Url: https://promo.test/v.mkv"));

  tap("PromoCloseButton");
  EXPECT_EQ(world().time().timeScale(), 1);
  frames(2);
  // Checks that the key is absent, not that it is 0: two frames after the tap the campaign must
  // not yet count as shown.
  EXPECT_FALSE(stored().has("AdsCountValue"));  // reported after the close animation's length
  // The factor 60 turns seconds into frames. The cast drops any fraction, and the extra 0.15 s
  // adds 9 frames so that the close animation has surely ended.
  frames(int(60 * (PopupAnimation::kSeconds + 0.15)));
  EXPECT_EQ(stored().getInt("AdsCountValue", -1), 1);
  EXPECT_TRUE(logged("Popup closed"));
  EXPECT_FALSE(popupUp());
  // Closing with the button must not open the store; that belongs to a tap on the picture.
  EXPECT_TRUE(dynamic_cast<engine::RecordingBrowser&>(world().browser()).opened().empty());

  // AdsCountValue is 1 on entry. Campaign 1 meets 1 and stays hidden; campaign 2 meets 1, shows,
  // and its close stores 2; the second campaign 2 then meets 2 and stays hidden.
  for (int campaign : {1, 2, 2}) {  // the next launches: same campaign, a new one, it again
    launch();
    serve(file(campaign));
    servePicture("https://promo.test/img/a.png");
    startTrigger();
    frames(8);
    // Worked out before the tap below, because closing the pop-up changes the stored value this
    // reads.
    bool expected = campaign == 2 && stored().getInt("AdsCountValue", 0) < 2;
    EXPECT_EQ(popupUp(), expected) << campaign;
    if (popupUp()) {
      tap("PromoCloseButton");
      frames(40);
    }
  }
  EXPECT_EQ(stored().getInt("AdsCountValue", -1), 2);
}

// A tap on the picture opens the store link and also closes the pop-up, so it must leave the same
// campaign report as the close button, here 3, besides the click mark. The logged name is the last
// part of the picture's address.
TEST_F(PromoTest, TappingThePictureOpensTheStoreAndReportsTheClick) {
  launch();
  serve(file(3, "https://promo.test/img/banner-7.png"));
  servePicture("https://promo.test/img/banner-7.png");
  startTrigger();
  frames(8);
  ASSERT_TRUE(popupUp());
  tap("PromoImageButton");
  frames(40);
  auto& browser = dynamic_cast<engine::RecordingBrowser&>(world().browser());
  EXPECT_EQ(browser.opened(), std::vector<std::string>{"https://store.test/tower"});
  EXPECT_EQ(stored().getInt("PromoClicked", 0), 1);
  EXPECT_TRUE(logged("Image name banner-7.png was clicked"));
  EXPECT_EQ(stored().getInt("AdsCountValue", 0), 3);
  EXPECT_FALSE(popupUp());
}

// The country code is matched exactly: "TR" and "US" have their own address, while lower-case
// "tr", any other code tried here and a missing value all lead to kOther.
TEST_F(PromoTest, TheStoredCountryChoosesTheAddress) {
  struct Case {
    const char* country;  // nullptr: never detected
    const std::string* url;
  } cases[] = {{"TR", &kTr}, {"US", &kUs}, {"tr", &kOther}, {"DE", &kOther}, {nullptr, &kOther}};
  for (const Case& c : cases) {
    settings_ = std::make_shared<engine::MemorySettings>();
    // A null country leaves the key out altogether, which is a different state from storing an
    // empty text.
    if (c.country) settings_->setText("CountryCode", c.country);
    launch();
    startTrigger();
    frames(3);
    // Stops the test here if nothing was requested, since front() on an empty list is undefined.
    ASSERT_FALSE(web().requested().empty());
    // The message swaps a null country for "none", as a null char pointer must not be streamed.
    EXPECT_EQ(web().requested().front(), *c.url) << (c.country ? c.country : "none");
  }
}

TEST_F(PromoTest, EveryFailureReportsItsTextAndShowsNothing) {
  const std::string pic = "https://promo.test/img/a.png";
  struct Case {
    const char* what;
    std::function<void(PromoTest&)> setUp;
    // Must not be empty, because the check below looks at its last character. A trailing space
    // selects a prefix match, for texts whose ending depends on the failure.
    std::string error;  // the logged line, or its beginning when it ends in a space
    bool enabled = true;
  } cases[] = {
      {"disabled", [](PromoTest&) {}, "External file url is null or empty", false},
      {"file unreachable",
       [](PromoTest& t) { t.web().fail(kOther, engine::WebOutcome::ConnectionError); },
       "Could not download cross promo file "},
      {"file over its size cap",
       [](PromoTest& t) { t.web().fail(kOther, engine::WebOutcome::DataProcessingError); },
       "Could not download cross promo file "},
      {"not JSON, so the picture step runs with no address",
       [](PromoTest& t) { t.serve("<html>hello</html>"); }, "Could not download cross promo image "},
      {"an error page", [](PromoTest& t) { t.web().answerText(kOther, "Not Found", 404); },
       "Could not download cross promo file HTTP status 404"},
      {"no pictures", [](PromoTest& t) {
         t.serve(R"({"gameName":"Tower","storeLink":"https://s.test","adsCounts":"1","imageUrls":[]})");
       }, "Could not download cross promo image "},
      {"picture unreachable",
       [&](PromoTest& t) {
         // The promo file has to succeed here, or the loading would stop before it asks for the
         // picture.
         t.serve(file(1));
         t.web().fail(pic, engine::WebOutcome::ConnectionError);
       },
       "Could not download cross promo image "},
      {"picture does not decode or is too large",
       [&](PromoTest& t) {
         t.serve(file(1));
         // Differs from the case above in the outcome alone: a connection error reports a failed
         // download, while data that cannot be processed reports a null texture.
         t.web().fail(pic, engine::WebOutcome::DataProcessingError);
       },
       "Texture is null"},
  };
  for (const Case& c : cases) {
    settings_ = std::make_shared<engine::MemorySettings>();
    launch(c.enabled);
    // Answers are scripted after launch() and before startTrigger(), so they are in place when the
    // first request goes out.
    c.setUp(*this);
    startTrigger();
    frames(8);
    if (c.error.back() == ' ') EXPECT_TRUE(loggedPrefix(c.error)) << c.what;
    else EXPECT_TRUE(logged(c.error)) << c.what;
    EXPECT_FALSE(logged("Load Success")) << c.what;
    EXPECT_FALSE(popupUp()) << c.what;
    EXPECT_FALSE(world().find("FileLoader")) << c.what << ": the loader goes when it is done";
  }
}

TEST_F(PromoTest, RefusedAnswersStoreNothingAndSayWhy) {
  const std::string pic = "https://promo.test/img/a.png";
  // The brackets are balanced, so the text is well-formed JSON and its depth of 500,000 arrays is
  // the sole reason to refuse it.
  const std::string deep = R"({"gameName":"Deep","imageUrls":)" + std::string(500000, '[') +
                           std::string(500000, ']') + "}";
  struct Case {
    const char* what;
    std::function<void(PromoTest&)> setUp;
    std::vector<std::string> lines;  // logged, in this order
  } cases[] = {
      {"a promo file with an error status",
       [&](PromoTest& t) {
         // The body is a valid campaign and its picture is served too, so a refusal can come from
         // the status 500 alone.
         t.web().answerText(kOther, file(3), 500);
         t.servePicture(pic);
       },
       {"promo file failed (" + kOther + "): HTTP status 500", "Could not download cross promo file HTTP status 500"}},
      {"a promo file nested too deep",
       [&](PromoTest& t) { t.serve(deep); },
       {"promo file failed (" + kOther + "): it is nested deeper than 64 levels"}},
      {"a picture with an error status",
       [&](PromoTest& t) {
         t.serve(file(3));
         engine::WebResponse r;
         r.result = engine::WebOutcome::ProtocolError;
         r.status = 404;
         r.error = "HTTP status 404";
         r.picture = solidPicture(8, 6);  // even a body that is a picture is not taken
         t.web().answer(pic, r);
       },
       {"promo picture failed (" + pic + "): HTTP status 404", "Texture is null"}},
  };
  for (const Case& c : cases) {
    settings_ = std::make_shared<engine::MemorySettings>();
    // The picture is a file on disk, which replacing settings_ does not clear. Without this, a
    // picture left from earlier would fail the check that none was written. Removing a missing
    // file is no error.
    fs::remove(picturePath());
    launch();
    c.setUp(*this);
    startTrigger();
    frames(8);
    // Each search starts where the previous line was found, so the lines must appear in order,
    // though others may lie between them. Once one is missing, the iterator stays at the end and
    // the lines after it fail as well.
    auto at = log_.begin();
    for (const std::string& l : c.lines) {
      at = std::find(at, log_.end(), l);
      EXPECT_NE(at, log_.end()) << c.what << ": " << l;
    }
    // Each failure is told once.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), c.lines.front()), 1) << c.what;
    EXPECT_FALSE(fs::exists(picturePath())) << c.what;
    EXPECT_FALSE(popupUp()) << c.what;
    // The wording of `what` steers this check. In the picture case the promo file itself was
    // accepted, so its name may be stored; a new case about a refused promo file needs "promo
    // file" in its text to be covered.
    if (std::string(c.what).find("promo file") != std::string::npos) {
      EXPECT_FALSE(stored().has("GameName")) << c.what;
    }
  }
}

// The picture file outlives a launch, so a failed download must not fall back to the one saved
// before.
TEST_F(PromoTest, AnOlderPictureDoesNotShowWhenTheNewOneFails) {
  launch();
  serve(file(1));
  servePicture("https://promo.test/img/a.png");
  startTrigger();
  frames(8);
  ASSERT_TRUE(fs::exists(picturePath()));
  // Without this the campaign would count as shown, and the missing pop-up would prove nothing
  // about the picture.
  settings_->setInt("AdsCountValue", 0);  // as if never shown
  launch();
  serve(file(1));
  web().fail("https://promo.test/img/a.png", engine::WebOutcome::ConnectionError);
  startTrigger();
  frames(8);
  EXPECT_FALSE(popupUp());
}

// The campaign number may be a JSON number or a text, unknown keys are skipped, and a missing game
// name is accepted. An address ending in a slash has no last part, so its picture ID is empty, yet
// the picture still loads and shows.
TEST_F(PromoTest, TheFileIsDecodedTolerantly) {
  struct Case {
    std::string json;
    std::string adsCount, pictureId;
  } cases[] = {
      {R"({"adsCounts":4,"imageUrls":["https://promo.test/img/"],"storeLink":"https://s.test","new":{"x":1}})", "4", ""},
      {R"({"adsCounts":"5","imageUrls":["https://promo.test/img/b.png"],"storeLink":"https://s.test"})", "5", "b.png"},
  };
  for (const Case& c : cases) {
    settings_ = std::make_shared<engine::MemorySettings>();
    launch();
    serve(c.json);
    // Both addresses are answered in both cases, so the loop need not know which one the file
    // names.
    for (const char* p : {"https://promo.test/img/", "https://promo.test/img/b.png"}) servePicture(p);
    startTrigger();
    frames(8);
    EXPECT_EQ(stored().getText("AdsCount", "?"), c.adsCount) << c.json;
    EXPECT_EQ(stored().getText("PictureID", "?"), c.pictureId) << c.json;
    EXPECT_TRUE(popupUp()) << c.json;
  }
  // A campaign number that is not a number is 0: no pop-up.
  settings_ = std::make_shared<engine::MemorySettings>();
  launch();
  serve(R"({"adsCounts":"soon","imageUrls":["https://promo.test/img/b.png"],"storeLink":"https://s.test"})");
  servePicture("https://promo.test/img/b.png");
  startTrigger();
  frames(8);
  EXPECT_TRUE(logged("0"));
  // With fresh settings nothing is stored as shown, and campaign 0 does not count as new against
  // that.
  EXPECT_FALSE(popupUp());
}

// The second startTrigger() comes without a launch(), so the process state is kept. The missing
// pop-up alone would not prove the point, as campaign 1 is already stored as shown; the request
// count does.
TEST_F(PromoTest, OneLoadingPerProcess) {
  launch();
  serve(file(1));
  servePicture("https://promo.test/img/a.png");
  startTrigger();
  frames(8);
  tap("PromoCloseButton");
  frames(40);
  startTrigger();  // the menu again, after a reload of "Play"
  frames(8);
  EXPECT_EQ(web().requested().size(), 2u);  // the file and its picture, once
  EXPECT_FALSE(popupUp());
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "Load Success"), 1);
}

TEST_F(PromoTest, MissingSettingsRecordLeavesTheServiceToTryAgain) {
  launch();
  // Taken away after launch() and before the trigger, so the service starts up without its record.
  world().resources().remove(CrossPromoSettings::kResourceName);
  startTrigger();
  frames(3);
  EXPECT_TRUE(web().requested().empty());
  EXPECT_TRUE(loggedPrefix("Cross promo settings are missing"));
  // Staying uninitialized is what lets a later start try again.
  EXPECT_FALSE(CrossPromo::Instance(world()).initialized);
}

TEST_F(PromoTest, ThePopupComesToTheFrontAtTheWideReference) {
  // The pop-up's order is the highest of every canvas in the scene, its own included, plus one.
  const int own = 100;  // the template's order
  // One order lies below the template's 100 and one above: 57 gives 100 + 1 = 101, and 157 gives
  // 157 + 1 = 158.
  for (int other : {57, 157}) {
    settings_ = std::make_shared<engine::MemorySettings>();
    launch();
    world().create("SomeCanvas").add<engine::Canvas>().sortingOrder = other;
    serve(file(1));
    servePicture("https://promo.test/img/a.png");
    startTrigger();
    frames(8);
    ASSERT_TRUE(popupUp());
    auto* c = world().find("CrossPromoPopup")->get<engine::Canvas>();
    EXPECT_EQ(c->sortingOrder, std::max(own, other) + 1) << other;
    EXPECT_EQ(c->referenceWidth, 2340);
    EXPECT_EQ(c->referenceHeight, 1080);
  }
}

TEST(DataFolder, WritesReplaceWholeFilesAndRefuseOtherPlaces) {
  // The process id in the name keeps test runs at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("quiver-files-" + std::to_string(getpid()));
  fs::create_directories(dir);
  engine::DataFolder f;
  f.setPath(dir);
  // The second content is shorter on purpose: if a write went over the old file without replacing
  // it, the read would return leftover bytes of the first 1000.
  std::vector<std::uint8_t> a(1000, 1), b(10, 2);
  EXPECT_TRUE(f.write("x.bin", a));
  EXPECT_TRUE(f.write("x.bin", b));
  EXPECT_EQ(*f.read("x.bin", 100), b);
  EXPECT_FALSE(f.read("x.bin", 5));  // over the cap
  for (const char* bad : {"../x", "a/b", "..", ".", ""}) EXPECT_FALSE(f.write(bad, b)) << bad;
  int entries = 0;
  // x.bin counts 1 and any other entry 100, so the sum is 1 just when x.bin is alone; one leftover
  // file would make it 101.
  for (const auto& e : fs::directory_iterator(dir)) entries += e.path().filename() == "x.bin" ? 1 : 100;
  EXPECT_EQ(entries, 1);  // no temporary file is left behind
  fs::remove_all(dir);
}

TEST_F(PromoTest, TheConditionalPathKeepsItsLimits) {
  // AutoShowPopupWhenReady shows only while the display count is under nrOfTimesToShow, once per
  // process, and never after the picture was tapped; a new game name starts the count afresh.
  struct Case {
    const char* what;
    int entries;
    int clicked;
    const char* storedName;
    bool shows;
  } cases[] = {{"first time", 0, 0, nullptr, true},
               {"under the limit", 4, 0, "Tower", true},
               {"at the limit", 5, 0, "Tower", false},
               {"tapped before", 0, 1, "Tower", false},
               {"a new game resets both", 5, 1, "Older", true}};
  // file(1) names the game "Tower", so a stored "Tower" is the same game and "Older" a different
  // one. The limit is 5: four earlier displays still allow one more, five do not.
  for (const Case& c : cases) {
    settings_ = std::make_shared<engine::MemorySettings>();
    settings_->setInt("GameExtries", c.entries);
    settings_->setInt("PromoClicked", c.clicked);
    if (c.storedName) settings_->setText("GameName", c.storedName);
    launch();
    serve(file(1));
    servePicture("https://promo.test/img/a.png");
    bool closed = false;
    // Called directly instead of through the trigger, whose path goes by campaign number. The
    // callback holds a reference to `closed`, so it must run within this pass of the loop.
    CrossPromo::Instance(world()).AutoShowPopupWhenReady([&](bool, std::string) { closed = true; });
    frames(8);
    EXPECT_EQ(popupUp(), c.shows) << c.what;
    if (!popupUp()) continue;
    // A display adds one to the count: 4 becomes 5 for "Tower", while "Older" drops its 5 to 0
    // first and ends at 1.
    EXPECT_EQ(stored().getInt("GameExtries", 0), (c.storedName && std::string(c.storedName) == "Older" ? 0 : c.entries) + 1)
        << c.what;
    tap("PromoCloseButton");
    frames(40);
    EXPECT_TRUE(closed) << c.what;
    CrossPromo::Instance(world()).ShowCrossPromoPopup(nullptr);  // once per process
    frames(2);
    EXPECT_FALSE(popupUp()) << c.what;
  }
}

TEST_F(PromoTest, APopupGoneWithItsSceneGivesGameTimeBack) {
  launch();
  serve(file(1));
  servePicture("https://promo.test/img/a.png");
  startTrigger();
  frames(8);
  ASSERT_TRUE(popupUp());
  // Confirms that time was stopped; otherwise the scale of 1 at the end would show nothing.
  ASSERT_EQ(world().time().timeScale(), 0);
  // Removes the object without a tap, so the close button's path cannot be what restores the time
  // scale.
  world().find("CrossPromoPopup")->remove();
  frames(1);
  EXPECT_EQ(world().time().timeScale(), 1);
}

// The links are, in turn, a local file, a script, an address without a scheme, one with a space
// and a line break, and one with U+202E, which reverses the display of what follows so that
// "kpa.exe" reads as "exe.apk".
TEST_F(PromoTest, OnlyWebAddressesFromTheFileReachTheBrowser) {
  for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "store.test/tower", "https://store.test/a b\n",
                           "https://store.test/\u202Ekpa.exe"}) {
    settings_ = std::make_shared<engine::MemorySettings>();
    launch();
    // Built as a JSON value, not pasted into a text, so that dump() escapes the line break in the
    // link and the file stays valid.
    nlohmann::json f = {{"gameName", "Tower"}, {"storeLink", link}, {"adsCounts", "1"},
                        {"imageUrls", {"https://promo.test/img/a.png"}}};
    serve(f.dump());
    servePicture("https://promo.test/img/a.png");
    startTrigger();
    frames(8);
    ASSERT_TRUE(popupUp()) << link;
    tap("PromoImageButton");
    frames(40);
    EXPECT_TRUE(dynamic_cast<engine::RecordingBrowser&>(world().browser()).opened().empty()) << link;
    EXPECT_FALSE(popupUp()) << link;  // the pop-up still closes and reports
    EXPECT_EQ(stored().getInt("AdsCountValue", 0), 1) << link;
  }
}

TEST_F(PromoTest, AStoredPictureThatDoesNotDecodeIsToldOnce) {
  launch();
  EXPECT_EQ(SaveValues::LoadSprite(world()), nullptr);  // none yet: nothing to tell
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadSprite reads it.
  std::ofstream(picturePath(), std::ios::binary) << "not a picture";
  EXPECT_EQ(SaveValues::LoadSprite(world()), nullptr);
  // Compares the whole log, so it also proves that the first call, with no file present, logged
  // nothing.
  EXPECT_EQ(world().log().take(), std::vector<std::string>{"promo picture failed (PromoImage.jpg): it does not decode"});
}
