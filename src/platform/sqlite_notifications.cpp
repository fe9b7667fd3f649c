// Pending reminders in the settings file.
//
// Table `notifications`: one row per pending notification, its due time in Unix milliseconds
// (wall-clock time, independent of the time zone), the delay it was scheduled with in seconds,
// title, message, the small icon's colour and the small icon. Texts only ever travel as bound
// parameters of statements prepared once.
//
// A change (cancel all, then add the new series) is one IMMEDIATE transaction. With WAL and
// synchronous=NORMAL a commit costs no sync, and a kill of the process at any moment leaves the
// table as it was before the change or after it. The connection is separate from the settings'
// own, so that file's opening checks (and moving a damaged file aside) stay in one place: the
// game opens the settings first and this table after.
#include "platform/sqlite_notifications.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

#include "platform/sqlite_statement.h"

namespace platform {

namespace {

// The game writes from its frame loop: a delivery run in another process holds the write lock
// only for single deletes, so a short wait covers it.
constexpr int kBusyTimeoutMs = 2000;

int stepOnce(sqlite3_stmt* s) {
  Use use(s);
  int rc = sqlite3_step(s);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

constexpr const char* kTable =
    "CREATE TABLE IF NOT EXISTS notifications("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " due INTEGER NOT NULL,"
    " delay REAL NOT NULL,"
    " title TEXT NOT NULL,"
    " message TEXT NOT NULL,"
    " red REAL NOT NULL, green REAL NOT NULL, blue REAL NOT NULL, alpha REAL NOT NULL,"
    " icon INTEGER NOT NULL)";

}  // namespace

std::unique_ptr<SqliteNotifications> SqliteNotifications::open(const std::string& path, Mode mode,
                                                               std::string& why) {
  if (path.empty()) {
    why = "no file name given";
    return nullptr;
  }
  std::unique_ptr<SqliteNotifications> store(new SqliteNotifications(path));
  // A relative name is made plainly a path, so no name is read as a "file:" URI.
  std::string name = path.front() == '/' ? path : "./" + path;
  int flags = SQLITE_OPEN_NOMUTEX;
  flags |= mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (mode == Mode::Create) flags |= SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(name.c_str(), &store->db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    why = store->db_ ? sqlite3_errmsg(store->db_) : sqlite3_errstr(rc);
    return nullptr;
  }
  sqlite3_extended_result_codes(store->db_, 1);
  sqlite3_busy_timeout(store->db_, kBusyTimeoutMs);
  if (mode != Mode::ReadOnly) {
    if (sqlite3_db_readonly(store->db_, "main") == 1) {
      why = "the file is read-only";
      return nullptr;
    }
    // WAL is a property of the file (the settings have set it already when they opened it);
    // synchronous is one of the connection.
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", kTable}) {
      if (sqlite3_exec(store->db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        why = store->error();
        return nullptr;
      }
    }
  }
  if (!store->prepare(why)) return nullptr;
  return store;
}

SqliteNotifications::~SqliteNotifications() {
  for (sqlite3_stmt* s : {begin_, commit_, rollback_, clear_, insert_, select_, delete_}) sqlite3_finalize(s);
  if (db_) sqlite3_close_v2(db_);
}

std::string SqliteNotifications::error() const { return db_ ? sqlite3_errmsg(db_) : "not open"; }

bool SqliteNotifications::prepare(std::string& why) {
  const std::pair<sqlite3_stmt**, const char*> read[] = {
      {&select_, "SELECT id, due, delay, title, message, red, green, blue, alpha, icon"
                 " FROM notifications ORDER BY id"},
  };
  const std::pair<sqlite3_stmt**, const char*> write[] = {
      {&begin_, "BEGIN IMMEDIATE"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
      {&clear_, "DELETE FROM notifications"},
      {&insert_, "INSERT INTO notifications(due, delay, title, message, red, green, blue, alpha, icon)"
                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"},
      {&delete_, "DELETE FROM notifications WHERE id = ?1"},
  };
  auto prep = [&](sqlite3_stmt** stmt, const char* sql) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
  };
  for (auto [stmt, sql] : read) {
    if (prep(stmt, sql) == SQLITE_OK) continue;
    // A read-only look at a file this game has never scheduled into: nothing is pending.
    if (sqlite3_db_readonly(db_, "main") == 1 && std::string(error()).find("no such table") == 0) {
      tableMissing_ = true;
      return true;
    }
    why = "not a reminders table (" + error() + ")";
    return false;
  }
  if (sqlite3_db_readonly(db_, "main") == 1) return true;  // listing only
  for (auto [stmt, sql] : write) {
    if (prep(stmt, sql) != SQLITE_OK) {
      why = "not a reminders table (" + error() + ")";
      return false;
    }
  }
  return true;
}

engine::WallClock::time_point SqliteNotifications::now() { return engine::WallClock::now(); }

bool SqliteNotifications::apply(const engine::NotificationChange& change, std::string& why) {
  if (!begin_) {
    why = "the file is open for reading only";
    return false;
  }
  int rc = stepOnce(begin_);
  if (rc != SQLITE_OK) {
    why = error();
    return false;
  }
  if (change.cancelAll) rc = stepOnce(clear_);
  for (const engine::Notification& n : change.added) {
    if (rc != SQLITE_OK) break;
    Use use(insert_);
    const auto dueMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(n.due.time_since_epoch()).count();
    rc = sqlite3_bind_int64(insert_, 1, dueMs);
    if (rc == SQLITE_OK) rc = sqlite3_bind_double(insert_, 2, n.delay.count());
    if (rc == SQLITE_OK) rc = bindText(insert_, 3, n.title);
    if (rc == SQLITE_OK) rc = bindText(insert_, 4, n.message);
    const float color[4] = {n.color.r, n.color.g, n.color.b, n.color.a};
    for (int i = 0; i < 4 && rc == SQLITE_OK; ++i) rc = sqlite3_bind_double(insert_, 5 + i, color[i]);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(insert_, 9, static_cast<int>(n.icon));
    if (rc == SQLITE_OK) rc = sqlite3_step(insert_);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc == SQLITE_OK) rc = stepOnce(commit_);
  if (rc == SQLITE_OK) return true;
  why = error();
  if (!sqlite3_get_autocommit(db_)) stepOnce(rollback_);
  return false;
}

std::vector<StoredNotification> SqliteNotifications::stored(std::string& why) {
  std::vector<StoredNotification> out;
  if (tableMissing_) return out;
  Use use(select_);
  int rc;
  while ((rc = sqlite3_step(select_)) == SQLITE_ROW) {
    StoredNotification s;
    s.id = sqlite3_column_int64(select_, 0);
    engine::Notification& n = s.notification;
    n.due = engine::WallClock::time_point(std::chrono::duration_cast<engine::WallClock::duration>(
        std::chrono::milliseconds(sqlite3_column_int64(select_, 1))));
    n.delay = engine::Seconds(sqlite3_column_double(select_, 2));
    n.title = columnText(select_, 3);
    n.message = columnText(select_, 4);
    n.color = {float(sqlite3_column_double(select_, 5)), float(sqlite3_column_double(select_, 6)),
               float(sqlite3_column_double(select_, 7)), float(sqlite3_column_double(select_, 8))};
    // A value outside the set (a hand-edited row) is shown with the first icon.
    n.icon = engine::smallIconOf(sqlite3_column_int(select_, 9)).value_or(engine::SmallIcon::Bell);
    out.push_back(std::move(s));
  }
  if (rc != SQLITE_DONE) {
    why = error();
    out.clear();
  }
  return out;
}

std::vector<engine::Notification> SqliteNotifications::pending() {
  std::string why;
  std::vector<engine::Notification> out;
  for (StoredNotification& s : stored(why)) out.push_back(std::move(s.notification));
  return out;
}

bool SqliteNotifications::remove(std::int64_t id, std::string& why) {
  if (!delete_) {
    why = "the file is open for reading only";
    return false;
  }
  Use use(delete_);
  int rc = sqlite3_bind_int64(delete_, 1, id);
  if (rc == SQLITE_OK) rc = sqlite3_step(delete_);
  if (rc == SQLITE_DONE) return true;
  why = error();
  return false;
}

}  // namespace platform
