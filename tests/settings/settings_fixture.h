// A private temporary folder per test, and helpers to look at files in it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "platform/sqlite_settings.h"

namespace settings_test {

namespace fs = std::filesystem;

// Gives each test a folder and a log of its own, since gtest builds a new fixture for every test.
// Stores opened through open() all write to log_, so a test can take its lines and check what was
// said. A store held in a local of the test body is gone before TearDown deletes the folder.
class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
    // holds the real name afterwards.
    std::string pattern = (fs::temp_directory_path() / "quiver-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    log_.setEcho(false);
  }
  void TearDown() override {
    // With an error_code, remove_all reports failure without throwing, so a failed cleanup does
    // not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string file(const std::string& name = "settings.db") const { return (dir_ / name).string(); }

  std::unique_ptr<engine::Settings> open(const std::string& path) {
    return platform::openSqliteSettings(path, log_);
  }

  // Names of the files in the folder that start with `prefix`, sorted.
  std::vector<std::string> filesStarting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      std::string name = e.path().filename().string();
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // prefix test.
      if (name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
  engine::Log log_;
};

// A file that cannot be opened reads as an empty string.
inline std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The first line of `PRAGMA integrity_check` on the file, read with a connection of its own.
inline std::string integrity(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  // Without SQLITE_OPEN_CREATE a missing file stays an error instead of becoming a new, empty and
  // therefore intact database.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK) {
      // The text belongs to the statement, so it is copied into result before the finalize below.
      result = sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0))
                                             : sqlite3_errmsg(db);
    } else {
      result = sqlite3_errmsg(db);
    }
    sqlite3_finalize(s);
  }
  sqlite3_close_v2(db);
  return result;
}

}  // namespace settings_test
