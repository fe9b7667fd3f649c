// The floors of the source tree: no file includes a folder above its own, and the launch has no
// build switch (what differs between platforms is a file of src/platform/, picked by the build).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Finding {
  std::string file;
  int line;
  std::string text;
};

/// Every line of the sources under `folder` that `pattern` finds.
std::vector<Finding> grep(const std::string& folder, const std::regex& pattern) {
  std::vector<Finding> out;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUIVER_SOURCE_DIR) / folder)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    std::ifstream in(entry.path());
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      if (std::regex_search(line, pattern)) out.push_back({entry.path().string(), n, line});
    }
  }
  return out;
}

std::string said(const std::vector<Finding>& found) {
  std::string s;
  for (const Finding& f : found) s += f.file + ":" + std::to_string(f.line) + ": " + f.text + "\n";
  return s;
}

TEST(Layout, NoFloorIncludesOneAboveIt) {
  const std::regex aboveBackends(R"(#include\s+"(app|tools|main|scenes|ui|game|player|enemies|ads|consent|notifications|promo)/)");
  for (const char* folder : {"src/engine", "src/platform"}) {
    const auto found = grep(folder, aboveBackends);
    EXPECT_TRUE(found.empty()) << said(found);
  }
  const auto launch = grep("src/app", std::regex(R"(#include\s+"(tools|main)/)"));
  EXPECT_TRUE(launch.empty()) << said(launch);
  const auto tools = grep("src/tools", std::regex(R"(#include\s+"main/)"));
  EXPECT_TRUE(tools.empty()) << said(tools);
}

TEST(Layout, TheLaunchAndTheEntryPointsHaveNoBuildSwitch) {
  for (const char* folder : {"src/app", "src/tools", "src/main"}) {
    const auto found = grep(folder, std::regex("__EMSCRIPTEN__"));
    EXPECT_TRUE(found.empty()) << said(found);
  }
}

TEST(Layout, ThePagesJavaScriptIsInFilesOfItsOwn) {
  const auto found = grep("src", std::regex(R"(\bEM_JS\s*\(|\bEM_ASM)"));
  EXPECT_TRUE(found.empty()) << said(found);
}

}  // namespace
