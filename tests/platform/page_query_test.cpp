// The page's address query read as the window's command-line arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "platform/web/page_query.h"

namespace {

using Args = std::vector<std::string>;

TEST(PageQuery, NamesBecomeOptionsAndEscapesAreUndone) {
  const struct {
    const char* query;
    Args args;
  } cases[] = {
      {"", {}},
      {"busy-level", {"--busy-level"}},
      {"busy-level&seed=7&lang=tr", {"--busy-level", "--seed", "7", "--lang", "tr"}},
      {"&&frame-stats&", {"--frame-stats"}},
      {"font=%2Ffonts%2Fa+b.ttf", {"--font", "/fonts/a b.ttf"}},
      {"config=a=b", {"--config", "a=b"}},       // only the first '=' splits
      {"seed=", {"--seed", ""}},                  // an empty value is still the option's value
      {"x=%zz%4", {"--x", "%zz%4"}},              // a '%' without two hex digits stands for itself
      {"x=%41%42", {"--x", "AB"}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::web::queryArguments(c.query), c.args) << c.query;
}

TEST(PageQuery, TheOptionParserJudgesWhatTheQueryAsks) {
  app::Options o = app::parseOptions(platform::web::queryArguments("busy-level&seed=7&frame-stats"));
  EXPECT_EQ(o.mode, app::Options::Mode::Window);
  EXPECT_TRUE(o.busyLevel);
  EXPECT_TRUE(o.frameStats);
  ASSERT_TRUE(o.seed);
  EXPECT_EQ(*o.seed, 7u);
  for (const char* bad : {"seed=abc", "no-such-option", "seed"})
    EXPECT_THROW(app::parseOptions(platform::web::queryArguments(bad)), app::UsageError) << bad;
}

}  // namespace
