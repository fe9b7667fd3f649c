// The dump's content and the `set` command, on an App built in this process.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/config.h"
#include "app/options.h"
#include "game/manage.h"
#include "tools/dump.h"
#include "tools/sim.h"

using app::Json;

namespace {

// Builds an App inside the test process and checks its JSON dump, the `set` command and the config
// parser without starting the binary. Each dump or `set` test makes its own App through `simApp`
// and fills the World by hand before any frame has built a scene, so the dump lists just the
// objects the test created. Where the printed form matters, as with floats, the tests compare the
// JSON text, and elsewhere the values. Gauge gives the dump a component with fields of several
// kinds.
class Gauge : public engine::Component {
  QV_COMPONENT(Gauge)
 public:
  int Level = 2;
  float Life = 0.1f;
  bool hit = true;
  std::string label = "x";
  engine::Vec2 aim{1, 2};      // pairs are left out of per-object fields
  engine::ObjectRef target;    // and so are references
  // `aim` and `target` are registered like the others, so their absence from the dump is down to
  // their type and not to a missing entry here.
  QV_FIELDS(Level, Life, hit, label, aim, target)
};

// The caller owns the App and must keep it alive while it uses the World reference taken from it.
// With echo off, messages are still collected for the dump's log.
std::unique_ptr<app::App> simApp() {
  app::AppSetup s;
  s.kind = app::AppSetup::Kind::Sim;
  auto a = app::buildApp(s);
  a->world().log().setEcho(false);
  return a;
}

// The float 0.1f is 0.10000000149011612 as a double; the dump must print the fewest digits that
// read back as the same float, which for a third takes eight. Negative zero loses its sign, and
// NaN becomes null because JSON has no number for it.
TEST(Dump, FloatsPrintAsTheirShortestDecimal) {
  EXPECT_EQ(app::jsonFloat(0.1f).dump(), "0.1");
  EXPECT_EQ(app::jsonFloat(-2.5f).dump(), "-2.5");
  EXPECT_EQ(app::jsonFloat(1.0f / 3.0f).dump(), "0.33333334");
  EXPECT_EQ(app::jsonFloat(-0.0f).dump(), "0.0");
  EXPECT_EQ(app::jsonFloat(1e30f).dump(), "1e+30");
  EXPECT_TRUE(app::jsonFloat(std::numeric_limits<float>::quiet_NaN()).is_null());
  // In doubles 0.1 + 0.2 is 0.30000000000000004, so the clock is rounded and not printed in full.
  EXPECT_EQ(app::jsonClock(0.1 + 0.2).dump(), "0.3");
}

TEST(Dump, ObjectsCarryTransformComponentsAndFields) {
  auto a = simApp();
  engine::World& w = a->world();
  engine::Object& parent = w.create("Holder");
  parent.setLocalPosition({1, 2, 0});
  parent.setLocalScale({2, 3, 1});
  engine::Object& child = w.create("Thing", &parent);
  child.setLocalPosition({0.5f, 0, 0.25f});
  child.setTag("Enemy");
  Gauge& g = child.add<Gauge>();
  g.target = parent.ref();
  child.add<engine::Label>().text = "Score: 3";
  child.add<engine::Image>().color = {10, 20, 30, 40};
  child.add<engine::Animator>().setInteger("Enemy", 4);
  parent.setActive(false);

  Json j = app::dumpState(w, app::DumpSections{});
  // The checks below use fixed indexes, so the count is asserted first. Objects are listed in the
  // order they were created, the parent at 0 and the child at 1.
  ASSERT_EQ(j["objects"].size(), 2u);
  const Json& o = j["objects"][1];
  EXPECT_EQ(o["name"], "Thing");
  EXPECT_EQ(o["tag"], "Enemy");
  EXPECT_EQ(o["active"], false);  // its parent is hidden
  EXPECT_EQ(o["parent"], "Holder");
  EXPECT_EQ(j["objects"][0]["parent"], nullptr);
  // The dump gives world values: x is 1 + 2 * 0.5 = 2, y is 2 + 3 * 0 = 2 and z is 0 + 1 * 0.25.
  // The child has no scale of its own, so sx and sy are the parent's 2 and 3.
  EXPECT_EQ(o["x"].dump(), "2.0");
  EXPECT_EQ(o["y"].dump(), "2.0");
  EXPECT_EQ(o["z"].dump(), "0.25");
  EXPECT_EQ(o["sx"].dump(), "2.0");
  EXPECT_EQ(o["sy"].dump(), "3.0");
  EXPECT_EQ(o["components"], Json::parse(R"(["Gauge","Label","Image","Animator"])"));
  // Compared as text, so an extra field, another order or a long form of 0.1 fails.
  EXPECT_EQ(o["fields"]["Gauge"].dump(), R"({"Level":2,"Life":0.1,"hit":true,"label":"x"})");
  EXPECT_EQ(o["fields"]["Label"]["text"], "Score: 3");
  EXPECT_EQ(o["text"], "Score: 3");
  EXPECT_EQ(o["color"], Json::parse("[10,20,30,40]"));
  EXPECT_EQ(o["anim"]["Enemy"], 4);
  EXPECT_NE(o["id"], j["objects"][0]["id"]);
}

TEST(Dump, ManageShowsEveryFieldWithReferencesByName) {
  auto a = simApp();
  engine::World& w = a->world();
  w.addTemplate({"Bolt", nullptr});
  engine::Object& shield = w.create("Shield");
  engine::Object& label = w.create("LevelLabel");
  auto& lbl = label.add<engine::Label>();
  auto& m = w.create("Manage").add<::Manage>();
  m.Shield = shield.ref();
  m.ShowLevel = engine::Ref<engine::Label>(&lbl);
  // The second entry is left empty on purpose: it must print as null in its place and not be
  // dropped from the list.
  m.Arrow = {w.findTemplate("Bolt"), nullptr};
  m.force = {1.5f, 0.1f};
  m.Life = 0.1f;

  Json mj = app::dumpManage(w);
  EXPECT_EQ(mj["Shield"], "Shield");
  EXPECT_EQ(mj["shotpoint"], nullptr);
  // ShowLevel refers to a Label component, and the dump names the object that carries it.
  EXPECT_EQ(mj["ShowLevel"], "LevelLabel");
  EXPECT_EQ(mj["Arrow"], Json::parse(R"(["Bolt",null])"));
  EXPECT_EQ(mj["EnemyArrow"], nullptr);
  EXPECT_EQ(mj["force"].dump(), "[1.5,0.1]");
  EXPECT_EQ(mj["Life"].dump(), "0.1");
  // Adding a field to the manager or removing one means changing this number.
  EXPECT_EQ(mj.size(), 39u);  // every field of the manager

  // A reference to an object that has gone reads as null.
  shield.remove();
  w.frame(1.0 / 60);
  EXPECT_EQ(app::dumpManage(w)["Shield"], nullptr);
}

TEST(Dump, ExtraSectionsComeAfterTheBaseKeysAndCannotReplaceThem) {
  auto a = simApp();
  app::DumpSections sections;
  // `add` returns false for a name already taken. The refused duplicate would yield null, so
  // finding ["init"] at the end shows that the first function stayed in place.
  EXPECT_TRUE(sections.add("extra", [](engine::World&) { return Json::array({"init"}); }));
  EXPECT_FALSE(sections.add("extra", [](engine::World&) { return Json(); }));
  EXPECT_FALSE(sections.add("ads", [](engine::World&) { return Json(); }));  // the services' own
  EXPECT_FALSE(sections.add("settings", [](engine::World&) { return Json(); }));
  Json j = app::dumpState(a->world(), sections);
  EXPECT_EQ(j.back(), Json::array({"init"}));
  EXPECT_EQ(std::prev(j.end()).key(), "extra");
}

TEST(Dump, LogAndSoundsListWhatHappenedSinceThePreviousDump) {
  auto a = simApp();
  engine::World& w = a->world();
  w.log().info("first");
  w.audio().notePlayed("Arrow-Audio");
  Json one = app::dumpState(w, app::DumpSections{});
  EXPECT_EQ(one["log"], Json::array({"first"}));
  EXPECT_EQ(one["sounds"], Json::array({"Arrow-Audio"}));
  // Taking a dump empties both lists. With nothing in between, the second dump still has the keys,
  // with empty arrays.
  Json two = app::dumpState(w, app::DumpSections{});
  EXPECT_EQ(two["log"], Json::array());
  EXPECT_EQ(two["sounds"], Json::array());
}

TEST(SetCommand, WritesManageFieldsByType) {
  auto a = simApp();
  engine::World& w = a->world();
  auto& m = w.create("Manage").add<::Manage>();
  // `runLine` runs one line at once on this App and reports a bad one by throwing ScriptError, so
  // the manager's fields can be read directly after each call.
  app::ScriptRunner runner(*a, {}, stdout);
  runner.runLine("set Level 12");
  runner.runLine("set Life 37.5");
  runner.runLine("set EnemyForceX 3");  // a whole number is a fine real
  runner.runLine("set Win true");
  runner.runLine("set force 1.25,-2");
  EXPECT_EQ(m.Level, 12);
  EXPECT_EQ(m.Life, 37.5f);
  EXPECT_EQ(m.EnemyForceX, 3.0f);
  EXPECT_TRUE(m.Win);
  // 1.25 and -2 have exact float values, so plain equality is sound here.
  EXPECT_EQ(m.force, (engine::Vec2{1.25f, -2}));

  // 9999999999 is above the int maximum of 2147483647. A switch takes only the words true and
  // false, so 1 is refused, and references to objects or templates cannot be written by `set` at
  // all.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"set Levels 1", "no field"},
      {"set Level 1.5", "Level"},
      {"set Level many", "Level"},
      {"set Level 9999999999", "Level"},
      {"set Life lots", "Life"},
      {"set Win 1", "true or false"},
      {"set force 1", "X,Y"},
      {"set force 1,b", "X,Y"},
      {"set Shield Ground", "cannot be set"},
      {"set Arrow Arrow", "cannot be set"},
  };
  for (const auto& [line, reason] : bad) {
    try {
      runner.runLine(line);
      // Reached only if the line was accepted. An exception of another type is not caught below
      // and fails the test as well.
      ADD_FAILURE() << line << " was accepted";
    } catch (const app::ScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << line << " -> " << e.what();
    }
  }
  EXPECT_EQ(m.Level, 12);  // nothing half-written
}

