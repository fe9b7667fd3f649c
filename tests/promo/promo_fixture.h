// A world with the cross-promotion content, a scripted web, a recording browser, the real
// picture codec and a temporary data folder; launches share stored settings and the folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/world.h"
#include "platform/sdl_pictures.h"
#include "promo/promo_manager.h"
#include "promo/promo_records.h"
#include "scenes/content.h"

namespace fs = std::filesystem;

/// Settings that outlive a world, so a second launch sees what the first stored.
class SharedSettings : public engine::Settings {
 public:
  // The fixture and the wrapper of the current launch share one store, so destroying a world drops
  // the wrapper and keeps the values.
  explicit SharedSettings(std::shared_ptr<engine::MemorySettings> m) : m_(std::move(m)) {}
  int getInt(std::string_view k, int d) override { return m_->getInt(k, d); }
  std::string getText(std::string_view k, std::string_view d) override { return m_->getText(k, d); }
  void setInt(std::string_view k, int v) override { m_->setInt(k, v); }
  void setText(std::string_view k, std::string_view v) override { m_->setText(k, v); }
  void remove(std::string_view k) override { m_->remove(k); }
  bool has(std::string_view k) override { return m_->has(k); }
  std::map<std::string, Value> all() override { return m_->all(); }

 protected:
  // Both batch hooks do nothing, because each setter above has already written through to the
  // shared store by the time it returns.
  void beginBatch() override {}
  void endBatch() override {}

 private:
  std::shared_ptr<engine::MemorySettings> m_;
};

inline const std::string kOther = "https://promo.test/other.json";
inline const std::string kUs = "https://promo.test/us.json";
inline const std::string kTr = "https://promo.test/tr.json";

// Four bytes a pixel, every one of them 200, alpha included: the default 8 by 6 picture is 192
// bytes. The cast widens the product before it is multiplied, so a large size does not overflow an
// int.
inline engine::PictureRef solidPicture(int w, int h) {
  auto p = std::make_shared<engine::Picture>();
  p->width = w;
  p->height = h;
  p->rgba.assign(static_cast<std::size_t>(w) * h * 4, 200);
  return p;
}

class PromoTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Process id and test name together keep test processes that run side by side out of each
    // other's folder.
    dir_ = fs::temp_directory_path() /
           ("quiver-promo-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier process that had the same id would look like the data of a
    // previous launch.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The world goes first, since its files are set to the folder that is deleted next.
    world_.reset();
    fs::remove_all(dir_);
  }

  /// A new launch: a fresh world over the same stored settings and data folder. `web` gets the
  /// answers of this launch before the world starts.
  engine::World& launch(bool enabled = true) {
    // The old world must be gone before the new one is built, so that two worlds do not hold the
    // folder and the settings at once. References from an earlier launch, web() included, end
    // here.
    world_.reset();
    auto web = std::make_unique<engine::ScriptedWeb>();
    // Taken before ownership moves into the services below; the pointer stays good as long as this
    // world does.
    web_ = web.get();
    engine::Services s;
    s.settings = std::make_unique<SharedSettings>(settings_);
    s.web = std::move(web);
    s.pictures = platform::makeSdlPictureCodec();
    world_ = std::make_unique<engine::World>(std::move(s));
    engine::World& w = *world_;
    w.log().setEcho(false);
    w.files().setPath(dir_);
    content::registerPromoContent(w);
    CrossPromoSettings* cs = CrossPromoSettings::Load(w);
    // Written before any frame runs and before startTrigger adds the manager, so the manager meets
    // the finished configuration.
    cs->androidStoreSettings.enabled = enabled;
    cs->androidStoreSettings.OTHERexternalFileLink = kOther;
    cs->androidStoreSettings.USAexternalFileLink = kUs;
    cs->androidStoreSettings.TRexternalFileLink = kTr;
    // From here on logged() and loggedPrefix() speak of this launch alone.
    log_.clear();
    return w;
  }
  engine::ScriptedWeb& web() { return *web_; }
  engine::World& world() { return *world_; }

  /// Serves a promo file and its pictures at the OTHER address.
  void serve(const std::string& file, const std::string& url = kOther) { web().answerText(url, file); }
  // The answer carries a picture that is already decoded, so no image bytes pass through the
  // scripted web.
  void servePicture(const std::string& url, engine::PictureRef p = solidPicture(8, 6)) {
    engine::WebResponse r;
    r.result = engine::WebOutcome::Success;
    r.status = 200;
    r.picture = std::move(p);
    web().answer(url, r);
  }
  // The campaign number is sent as JSON text, not as a number: file(3) holds "adsCounts":"3".
  static std::string file(int campaign, const std::string& picture = "https://promo.test/img/a.png") {
    return R"({"gameName":"Tower","storeLink":"https://store.test/tower","VideoUrls":"https://promo.test/v.mkv",)"
           R"("adsCounts":")" + std::to_string(campaign) + R"(","imageUrls":[")" + picture + R"("]})";
  }

  /// Starts the trigger as the main menu does and runs frames.
  void startTrigger() { world().create("MainMenu").add<PromoManager>(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      world().frame(1.0 / 60);
      // The lines are gathered after each frame and kept, so a test can ask for a line that was
      // logged many frames earlier.
      for (auto& l : world().log().take()) log_.push_back(l);
    }
  }
  bool logged(const std::string& line) const { return std::find(log_.begin(), log_.end(), line) != log_.end(); }
  bool loggedPrefix(const std::string& p) const {
    // rfind with position 0 can match at the start alone, which makes it a test for a prefix.
    return std::any_of(log_.begin(), log_.end(), [&](const std::string& l) { return l.rfind(p, 0) == 0; });
  }
  bool popupUp() { return world().find("CrossPromoPopup") != nullptr; }
  void tap(const char* name) {
    engine::Object* o = world().find(name);
    // A failed ASSERT leaves this helper, not the test that called it; it still keeps the null
    // object from being used below.
    ASSERT_NE(o, nullptr) << name;
    // Calls the handler directly, without a press, a position or a check of what lies on top.
    o->get<engine::Button>()->onClick();
  }
  engine::Settings& stored() { return world().settings(); }
  fs::path picturePath() const { return dir_ / "PromoImage.jpg"; }

  // GoogleTest builds a new fixture object for each test, so these values last across launches but
  // not across tests.
  std::shared_ptr<engine::MemorySettings> settings_ = std::make_shared<engine::MemorySettings>();
  std::vector<std::string> log_;

 private:
  fs::path dir_;
  std::unique_ptr<engine::World> world_;
  // Owned by the world. It is null until the first launch(), which therefore has to come before
  // web(), serve() and servePicture().
  engine::ScriptedWeb* web_ = nullptr;
};
