// Stored settings in one SQLite file.
//
// One table, `settings(key, kind, value)`: `kind` says whether `value` is an integer or a text,
// and a CHECK keeps the two in step so a hand-edited row cannot smuggle in the other type. Keys
// and values only ever travel as bound parameters of statements prepared once.
//
// Durability: WAL journal with synchronous=NORMAL; every write is committed as it returns, in a
// transaction of its own, and the writes of a batch in one transaction together. A write that
// has returned is in the WAL file and survives a kill of the process at any later moment; the
// file stays consistent whatever moment the kill comes at, and holds a batch whole or not at all.
//
// A file that cannot be used (cannot be opened, is not a database, fails `PRAGMA quick_check`,
// or holds a table of another shape) is never repaired in place or deleted: it is renamed aside
// together with its -wal/-shm companions, reported, and a fresh file is started, so the game
// starts with defaults and the old bytes are still there for whoever wants them.
//
// A file that opens and passes its check is never moved aside, whatever the rights on it or the
// state of its disk. One that can be read but not written (mode 0444, owned by another user, on a
// read-only mount, on a full disk that cannot even take the shared-memory file) is opened
// read-only: the game plays on its values and the log says once that progress will not be kept.
//
// Every value set is kept in memory first and then written. A write the file cannot take now (a
// lock held by another process, a full disk) stays in memory, is read back from there, and is
// tried again later from `sync()`, at most every kRetrySeconds, waiting at most kBusyTimeoutMs
// for a lock: a frame never stalls on another process.
#include "platform/sqlite_settings.h"

#include <sqlite3.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "platform/sqlite_statement.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Waiting for another process's lock: long while opening (before any frame runs), a few
// milliseconds for a write during play, which is tried again later if the lock is still held.
constexpr int kOpenBusyTimeoutMs = 2000;
constexpr int kBusyTimeoutMs = 4;
constexpr int kCloseBusyTimeoutMs = 500;
constexpr double kRetrySeconds = 0.5;

#ifdef __EMSCRIPTEN__
// The browser's files live in memory and are copied whole into its store after every write: a
// rollback journal, gone after each commit, leaves only the small database to copy, where a
// WAL file would grow and be copied again and again.
constexpr const char* kJournalPragma = "PRAGMA journal_mode=DELETE";
constexpr const char* kJournalMode = "delete";
constexpr const char* kJournalName = "rollback journal";
#else
constexpr const char* kJournalPragma = "PRAGMA journal_mode=WAL";
constexpr const char* kJournalMode = "wal";
constexpr const char* kJournalName = "WAL";
#endif

// How the file is opened: as it is, read-only, or read-only as an immutable file (no locks and
// no shared-memory file, for a folder where not even those can be made).
enum class Access { ReadWrite, ReadOnly, Immutable };

// Companion files SQLite keeps beside a database. They belong to it and move with it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Why a file could not be used: either the file itself is at fault (it goes aside) or the cause
// is elsewhere (busy, out of memory), when moving a good file aside would lose the player's data.
struct OpenFailure {
  bool fileAtFault = true;
  int code = SQLITE_OK;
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

// A failure that may only mean the file cannot be written here: worth trying to read it.
bool mayBeReadable(const OpenFailure& f) {
  switch (f.code & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return true;
    default:
      return !f.fileAtFault;
  }
}

// "file:" URI of a path, for opening with options. Every byte that is not plainly safe in a
// path is percent-encoded, so no file name can add options of its own.
std::string uriFor(const std::string& path, const char* query) {
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  std::string p = ec ? path : full.string();
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file:";
  for (unsigned char c : p) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + "?" + query;
}

// Why the file cannot be written, in the words of the system ("Permission denied",
// "Read-only file system"); `fallback` when the system sees nothing against it.
std::string whyNotWritable(const std::string& path, const std::string& fallback) {
  if (access(path.c_str(), W_OK) != 0) return std::strerror(errno);
  fs::path parent = fs::absolute(fs::path(path)).parent_path();
  if (access(parent.c_str(), W_OK) != 0) return std::string("its folder: ") + std::strerror(errno);
  struct statvfs disk {};
  if (statvfs(parent.c_str(), &disk) == 0 && disk.f_bavail == 0) return "the disk is full";
  return fallback;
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

}  // namespace

class SqliteSettings : public engine::Settings {
 public:
  explicit SqliteSettings(std::string path) : path_(std::move(path)) {}
  ~SqliteSettings() override {
    // A lock that went away since the last try: one longer wait so a quit keeps what it can.
    if (db_ && !readOnly_ && !dirty_.empty()) {
      sqlite3_busy_timeout(db_, kCloseBusyTimeoutMs);
      flush(true);
      if (!dirty_.empty())
        std::fprintf(stderr,
                     "error: stored settings in '%s': %zu changes could not be written and are lost\n",
                     path_.c_str(), dirty_.size());
    }
    close();
  }
  SqliteSettings(const SqliteSettings&) = delete;
  SqliteSettings& operator=(const SqliteSettings&) = delete;

