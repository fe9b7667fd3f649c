// `cmake --install` puts the game where a desktop finds it: bin/quiver, a menu entry that the
// desktop's validator accepts, icons of the hicolor theme from 48 to 512 px, and AppStream
// metadata that validates.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The shell's `command -v` exits with 0 when it finds the tool, and its output is thrown away, so
// the exit status is the whole answer. The name goes into the command unquoted, so pass a plain
// word.
bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

/// Width and height from a PNG's header; {0, 0} when it is no PNG.
std::pair<int, int> pngSize(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  unsigned char h[24] = {};
  f.read(reinterpret_cast<char*>(h), 24);
  // A missing file, or one shorter than 24 bytes, leaves the stream failed and ends here too; {0,
  // 0} matches none of the sizes asked for.
  if (!f || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return {0, 0};
  // PNG stores its numbers with the high byte first, the width at byte 16 and the height at byte
  // 20. The bytes 0, 0, 2, 0 give 2 << 8 = 512.
  auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
  return {be(16), be(20)};
}

}  // namespace

TEST(Install, PutsTheGameWhereADesktopFindsIt) {
  const fs::path build = fs::path(QUIVER_BIN).parent_path();
  const fs::path prefix = fs::temp_directory_path() / ("quiver-install-" + std::to_string(::getpid()));
  // A process id can come round again, so a tree left by an earlier run is cleared first; its old
  // files could otherwise pass for installed ones.
  fs::remove_all(prefix);
  const std::string install = "cmake --install '" + build.string() + "' --prefix '" + prefix.string() + "' >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;

  EXPECT_TRUE(fs::is_regular_file(prefix / "bin/quiver"));
  const fs::path entry = prefix / "share/applications/org.quiver.Quiver.desktop";
  const fs::path meta = prefix / "share/metainfo/org.quiver.Quiver.metainfo.xml";
  ASSERT_TRUE(fs::is_regular_file(entry));
  ASSERT_TRUE(fs::is_regular_file(meta));
  for (int size : {48, 64, 128, 256, 512}) {
    const std::string s = std::to_string(size);
    auto [w, h] = pngSize(prefix / "share/icons/hicolor" / (s + "x" + s) / "apps/quiver.png");
    EXPECT_EQ(w, size);
    EXPECT_EQ(h, size);
  }
  for (const char* shot : {"menu.png", "level.png", "map.png"})
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/quiver/screenshots" / shot)) << shot;

  if (have("desktop-file-validate")) {
    EXPECT_EQ(std::system(("desktop-file-validate '" + entry.string() + "'").c_str()), 0);
  } else {
    // A missing validator skips its check with a note and does not fail the test.
    std::printf("desktop-file-validate is not installed: the menu entry was not validated\n");
  }
  if (have("appstreamcli")) {
    EXPECT_EQ(std::system(("appstreamcli validate --no-net '" + meta.string() + "' >/dev/null").c_str()), 0);
  } else {
    std::printf("appstreamcli is not installed: the metadata was not validated\n");
  }
  fs::remove_all(prefix);
}