TEST(SetCommand, NeedsALiveManage) {
  auto a = simApp();
  app::ScriptRunner runner(*a, {}, stdout);
  // No frame has built a scene and the test adds no manager, so the line is refused and not stored
  // for later.
  EXPECT_THROW(runner.runLine("set Level 1"), app::ScriptError);
}

TEST(Config, KeepsValuesAsTheyStand) {
  // A line is split at its first `=`, so the later one in the URL belongs to the value, as does
  // its `#`. Spaces around key and value are dropped.
  app::AppConfig c = app::AppConfig::parse(
      "\xEF\xBB\xBF# ads\n  ads.banner = unit-1/2  \ngeolocation.url=https://a.test/x?y=1#frag\n\n"
      "ads.test_device =\n",
      "cfg");
  EXPECT_EQ(c.get("ads.banner"), "unit-1/2");
  EXPECT_EQ(c.get("geolocation.url"), "https://a.test/x?y=1#frag");
  EXPECT_EQ(c.get("ads.test_device"), "");
  // A key that was never given yields nullopt, whereas one given with an empty value yields an
  // empty string.
  EXPECT_EQ(c.get("missing"), std::nullopt);
  EXPECT_EQ(c.get("missing", "fallback"), "fallback");
  // (Any other value of a switch is refused when the file is read: ValuesAreCheckedByKind.)
  for (auto [text, on] : {std::pair{"true", true}, {"false", false}, {"", false}})
    EXPECT_EQ(app::AppConfig::parse(std::string("promo.enabled = ") + text + "\n", "cfg").flag("promo.enabled"), on) << text;
  // An absent switch has no value, unlike the empty one above, which reads as false.
  EXPECT_EQ(c.flag("promo.enabled"), std::nullopt);
  try {
    app::AppConfig::parse("ads.banner = 1\n\nb c = 2\n", "deploy.cfg");
    ADD_FAILURE();
  } catch (const app::UsageError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("deploy.cfg:3: ", 0), 0u) << e.what();
  }
}

