// Which language the reminders speak: --lang, else the locale environment (LC_ALL, then
// LC_MESSAGES, then LANG: the first that is set decides), else English.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/process.h"
#include "engine/localization.h"

namespace {

using engine::Language;

TEST(Language, FromTheLocaleEnvironment) {
  struct Case {
    const char *lcAll, *lcMessages, *lang;
    Language expected;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, Language::English},
      {nullptr, nullptr, "tr_TR.UTF-8", Language::Turkish},
      {nullptr, nullptr, "tr", Language::Turkish},
      {nullptr, nullptr, "tr_TR@euro", Language::Turkish},
      {nullptr, nullptr, "tr_CY.ISO-8859-9", Language::Turkish},
      {nullptr, nullptr, "en_GB.UTF-8", Language::English},
      {nullptr, nullptr, "C", Language::English},
      {nullptr, nullptr, "POSIX", Language::English},
      {nullptr, nullptr, "de_DE.UTF-8", Language::English},
      {nullptr, nullptr, "trk", Language::English},  // not the code "tr"
      {nullptr, "tr_TR.UTF-8", "en_US.UTF-8", Language::Turkish},
      {nullptr, "en_US.UTF-8", "tr_TR.UTF-8", Language::English},
      {"tr_TR.UTF-8", "en_US.UTF-8", "en_US.UTF-8", Language::Turkish},
      {"C", "tr_TR.UTF-8", "tr_TR.UTF-8", Language::English},
      // Set but empty is as good as unset.
      {"", "", "tr_TR.UTF-8", Language::Turkish},
      // The one that decides names a language we lack: English, not the next variable's.
      {"fr_FR.UTF-8", nullptr, "tr_TR.UTF-8", Language::English},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " / " + (c.lcMessages ? c.lcMessages : "-") + " / " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(engine::languageOfEnvironment(c.lcAll, c.lcMessages, c.lang), c.expected);
  }
}

// The first reminder's title in a sim run with these arguments and environment.
std::string firstTitle(std::vector<std::string> args, const std::vector<std::string>& env) {
  args.insert(args.begin(), "sim");
  args.push_back("-");
  apptest::Result r = apptest::run(args, "frames 2\npause true\nframes 1\ndump\n", env);
  EXPECT_EQ(r.status, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
  if (!j.is_object() || j["notifications"].empty()) return "(none)";
  return j["notifications"][0]["title"];
}

TEST(Language, TheOptionOverridesTheLocale) {
  const std::string en = "Two days without a shot", tr = "İki gündür tek atış yok";
  const std::vector<std::string> noLocale{"LC_ALL=", "LC_MESSAGES=", "LANG="};
  EXPECT_EQ(firstTitle({}, noLocale), en);
  EXPECT_EQ(firstTitle({}, {"LC_ALL=", "LC_MESSAGES=", "LANG=tr_TR.UTF-8"}), tr);
  EXPECT_EQ(firstTitle({"--lang", "tr"}, noLocale), tr);
  EXPECT_EQ(firstTitle({"--lang=en"}, {"LC_ALL=tr_TR.UTF-8"}), en);
}

TEST(Language, OnlyKnownLanguagesAreAccepted) {
  for (const char* bad : {"de", "TR", "tr_TR", ""}) {
    SCOPED_TRACE(bad);
    apptest::Result r = apptest::run({"sim", "--lang", bad, "-"}, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--lang needs en or tr"), std::string::npos) << r.err;
  }
  apptest::Result r = apptest::run({"autoplay", "--lang", "tr"});
  EXPECT_EQ(r.status, 2);
}

}  // namespace
