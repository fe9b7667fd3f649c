// The back key in the script runner: `key Escape` reaches the game as Esc does in the window, and
// a confirmed quit ends the run as it would close the window.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "app/process.h"

using apptest::Result;
using apptest::run;
using nlohmann::json;

namespace {
bool shown(const json& dump, const std::string& name) {
  for (const auto& o : dump["objects"])
    if (o["name"] == name) return o["active"].get<bool>();
  return false;
}
}  // namespace

TEST(Script, TheBackKeyAsksOnTheMenuAndAConfirmedQuitEndsTheRun) {
  Result r = run({"sim", "-"},
                 "wait 3.6\n"
                 "key Escape\n"
                 "frames 1\n"
                 "dump\n"
                 "tap QuitYesButton\n"
                 "frames 1\n"
                 "dump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream out(r.out);
  std::string first, more;
  ASSERT_TRUE(std::getline(out, first));
  EXPECT_TRUE(shown(json::parse(first), "QuitConfirm"));
  EXPECT_FALSE(std::getline(out, more)) << "the run went on after the quit";
  EXPECT_NE(r.err.find("-:6: the game was quit"), std::string::npos) << r.err;
}

TEST(Script, KeyKnowsOnlyTheBackKey) {
  for (const char* line : {"key", "key F11", "key Escape now"}) {
    Result r = run({"sim", "-"}, std::string(line) + "\n");
    EXPECT_EQ(r.status, 2) << line;
    EXPECT_EQ(r.err.rfind("-:1: ", 0), 0u) << line << " -> " << r.err;
  }
}
