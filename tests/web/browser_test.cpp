// Opening addresses: what is refused, what the launcher receives, and that it is reaped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "engine/world.h"
#include "platform/xdg_browser.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string instead of an error, so a thread that ends
// between being listed and being read simply adds nothing below.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

/// Our own children that have not been reaped yet (zombies included).
std::string childrenOfThisProcess() {
  // Linux lists children under the thread that started them, so every thread of this process is
  // read. The result is empty only when no child is listed.
  std::string all;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) all += slurp(task.path() / "children");
  return all;
}

}  // namespace

TEST(Browser, TheRecordingTwinOpensOnlyWebAddressesAndLogsRefusals) {
  engine::World w;
  w.log().setEcho(false);
  // The cast to a reference throws if the world's default browser is not the recording one, so the
  // test cannot go on with the wrong kind.
  auto& b = dynamic_cast<engine::RecordingBrowser&>(w.browser());
  EXPECT_TRUE(w.browser().open("https://example.test/privacy"));
  EXPECT_FALSE(w.browser().open("file:///etc/passwd"));
  EXPECT_FALSE(w.browser().open("https://example.test/\n--help"));
  EXPECT_EQ(b.take(), std::vector<std::string>{"https://example.test/privacy"});
  EXPECT_TRUE(b.take().empty());
  // Two lines for three calls: the accepted address logs nothing. The second line belongs to the
  // address with the newline.
  std::vector<std::string> lines = w.log().take();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("refused"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\\x0a"), std::string::npos) << "control characters are shown escaped: " << lines[1];
}

TEST(Browser, AnAddressThatReadsAsAnotherIsNotOpened) {
  // U+202E turns what follows right to left: ".../\u202Efdp.exe" reads as ".../exe.pdf".
  engine::World w;
  w.log().setEcho(false);
  auto& b = dynamic_cast<engine::RecordingBrowser&>(w.browser());
  EXPECT_FALSE(w.browser().open("https://example.test/\u202Efdp.exe"));
  EXPECT_FALSE(w.browser().open("https://example.test/a\u2028b"));
  EXPECT_FALSE(w.browser().open("https://example.test/\xff"));
  EXPECT_TRUE(b.take().empty());
  std::vector<std::string> lines = w.log().take();
  ASSERT_EQ(lines.size(), 3u);
  // The log names the character and shows it escaped, so the line itself is not turned round.
  EXPECT_NE(lines[0].find("U+202E"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\\u202e"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("\u202E"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("U+2028"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("not valid UTF-8"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("\\xff"), std::string::npos) << lines[2];
}

TEST(Browser, TheLauncherGetsTheAddressAsOneArgumentAndIsReaped) {
  fs::path dir = fs::path(testing::TempDir()) / ("quiver-browser-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::path out = dir / "args";
  fs::path launcher = dir / "fake-open";
  {
    // The inner scope closes the stream before the launch. That flushes the script, and Linux
    // refuses to execute a file that is still open for writing.
    std::ofstream s(launcher);
    // The script writes the argument count and then one argument per line into a side file, and
    // renames it at the end. The wait below therefore never sees a half-written result.
    s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << (dir / "tmp").string() << "'\nmv '"
      << (dir / "tmp").string() << "' '" << out.string() << "'\n";
  }
  fs::permissions(launcher, fs::perms::owner_all);
  // Shell syntax in an address must reach the launcher as plain text, never run.
  const std::string url = "https://example.test/a b;touch " + (dir / "pwned").string() + "&x=$(id)`id`";
  engine::Log log;
  log.setEcho(false);
  std::unique_ptr<engine::Browser> b = platform::makeXdgBrowser(launcher.c_str());
  b->setLog(&log);
  ASSERT_TRUE(b->open(url));
  // Waits at most 1000 times 10 ms, about ten seconds.
  for (int i = 0; i < 1000 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(out));
  // The leading 1 is the argument count: neither the space nor the semicolon split the address.
  EXPECT_EQ(slurp(out), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  // The launcher has ended (it renamed its file last); polling reaps it.
  std::string left;
  // An ended child stays listed until it is waited for, so an empty list shows that poll()
  // collected it.
  for (int i = 0; i < 1000; ++i) {
    b->poll();
    left = childrenOfThisProcess();
    if (left.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(left, "") << "a launcher was left unreaped";
  fs::remove_all(dir);
}

// The failure has to be known by the time open() returns, and it leaves exactly one log line.
TEST(Browser, AMissingLauncherIsLoggedNotFatal) {
  engine::Log log;
  log.setEcho(false);
  std::unique_ptr<engine::Browser> b = platform::makeXdgBrowser("quiver-no-such-launcher");
  b->setLog(&log);
  EXPECT_FALSE(b->open("https://example.test/"));
  std::vector<std::string> lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("cannot start"), std::string::npos) << lines[0];
}
