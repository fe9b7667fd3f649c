// Stored progress at the edges of what a store can hold (0, -1, the top of int, a text where an
// integer belongs), then played: through the shop and every power-up, and through a balloon
// level and a boss level by the autoplayer. Nothing may wrap or go negative; run in the
// sanitizer build, any overflow on the way is reported there.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <variant>

#include "game/manage.h"
#include "tools/autoplay.h"

namespace {

// The settings keys that take the edge value. Manage has a field of the same name for each, and
// expectSane checks both the fields and the store.
const char* const kCounts[] = {"NumberOfThreeArrows", "NumberOfShield", "NumberOfShootings", "NumberOfLife", "Coin"};

// The name also becomes the end of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct Stored {
  const char* name;
  std::variant<int, std::string> value;
};
// gtest finds this by its signature and prints the case's name in place of the raw bytes of the
// struct.
void PrintTo(const Stored& s, std::ostream* os) { *os << s.name; }

void store(engine::Settings& s, const char* key, const Stored& v) {
  if (const int* n = std::get_if<int>(&v.value))
    s.setInt(key, *n);
  else
    s.setText(key, std::get<std::string>(v.value));
}

std::unique_ptr<app::App> launchWith(const Stored& v, bool withLock) {
  app::AppSetup setup;
  setup.kind = app::AppSetup::Kind::Sim;
  setup.seed = 3;
  auto a = app::buildApp(setup);
  a->world().log().setEcho(false);
  // The values go in before the first frame is run, so the scenes start with them already stored.
  for (const char* key : kCounts) store(a->world().settings(), key, v);
  if (withLock) store(a->world().settings(), "Lock", v);
  return a;
}

void expectSane(engine::World& w) {
  const ::Manage* m = engine::findComponent<::Manage>(w, "Manage");
  ASSERT_NE(m, nullptr);
  for (int n : {m->NumberOfThreeArrows, m->NumberOfShield, m->NumberOfShootings, m->NumberOfLife, m->Coin, m->Score})
    EXPECT_GE(n, 0);
  EXPECT_GE(m->Level, 1);
  EXPECT_LE(m->Level, 40);
  for (const char* key : kCounts) {
    // An integer reads the same under both defaults. A value that falls back to the default reads
    // as 0 and then 1, so it is skipped and not judged as a number.
    if (w.settings().has(key) && w.settings().getInt(key, 0) == w.settings().getInt(key, 1)) {
      EXPECT_GE(w.settings().getInt(key, 0), 0) << key;
    }
  }
}

class StoredValues : public testing::TestWithParam<Stored> {};

void frames(engine::World& w, int n) {
  for (int i = 0; i < n; ++i) w.frame(1.0 / 60);
}

void tap(engine::World& w, const char* name) {
  engine::Object* o = w.find(name);
  // A button that is not showing is passed over without a failure, because which ones appear may
  // depend on the stored value.
  if (!o || !o->live()) return;
  engine::Vec2 at = o->position().xy();
  // Press and release go into separate frames, at a point read beforehand, so the tap stays in
  // place even if the button moves or goes away in between.
  w.input().pushPress(at);
  frames(w, 1);
  w.input().pushRelease(at);
  frames(w, 1);
}

TEST_P(StoredValues, TheShopAndThePowerUpsKeepEveryCountInRange) {
  auto a = launchWith(GetParam(), true);
  engine::World& w = a->world();
  // 240 frames of 1/60 s are 4 s, by which time the Play scene must be up.
  frames(w, 240);
  ASSERT_EQ(w.sceneName(), "Play");
  tap(w, "ShopButton");
  for (const char* b : {"BuyShieldButton", "BuyLifeButton", "BuyIntenseShootingButton", "BuyThreeShotButton"}) tap(w, b);
  tap(w, "ShopBackButton");
  tap(w, "PlayButton");
  frames(w, 60);
  for (const char* b : {"ShieldButton", "LifeButton", "IntenseShootingButton", "ThreeShotButton"}) tap(w, b);
  frames(w, 300);
  expectSane(w);
}

TEST_P(StoredValues, ABalloonLevelAndABossLevelPlayThrough) {
  for (int level : {5, 10}) {
    SCOPED_TRACE("level " + std::to_string(level));
    auto a = launchWith(GetParam(), false);
    app::AutoplaySettings s;
    s.firstLevel = s.lastLevel = level;
    // One try is enough, since winning is not required: a lost level also gives one result, and
    // the counts must be sane either way.
    s.maxTries = 1;
    app::AutoplaySummary out = app::autoplay(*a, s);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.levels.size(), 1u);
    expectSane(a->world());
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, StoredValues,
                         testing::Values(Stored{"Zero", 0}, Stored{"MinusOne", -1}, Stored{"Lowest", INT_MIN},
                                         Stored{"Highest", INT_MAX}, Stored{"Text", std::string("many")}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