  // Opens the file, moving an unusable one aside once and starting afresh. False when no file
  // can be used at all; the reason is in the log.
  bool open(engine::Log& log) {
    OpenFailure failure;
    if (tryOpen(failure, Access::ReadWrite)) {
      if (!note_.empty()) log.warning(note_);
      if (readOnly_) log.warning(readOnlyLine(whyNotWritable(path_, "the file opened read-only")));
      remember();
      return true;
    }
    // A file that can still be read is played on, never moved aside.
    if (mayBeReadable(failure) && fs::is_regular_file(path_)) {
      for (Access a : {Access::ReadOnly, Access::Immutable}) {
        OpenFailure ignored;
        if (!tryOpen(ignored, a)) continue;
        log.warning(readOnlyLine(whyNotWritable(path_, failure.reason)));
        remember();
        return true;
      }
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
    const Value* v = lookup(key);
    const int* n = v ? std::get_if<int>(v) : nullptr;
    return n ? *n : def;
  }

  std::string getText(std::string_view key, std::string_view def) override {
    std::lock_guard lock(mutex_);
    const Value* v = lookup(key);
    const std::string* t = v ? std::get_if<std::string>(v) : nullptr;
    return t ? *t : std::string(def);
  }

  void setInt(std::string_view key, int value) override {
    std::lock_guard lock(mutex_);
    change(key, Value(value));
  }

  void setText(std::string_view key, std::string_view value) override {
    std::lock_guard lock(mutex_);
    change(key, Value(std::string(value)));
  }

  void remove(std::string_view key) override {
    std::lock_guard lock(mutex_);
    change(key, std::nullopt);
  }

  bool has(std::string_view key) override {
    std::lock_guard lock(mutex_);
    return lookup(key) != nullptr;
  }

  std::map<std::string, Value> all() override {
    std::lock_guard lock(mutex_);
    std::map<std::string, Value> out;
    if (!listFile(out)) {
      // The file cannot be listed now: what this run has read and set is the best answer.
      out.clear();
      for (const auto& [k, v] : memory_)
        if (v) out.emplace(k, *v);
      return out;
    }
    for (const auto& k : dirty_) {
      const std::optional<Value>& v = memory_.find(k)->second;
      if (v)
        out.insert_or_assign(k, *v);
      else
        out.erase(k);
    }
    return out;
  }

  void sync() override {
    std::lock_guard lock(mutex_);
    if (dirty_.empty() || readOnly_ || !db_ || batchDepth_ > 0) return;
    if (std::chrono::steady_clock::now() < retryAt_) return;
    flush(false);
  }

 private:
  enum class Kind { Int, Text };
  struct Row {
    Kind kind = Kind::Int;
    int number = 0;
    std::string text;
  };
  using Clock = std::chrono::steady_clock;

  std::string readOnlyLine(const std::string& why) const {
    return "stored settings in '" + path_ + "' cannot be written (" + why +
           "); the game plays on the values stored there, but progress will not be kept";
  }

  // Every stored value, so a key can still be read while another process blocks the file.
  void remember() {
    std::map<std::string, Value> rows;
    if (!listFile(rows)) return;
    for (auto& [k, v] : rows) memory_.insert_or_assign(k, std::move(v));
  }

  // The value of `key` as this run knows it: a change not yet in the file, else the file's row,
  // else (the file cannot be read now) the value read or set earlier in this run.
  const Value* lookup(std::string_view key) {
    auto mem = memory_.find(key);
    if (mem != memory_.end() && dirty_.count(mem->first)) return mem->second ? &*mem->second : nullptr;
    bool readable = true;
    auto row = read(key, readable);
    if (!readable) return mem != memory_.end() && mem->second ? &*mem->second : nullptr;
    std::optional<Value> v;
    if (row) v = row->kind == Kind::Int ? Value(row->number) : Value(std::move(row->text));
    if (mem == memory_.end()) mem = memory_.emplace(std::string(key), std::nullopt).first;
    mem->second = std::move(v);
    return mem->second ? &*mem->second : nullptr;
  }

  // Keeps the change in memory and writes it now if the file takes writes at the moment.
  void change(std::string_view key, std::optional<Value> v) {
    auto mem = memory_.find(key);
    if (mem == memory_.end()) mem = memory_.emplace(std::string(key), std::nullopt).first;
    mem->second = std::move(v);
    dirty_.insert(mem->first);
    if (batchDepth_ > 0) return;  // written with the rest of the batch when it ends
    if (readOnly_ || !db_) return;
    if (Clock::now() < retryAt_) return;  // the file refused a write a moment ago: wait for sync()
    flush(false);
  }

  void beginBatch() override {
    std::lock_guard lock(mutex_);
    ++batchDepth_;
  }

  void endBatch() override {
    std::lock_guard lock(mutex_);
    if (--batchDepth_ > 0 || dirty_.empty() || readOnly_ || !db_) return;
    if (Clock::now() < retryAt_) return;
    flush(false);
  }

  // Writes every change kept in memory in one transaction, so the writes of a batch (and any
  // held back from before) reach the file together or not at all. Each pass commits, drops a
  // change that can never be written, or stops, so the loop ends.
  void flush(bool closing) {
    while (!dirty_.empty() && db_ && !readOnly_) {
      Failure f;
      int rc = writeAll(f);
      if (rc == SQLITE_OK) {
        dirty_.clear();
        if (held_) {
          held_ = false;
          std::fprintf(stderr, "info: stored settings in '%s' are written again\n", path_.c_str());
        }
        return;
      }
      int primary = rc & 0xff;
      if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
        // The file went bad under us: set it aside as at launch and write into the fresh one.
        failed(f);
        if (closing || replaced_) {
          dirty_.clear();
          return;
        }
        replaced_ = true;
        replace(f.reason,
                [](const std::string& line) { std::fprintf(stderr, "error: %s\n", line.c_str()); });
        continue;
      }
      if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL ||
          primary == SQLITE_IOERR || primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN ||
          primary == SQLITE_PROTOCOL) {
        // Not the values' fault: keep them, say so once, try again later.
        retryAt_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(kRetrySeconds));
        if (!held_ && !closing) {
          held_ = true;
          std::fprintf(stderr,
                       "warning: stored settings in '%s' cannot be written now (%s); changes are "
                       "kept in memory and written when the file takes them, and are lost if the "
                       "game ends first\n",
                       path_.c_str(), f.reason.c_str());
        }
        return;
      }
      // Anything else is one write's own failure: reported, and not tried again; the others
      // are written without it. A failure of the transaction itself drops what it held.
      failed(f);
      if (f.key.empty())
        dirty_.clear();
      else
        dirty_.erase(f.key);
    }
  }

  // Why a transaction failed: the key whose write failed (empty when the transaction itself
  // failed), whether that write was a removal, and SQLite's words, taken before the rollback.
  struct Failure {
    std::string key;
    bool removal = false;
    std::string reason;
  };

  // One transaction holding every change kept in memory. SQLITE_OK once committed; otherwise
  // the transaction is rolled back, the file is as before and `f` says what failed.
  int writeAll(Failure& f) {
    auto fail = [&](int rc) {
      f.reason = errorText(db_, rc);
      if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return rc;
    };
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    for (const std::string& key : dirty_) {
      const std::optional<Value>& v = memory_.find(key)->second;
      rc = v ? store(key, *v) : erase(key);
      if (rc != SQLITE_DONE) {
        f.key = key;
        f.removal = !v;
        return fail(rc);
      }
    }
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    return SQLITE_OK;
  }

  void failed(const Failure& f) {
    if (f.key.empty())
      std::fprintf(stderr, "error: stored settings in '%s': cannot write %zu changes (%s)\n", path_.c_str(),
                   dirty_.size(), f.reason.c_str());
    else
      std::fprintf(stderr, "error: stored settings in '%s': cannot %s key '%s' (%s)\n", path_.c_str(),
                   f.removal ? "remove" : "store", f.key.c_str(), f.reason.c_str());
  }

  int store(const std::string& key, const Value& v) {
    sqlite3_stmt* s = store_.get();
    if (!s) return SQLITE_READONLY;
    Use use(s);
    int rc = bindText(s, 1, key);
    if (const int* n = std::get_if<int>(&v)) {
      if (rc == SQLITE_OK) rc = sqlite3_bind_text(s, 2, "int", -1, SQLITE_STATIC);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int(s, 3, *n);
    } else {
      if (rc == SQLITE_OK) rc = sqlite3_bind_text(s, 2, "text", -1, SQLITE_STATIC);
      if (rc == SQLITE_OK) rc = bindText(s, 3, std::get<std::string>(v));
    }
    return rc == SQLITE_OK ? sqlite3_step(s) : rc;
  }

  int erase(const std::string& key) {
    sqlite3_stmt* s = remove_.get();
    if (!s) return SQLITE_READONLY;
    Use use(s);
    int rc = bindText(s, 1, key);
    return rc == SQLITE_OK ? sqlite3_step(s) : rc;
  }

  // Every row of the file into `out`. False when the file cannot be listed now.
  bool listFile(std::map<std::string, Value>& out) {
    if (!db_) return false;
    sqlite3_stmt* s = all_.get();
    if (!s) return true;  // a read-only file with no table yet: nothing stored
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
    if (rc == SQLITE_DONE) return true;
    failed("list", "", rc);
    return false;
  }

  bool tryOpen(OpenFailure& failure, Access access) {
    close();
    note_.clear();
    readOnly_ = access != Access::ReadWrite;
    int rc;
    if (access == Access::ReadWrite) {
      // SQLite reads names starting "file:" as URIs with options; a relative name is made plainly
      // a path so no folder name can be read as one.
      std::string name = path_.front() == '/' ? path_ : "./" + path_;
      rc = sqlite3_open_v2(name.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    } else {
      std::string uri = uriFor(path_, access == Access::ReadOnly ? "mode=ro" : "mode=ro&immutable=1");
      rc = sqlite3_open_v2(uri.c_str(), &db_,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    auto fail = [&](int code, std::string what) {
      failure.fileAtFault = fileAtFault(code);
      failure.code = code;
      failure.reason = std::move(what);
      close();
      return false;
    };
    if (rc != SQLITE_OK) return fail(rc, errorText(db_, rc));
    sqlite3_extended_result_codes(db_, 1);
    // Until the file has passed the checks below, closing must not checkpoint a -wal into it or
    // delete the -wal (SQLite does both by default), so an unusable file goes aside as found.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, kOpenBusyTimeoutMs);
    // The file (or its folder, or its disk) takes no writes: it is still read and played on.
    if (sqlite3_db_readonly(db_, "main") == 1) readOnly_ = true;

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

    if (!readOnly_) {
      std::string mode;
      rc = pragma(kJournalPragma, mode);
      if (rc != SQLITE_OK) return fail(rc, errorText(db_, rc));
      // A file system without shared memory keeps the rollback journal: still one commit per write.
      if (mode != kJournalMode)
        note_ = "stored settings in '" + path_ + "' use journal mode '" + mode + "' (no " + kJournalName + " here)";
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
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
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
    bool fresh = tryOpen(failure, Access::ReadWrite);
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

  // The file's row for `key`, if any. `readable` turns false when the file cannot be read now.
  std::optional<Row> read(std::string_view key, bool& readable) {
    if (!db_) {
      readable = false;
      return std::nullopt;
    }
    sqlite3_stmt* s = get_.get();
    if (!s) return std::nullopt;  // no table in a read-only file: nothing stored
    Use use(s);
    int rc = bindText(s, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return decode(s, 0);
    if (rc != SQLITE_DONE) {
      failed("read", key, rc);
      readable = false;
    }
    return std::nullopt;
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
  bool readOnly_ = false;  // the file is read and never written
  Statement get_, store_, remove_, all_;
  // What this run knows of each key it has read or set (nullopt: not there), and the keys whose
  // change has not reached the file yet.
  std::map<std::string, std::optional<Value>, std::less<>> memory_;
  std::set<std::string, std::less<>> dirty_;
  Clock::time_point retryAt_{};
  bool held_ = false;      // said that changes are held in memory; says so again once written
  bool replaced_ = false;  // the file was set aside once during play
  int batchDepth_ = 0;     // open batches: their writes wait in memory until the last one ends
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
