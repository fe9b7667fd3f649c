// Stored settings in one SQLite file.
//
// One table, `settings(key, kind, value)`: `kind` says whether `value` is an integer or a text,
// and a CHECK keeps the two in step so a hand-edited row cannot smuggle in the other type. Keys
// and values only ever travel as bound parameters of statements prepared once.
//
// Durability: WAL journal with synchronous=NORMAL and autocommit, so every write is its own
// transaction. A write that has returned is in the WAL file and survives a kill of the process at
// any later moment; the file stays consistent whatever moment the kill comes at.
//
// A file that cannot be used (cannot be opened, is not a database, fails `PRAGMA quick_check`,
// or holds a table of another shape) is never repaired in place or deleted: it is renamed aside
// together with its -wal/-shm companions, reported, and a fresh file is started, so the game
// starts with defaults and the old bytes are still there for whoever wants them.
#include "platform/sqlite_settings.h"

#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr int kBusyTimeoutMs = 5000;

// Companion files SQLite keeps beside a database. They belong to it and move with it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Why a file could not be used: either the file itself is at fault (it goes aside) or the cause
// is elsewhere (busy, out of memory), when moving a good file aside would lose the player's data.
struct OpenFailure {
  bool fileAtFault = true;
  std::string reason;
};

std::string errorText(sqlite3* db, int rc) {
  if (db) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

// Whether a failure is the file's own fault. Busy, locked, out of memory, a full disk or a failed
// read or write say nothing certain about the file, and moving a good file aside would leave the
// player's progress behind; damage, a foreign format or a file that cannot be opened for writing do.
bool fileAtFault(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_PROTOCOL:
      return false;
    default:
      return true;
  }
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// "settings.db.corrupt-20250131-142502", with "-2", "-3", ... added when a file of that name is
// already there (two failures in one second must not overwrite the first one's bytes).
fs::path asideName(const fs::path& path) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string base = path.string() + ".corrupt-" + stamp;
  auto taken = [](const std::string& name) {
    if (present(name)) return true;
    for (const char* c : kCompanions)
      if (present(name + c)) return true;
    return false;
  };
  std::string name = base;
  for (int n = 2; taken(name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  int prepare(sqlite3* db, const char* sql) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  }
  void finalize() {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets a statement and clears its bindings when a use of it ends, whichever way it ends.
class Use {
 public:
  explicit Use(sqlite3_stmt* s) : s_(s) {}
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  ~Use() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }

 private:
  sqlite3_stmt* s_;
};

int bindText(sqlite3_stmt* s, int index, std::string_view text) {
  // The length is given, so texts with NUL bytes in them are kept whole.
  return sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt* s, int column) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  int n = sqlite3_column_bytes(s, column);
  return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

class SqliteSettings : public engine::Settings {
 public:
  explicit SqliteSettings(std::string path) : path_(std::move(path)) {}
  ~SqliteSettings() override { close(); }
  SqliteSettings(const SqliteSettings&) = delete;
  SqliteSettings& operator=(const SqliteSettings&) = delete;

  // Opens the file, moving an unusable one aside once and starting afresh. False when no file
  // can be used at all; the reason is in the log.
  bool open(engine::Log& log) {
    OpenFailure failure;
    if (tryOpen(failure)) {
      if (!note_.empty()) log.warning(note_);
      return true;
    }
    if (!failure.fileAtFault) {
      log.error("stored settings in '" + path_ + "' cannot be opened now (" + failure.reason +
                "); the file is left as it is");
      return false;
    }
    return replace(failure.reason, [&log](const std::string& line) { log.error(line); });
  }

  int getInt(std::string_view key, int def) override {
    std::lock_guard lock(mutex_);
    auto row = read(key);
    if (!row || row->kind != Kind::Int) return def;
    return row->number;
  }

  std::string getText(std::string_view key, std::string_view def) override {
    std::lock_guard lock(mutex_);
    auto row = read(key);
    if (!row || row->kind != Kind::Text) return std::string(def);
    return std::move(row->text);
  }

  void setInt(std::string_view key, int value) override {
    std::lock_guard lock(mutex_);
    write(store_, "store", key, [&](sqlite3_stmt* s) {
      int rc = sqlite3_bind_text(s, 2, "int", -1, SQLITE_STATIC);
      return rc == SQLITE_OK ? sqlite3_bind_int(s, 3, value) : rc;
    });
  }

  void setText(std::string_view key, std::string_view value) override {
    std::lock_guard lock(mutex_);
    write(store_, "store", key, [&](sqlite3_stmt* s) {
      int rc = sqlite3_bind_text(s, 2, "text", -1, SQLITE_STATIC);
      return rc == SQLITE_OK ? bindText(s, 3, value) : rc;
    });
  }

  void remove(std::string_view key) override {
    std::lock_guard lock(mutex_);
    write(remove_, "remove", key, [](sqlite3_stmt*) { return SQLITE_OK; });
  }

  bool has(std::string_view key) override {
    std::lock_guard lock(mutex_);
    return read(key).has_value();
  }

  std::map<std::string, Value> all() override {
    std::lock_guard lock(mutex_);
    std::map<std::string, Value> out;
    if (!db_) return out;
    sqlite3_stmt* s = all_.get();
    Use use(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      std::string key = columnText(s, 0);
      if (auto row = decode(s, 1)) {
        if (row->kind == Kind::Int)
          out.emplace(std::move(key), row->number);
        else
          out.emplace(std::move(key), std::move(row->text));
      }
    }
    if (rc != SQLITE_DONE) failed("list", "", rc);
    return out;
  }

 private:
  enum class Kind { Int, Text };
  struct Row {
    Kind kind = Kind::Int;
    int number = 0;
    std::string text;
  };

  bool tryOpen(OpenFailure& failure) {
    close();
    note_.clear();
    // SQLite reads names starting "file:" as URIs with options; a relative name is made plainly a
    // path so no folder name can be read as one.
    std::string name = path_.front() == '/' ? path_ : "./" + path_;
    int rc = sqlite3_open_v2(name.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](int code, std::string what) {
      failure.fileAtFault = fileAtFault(code);
      failure.reason = std::move(what);
      close();
      return false;
    };
    if (rc != SQLITE_OK) return fail(rc, errorText(db_, rc));
    sqlite3_extended_result_codes(db_, 1);
    // Until the file has passed the checks below, closing must not checkpoint a -wal into it or
    // delete the -wal (SQLite does both by default), so an unusable file goes aside as found.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (sqlite3_db_readonly(db_, "main") == 1) return fail(SQLITE_READONLY, "the file is read-only");

    // Checked before anything writes to the file, so a damaged file goes aside as it was found.
    std::string check;
    rc = pragma("PRAGMA quick_check", check);
    if (rc != SQLITE_OK) return fail(rc, errorText(db_, rc));
    if (check != "ok") return fail(SQLITE_CORRUPT, "quick_check: " + check);

    // A table of another shape under our name: not a settings file. Found before the journal
    // mode is changed, for the same reason.
    bool haveTable = false;
    rc = tableExists(haveTable);
    if (rc != SQLITE_OK) return fail(rc, errorText(db_, rc));
    if (haveTable && (rc = prepareAll()) != SQLITE_OK)
      return fail(rc, "not a settings file (" + errorText(db_, rc) + ")");

    std::string mode;
    rc = pragma("PRAGMA journal_mode=WAL", mode);
    if (rc != SQLITE_OK) return fail(rc, errorText(db_, rc));
    // A file system without shared memory keeps the rollback journal: still one commit per write.
    if (mode != "wal")
      note_ = "stored settings in '" + path_ + "' use journal mode '" + mode + "' (no WAL here)";
    rc = sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, errorText(db_, rc));

    rc = sqlite3_exec(db_,
                      "CREATE TABLE IF NOT EXISTS settings("
                      " key TEXT PRIMARY KEY NOT NULL,"
                      " kind TEXT NOT NULL,"
                      " value NOT NULL,"  // no declared type: integers and texts are kept as given
                      " CHECK ((kind = 'int' AND typeof(value) = 'integer')"
                      "     OR (kind = 'text' AND typeof(value) = 'text'))"
                      ") WITHOUT ROWID",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc, errorText(db_, rc));

    rc = prepareAll();
    if (rc != SQLITE_OK) return fail(rc, "not a settings file (" + errorText(db_, rc) + ")");
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return true;
  }

  // Moves the unusable file aside and starts a fresh one. `report` gets one error line.
  template <class Report>
  bool replace(const std::string& reason, Report report) {
    close();
    if (!present(path_)) {
      // Nothing to move: the file cannot even be created here.
      report("stored settings cannot be created at '" + path_ + "' (" + reason + ")");
      return false;
    }
    fs::path aside = asideName(path_);
    std::error_code ec;
    // Companions first: a -wal left behind with no database would be replayed into the fresh one.
    for (const char* c : kCompanions) {
      fs::path from = path_ + c;
      if (!present(from)) continue;
      fs::rename(from, aside.string() + c, ec);
      if (ec) break;
    }
    if (!ec) fs::rename(path_, aside, ec);
    if (ec) {
      report("stored settings in '" + path_ + "' cannot be used (" + reason +
             ") and cannot be moved aside (" + ec.message() + "); the file is left as it is");
      return false;
    }
    OpenFailure failure;
    bool fresh = tryOpen(failure);
    if (fresh)
      report("stored settings in '" + path_ + "' could not be used (" + reason + "); moved it to '" +
             aside.string() + "' and started afresh with defaults");
    else
      report("stored settings in '" + path_ + "' could not be used (" + reason + "); moved it to '" +
             aside.string() + "', but a fresh file cannot be started (" + failure.reason + ")");
    return fresh;
  }

  int prepareAll() {
    const std::pair<Statement*, const char*> statements[] = {
        {&get_, "SELECT kind, value FROM settings WHERE key = ?1"},
        {&store_, "INSERT INTO settings(key, kind, value) VALUES (?1, ?2, ?3)"
                  " ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&remove_, "DELETE FROM settings WHERE key = ?1"},
        {&all_, "SELECT key, kind, value FROM settings ORDER BY key"},
    };
    for (auto [stmt, sql] : statements)
      if (int rc = stmt->prepare(db_, sql); rc != SQLITE_OK) return rc;
    return SQLITE_OK;
  }

  int tableExists(bool& found) {
    Statement stmt;
    int rc = stmt.prepare(db_, "SELECT 1 FROM sqlite_schema WHERE name = 'settings'");
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt.get());
    found = rc == SQLITE_ROW;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  int pragma(const char* sql, std::string& first) {
    Statement stmt;
    int rc = stmt.prepare(db_, sql);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
      first = columnText(stmt.get(), 0);
      while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  // The row's kind and value from columns `at` and `at + 1`; empty for a value that this game
  // could not have written (an integer beyond int, say), which reads as missing.
  static std::optional<Row> decode(sqlite3_stmt* s, int at) {
    std::string kind = columnText(s, at);
    Row row;
    if (kind == "int" && sqlite3_column_type(s, at + 1) == SQLITE_INTEGER) {
      sqlite3_int64 v = sqlite3_column_int64(s, at + 1);
      if (v < INT_MIN || v > INT_MAX) return std::nullopt;
      row.kind = Kind::Int;
      row.number = static_cast<int>(v);
      return row;
    }
    if (kind == "text" && sqlite3_column_type(s, at + 1) == SQLITE_TEXT) {
      row.kind = Kind::Text;
      row.text = columnText(s, at + 1);
      return row;
    }
    return std::nullopt;
  }

  std::optional<Row> read(std::string_view key) {
    if (!db_) return std::nullopt;
    sqlite3_stmt* s = get_.get();
    Use use(s);
    int rc = bindText(s, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return decode(s, 0);
    if (rc != SQLITE_DONE) failed("read", key, rc);
    return std::nullopt;
  }

  // Runs the store or remove statement for `key` with the extra bindings `bind` makes.
  template <class Bind>
  void write(const Statement& stmt, const char* what, std::string_view key, Bind bind) {
    for (int attempt = 0; attempt < 2 && db_; ++attempt) {
      sqlite3_stmt* s = stmt.get();  // prepared again when the file was replaced
      int rc;
      {
        Use use(s);
        rc = bindText(s, 1, key);
        if (rc == SQLITE_OK) rc = bind(s);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
      }
      if (rc == SQLITE_DONE) return;
      failed(what, key, rc);
      // The file went bad under us: set it aside as at launch and write into the fresh one.
      int primary = rc & 0xff;
      if (attempt > 0 || (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB)) return;
      if (!replace(errorText(db_, rc), [](const std::string& line) {
            std::fprintf(stderr, "error: %s\n", line.c_str());
          }))
        return;
    }
  }

  // Failures after opening have no log to go to (the opener's log may be gone by then), so they
  // go to standard error, the same place the log echoes to.
  void failed(const char* what, std::string_view key, int rc) {
    std::fprintf(stderr, "error: stored settings in '%s': cannot %s key '%.*s' (%s)\n", path_.c_str(), what,
                 static_cast<int>(key.size()), key.data(), errorText(db_, rc).c_str());
  }

  void close() {
    get_.finalize();
    store_.finalize();
    remove_.finalize();
    all_.finalize();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  std::string path_;
  std::string note_;  // a warning from the last open, for the log
  sqlite3* db_ = nullptr;
  Statement get_, store_, remove_, all_;
  std::mutex mutex_;
};

std::unique_ptr<engine::Settings> openSqliteSettings(const std::string& path, engine::Log& log) {
  if (path.empty()) {
    log.error("stored settings: no file name given");
    return nullptr;
  }
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
      log.error("stored settings cannot be created at '" + path + "': cannot make the folder '" +
                parent.string() + "' (" + ec.message() + ")");
      return nullptr;
    }
  }
  auto settings = std::make_unique<SqliteSettings>(path);
  if (!settings->open(log)) return nullptr;
  return settings;
}

}  // namespace platform
