// Pending reminders in the settings file (a table of their own beside the settings), so they
// outlive the process: on a desktop the game is not running when a reminder falls due, and
// `quiver notifications deliver` shows the due ones later.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/notifications.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

/// A pending notification as stored, with its row's id (never reused, so a row delivered by one
/// process and replaced by another in the meantime is never mistaken for its successor).
struct StoredNotification {
  std::int64_t id = 0;
  engine::Notification notification;
};

class SqliteNotifications : public engine::NotificationStore {
 public:
  enum class Mode {
    Create,    // the game: the file and the table are made when missing
    Existing,  // the command line: an existing file, read and written, the table made if missing
    ReadOnly,  // listing: an existing file, never written
  };
  /// Opens the file at `path` with a connection of its own. nullptr when it cannot be used; `why`
  /// then says why in one line. In Existing and ReadOnly modes a missing file is such a failure
  /// (check for the file first to tell "nothing stored" apart).
  static std::unique_ptr<SqliteNotifications> open(const std::string& path, Mode mode, std::string& why);
  ~SqliteNotifications() override;
  SqliteNotifications(const SqliteNotifications&) = delete;
  SqliteNotifications& operator=(const SqliteNotifications&) = delete;

  /// The machine's clock.
  engine::WallClock::time_point now() override;
  /// One transaction: a kill at any moment leaves the set as it was before or after, never a mix.
  bool apply(const engine::NotificationChange& change, std::string& why) override;
  std::vector<engine::Notification> pending() override;

  /// Every pending notification with its id, in the order they were scheduled; `why` is set (and
  /// the list empty) when the table cannot be read.
  std::vector<StoredNotification> stored(std::string& why);
  /// Withdraws one notification by id (after it was shown). False with `why` on failure; a row
  /// that is already gone is no failure.
  bool remove(std::int64_t id, std::string& why);

 private:
  explicit SqliteNotifications(std::string path) : path_(std::move(path)) {}
  bool prepare(std::string& why);
  std::string error() const;

  std::string path_;
  sqlite3* db_ = nullptr;
  bool tableMissing_ = false;  // read-only and no table yet: nothing is pending
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
};

}  // namespace platform