TEST(Config, ValuesAreCheckedByKind) {
  // `error` and `warning` exclude each other: an error throws and leaves no config to ask for
  // warnings, while a warning keeps the value. The scheme of an address may be in capitals, but
  // True for a switch may not, and an invisible direction mark such as U+202E makes an address
  // invalid.
  struct Case {
    const char* line;
    const char* error;    // "" when the line is taken
    const char* warning;  // "" when nothing is said
  } cases[] = {
      {"promo.enabled = true", "", ""},
      {"promo.enabled = false", "", ""},
      {"promo.enabled =", "", ""},  // empty: not set
      {"promo.enabled = yes please", "promo.enabled must be true or false, not 'yes please'", ""},
      {"promo.enabled = 1", "promo.enabled must be true or false", ""},
      {"promo.enabled = True", "promo.enabled must be true or false", ""},
      {"geolocation.url = https://geo.test/json", "", ""},
      {"privacy_policy.url = HTTP://policy.test", "", ""},
      {"geolocation.url = ftp://geo.test/json", "geolocation.url must be an http or https address", ""},
      {"privacy_policy.url = javascript:alert(1)", "privacy_policy.url must be an http or https address", ""},
      {"promo.url.us = promo.test/us.json", "promo.url.us must be an http or https address", ""},
      {"promo.url.tr = https://promo.test/\u202Etr.json", "promo.url.tr must be an http or https address", ""},
      {"ads.banner = 0000000000000000/0000000001", "", ""},
      {"ads.app_open = 123/456", "", "cfg:1: ads.app_open '123/456' is not an ad unit identifier"},
      {"ads.rewarded = 0000000000000000-0000000001", "", "ads.rewarded '0000000000000000-0000000001' is not"},
      {"ads.interstitial = 0000000000000000/000000000a", "", "ads.interstitial"},
      {"ads.test_device = 0123456789ABCDEF", "", ""},
      {"ads.test_device = 0123456789abcdef", "", "ads.test_device '0123456789abcdef' is not a test device"},
      {"ads.test_device = 0123456789ABCDE", "", "ads.test_device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      app::AppConfig config = app::AppConfig::parse(std::string(c.line) + "\n", "cfg");
      // Reached only when `parse` did not throw, so the case must expect no error.
      EXPECT_STREQ(c.error, "") << "taken";
      if (*c.warning) {
        ASSERT_EQ(config.warnings().size(), 1u);
        EXPECT_NE(config.warnings()[0].find(c.warning), std::string::npos) << config.warnings()[0];
        EXPECT_EQ(config.warnings()[0].rfind("cfg:1: ", 0), 0u) << config.warnings()[0];
      } else {
        // The message after `<<` is evaluated only when the check fails, and then the list has an
        // entry to show.
        EXPECT_TRUE(config.warnings().empty()) << config.warnings()[0];
      }
    } catch (const app::FileLineError& e) {
      // Needed because searching for an empty string succeeds everywhere: without it, an
      // unexpected error would pass the last check.
      ASSERT_STRNE(c.error, "") << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("cfg:1: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

}  // namespace
