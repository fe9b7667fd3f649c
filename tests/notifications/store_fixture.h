// A private temporary folder per test, a settings file in it, and a series of reminders.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/notifications.h"
#include "platform/sqlite_notifications.h"

namespace storetest {

namespace fs = std::filesystem;
using Mode = platform::SqliteNotifications::Mode;

// Gives each test its own temporary directory and a settings path inside it, so tests cannot see
// each other's files. SetUp creates the directory, open() makes a store on that path in the chosen
// mode, and TearDown deletes the whole tree. series() builds the change that tests pass to a
// store's apply().
class StoreFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quiver-reminders-XXXXXX").string();
    // mkdtemp overwrites the X's in the buffer, so dir_ is copied from pattern only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string file() const { return (dir_ / "settings.db").string(); }
  std::unique_ptr<platform::SqliteNotifications> open(Mode mode = Mode::Create) {
    std::string why;
    auto s = platform::SqliteNotifications::open(file(), mode, why);
    EXPECT_TRUE(s) << why;
    return s;
  }
  fs::path dir_;
};

/// Cancel all, then six reminders whose titles carry `tag`, due from `from` on.
inline engine::NotificationChange series(const std::string& tag,
                                         engine::WallClock::time_point from = engine::WallClock::now()) {
  engine::NotificationChange c;
  // Applying a series therefore replaces what was pending instead of adding to it.
  c.cancelAll = true;
  const int days[] = {2, 4, 6, 8, 10, 15};
  for (int i = 0; i < 6; ++i) {
    engine::Notification n;
    n.delay = std::chrono::days(days[i]);
    // For example, the sixth reminder falls due 15 days after from.
    n.due = from + std::chrono::duration_cast<engine::WallClock::duration>(n.delay);
    n.title = tag + " " + std::to_string(i + 1);
    n.message = "message " + std::to_string(i + 1);
    n.color = {0, 0, 1, 1};
    c.added.push_back(n);
  }
  return c;
}

}  // namespace storetest
