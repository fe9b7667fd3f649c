// A settings file that opens and passes its check is never moved aside, whatever the rights on it
// or the state of its disk: one that can be read but not written is played on (its values read,
// changes kept in memory) and the log says once that progress will not be kept; one locked by
// another process takes its changes once the lock is gone.
//
// Rights matter only to a user that is not root, so those cases run in a child process that
// drops to "nobody" first. Mount cases need root and are skipped without it.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "settings_fixture.h"

namespace settings_test {
namespace {

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process, as `uid` when it is not 0. `body` returns what went wrong
// (empty when all is well); its standard error is caught and handed to it as `err()` through a
// file, so it can look for what the store said after opening.
struct ChildRun {
  int status = -1;
  std::string failures;
};

ChildRun inChild(uid_t uid, const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (uid != 0 && (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0))
      _exit(5);
    std::string out = body();
    if (!out.empty() && write(fds[1], out.data(), out.size()) < 0) _exit(6);
    _exit(out.empty() ? 0 : 1);
  }
  close(fds[1]);
  ChildRun run;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) run.failures.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return run;
}

// Standard error of the calling process into a file, for as long as it lives.
class CaughtStderr {
 public:
  explicit CaughtStderr(const std::string& path) : path_(path) {
    std::fflush(stderr);
    saved_ = dup(2);
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    dup2(fd, 2);
    close(fd);
  }
  ~CaughtStderr() { restore(); }
  std::string restore() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, 2);
      close(saved_);
      saved_ = -1;
    }
    return readBytes(path_);
  }

 private:
  std::string path_;
  int saved_ = -1;
};

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The file's own "Coin", read with a connection of its own (read-only, no locks needed).
int storedCoin(const std::string& path) {
  sqlite3* db = nullptr;
  int coin = -1;
  std::string uri = "file:" + path + "?mode=ro&immutable=1";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = 'Coin'", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
      coin = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close_v2(db);
  return coin;
}

class KeptFile : public SettingsFolder {
 protected:
  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    SettingsFolder::TearDown();
  }

  // A store with progress in it, closed cleanly, in `folder`.
  void makeStore(const fs::path& folder) {
    fs::create_directories(folder);
    auto s = open((folder / "settings.db").string());
    ASSERT_TRUE(s);
    s->setInt("Coin", 100);
    s->setInt("Lock", 7);
    s->setText("GameName", "Quiver");
  }

  // A tmpfs of `size` at `folder`; false (and the reason in `why`) when mounting is not allowed.
  bool mountTmpfs(const fs::path& folder, const std::string& size, std::string& why) {
    fs::create_directories(folder);
    std::string opts = "size=" + size + ",mode=0755";
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, opts.c_str()) != 0) {
      why = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + ")";
      return false;
    }
    mounts_.push_back(folder.string());
    return true;
  }

  std::vector<std::string> mounts_;
};

// What a player who is not root finds: the values are there, a change is seen by the game but
// not kept, the log says once why, and nothing is renamed.
std::string playOn(const std::string& path, const std::string& errFile, const char* expectInLog) {
  std::string bad;
  engine::Log log;
  log.setEcho(false);
  CaughtStderr caught(errFile);
  {
    auto s = platform::openSqliteSettings(path, log);
    if (!s) return "the store did not open";
    if (s->getInt("Coin", 0) != 100) bad += "Coin read as " + std::to_string(s->getInt("Coin", 0)) + "; ";
    if (s->getInt("Lock", 0) != 7) bad += "Lock lost; ";
    if (s->getText("GameName", "") != "Quiver") bad += "GameName lost; ";
    for (int i = 0; i < 3; ++i) {
      s->setInt("Coin", 40 + i);
      s->sync();
    }
    s->remove("Lock");
    if (s->getInt("Coin", 0) != 42) bad += "the game does not see its own change; ";
    if (s->has("Lock")) bad += "a removed key is still there; ";
    auto all = s->all();
    if (all.count("Lock") || all["Coin"] != engine::Settings::Value(42)) bad += "all() misses the changes; ";
  }
  std::string said;
  for (const auto& l : log.take()) said += l + "\n";
  said += caught.restore();
  if (count(said, "progress will not be kept") + count(said, "cannot be written now") != 1)
    bad += "the log should say once that progress is not kept, it said: [" + said + "]; ";
  if (said.find(expectInLog) == std::string::npos)
    bad += "the log does not say '" + std::string(expectInLog) + "': [" + said + "]; ";
  return bad;
}

struct Case {
  const char* name;
  // Makes the store's folder what the case needs; returns the folder, or empty with a reason to skip.
  fs::path (*make)(KeptFile& t, std::string& skip);
  uid_t user;
  const char* inLog;  // the reason the log gives
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KeptFileCase : public KeptFile, public ::testing::WithParamInterface<Case> {
 public:
  using KeptFile::dir_;
  using KeptFile::makeStore;
  using KeptFile::mountTmpfs;
};

fs::path nobodysFolder(KeptFile& t, const fs::path& folder) {
  (void)t;
  fs::create_directories(folder);
  if (chown(folder.c_str(), kNobody, kNobody) != 0) return {};
  return folder;
}

// A store on a small file system of its own, remounted read-only.
fs::path readOnlyMount(KeptFile& t, std::string& skip) {
  auto& c = static_cast<KeptFileCase&>(t);
  fs::path f = c.dir_ / "mnt";
  if (!c.mountTmpfs(f, "1m", skip)) return fs::path();
  c.makeStore(f);
  if (mount(nullptr, f.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    skip = "cannot remount read-only";
    return fs::path();
  }
  return f;
}

TEST_P(KeptFileCase, IsPlayedOnAndNeverMovedAside) {
  if (getuid() != 0 && GetParam().user != getuid()) GTEST_SKIP() << "needs root to act as another user";
  std::string skip;
  fs::path folder = GetParam().make(*this, skip);
  if (HasFatalFailure()) return;
  if (folder.empty()) GTEST_SKIP() << skip;
  chmod(dir_.c_str(), 0755);  // the temp folder is private; "nobody" must reach the store
  const std::string path = (folder / "settings.db").string();
  const std::string errFile = (dir_ / "stderr.txt").string();
  writeBytes(errFile, "");
  chown(errFile.c_str(), GetParam().user, GetParam().user);

  ChildRun run = inChild(GetParam().user, [&] { return playOn(path, errFile, GetParam().inLog); });
  EXPECT_EQ(run.status, 0) << run.failures;

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  for (const auto& n : names) EXPECT_EQ(n.find("corrupt"), std::string::npos) << n << " was moved aside";
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(storedCoin(path), 100);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptFileCase,
    ::testing::Values(
        Case{"ModeReadOnly",
             [](KeptFile& t, std::string&) {
               auto& c = static_cast<KeptFileCase&>(t);
               fs::path f = nobodysFolder(t, c.dir_ / "home");
               c.makeStore(f);
               for (const auto& e : fs::directory_iterator(f)) {
                 chown(e.path().c_str(), kNobody, kNobody);
                 chmod(e.path().c_str(), 0444);
               }
               return f;
             },
             kNobody, "Permission denied"},
        Case{"OwnedByRoot",
             [](KeptFile& t, std::string&) {
               // What a launch through sudo leaves in the player's own folder.
               auto& c = static_cast<KeptFileCase&>(t);
               fs::path f = nobodysFolder(t, c.dir_ / "home");
               c.makeStore(f);
               return f;
             },
             kNobody, "Permission denied"},
        Case{"ReadOnlyMount",
             readOnlyMount,
             kNobody, "Read-only file system"},
        Case{"ReadOnlyMountAsRoot",
             readOnlyMount,
             0, "Read-only file system"},
        Case{"FullDisk",
             [](KeptFile& t, std::string& skip) {
               auto& c = static_cast<KeptFileCase&>(t);
               fs::path f = c.dir_ / "mnt";
               if (!c.mountTmpfs(f, "256k", skip)) return fs::path();
               c.makeStore(f);
               // Fill every block that is left.
               int fd = ::open((f / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
               std::string block(4096, 'x');
               while (write(fd, block.data(), block.size()) > 0) {
               }
               close(fd);
               chown(f.c_str(), kNobody, kNobody);
               for (const auto& e : fs::directory_iterator(f)) chown(e.path().c_str(), kNobody, kNobody);
               return f;
             },
             kNobody, "full"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings_test

namespace settings_test {
namespace {

// Another process holding a lock on the file until told to let go.
class LockHolder {
 public:
  LockHolder(const std::string& path, const char* sql) {
    if (pipe(ready_) != 0 || pipe(go_) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      sqlite3* db = nullptr;
      char c = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                       sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK
                   ? 'y'
                   : 'n';
      if (write(ready_[1], &c, 1) != 1 || read(go_[0], &c, 1) < 0) _exit(2);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(db);
      _exit(0);
    }
    char c = 'n';
    ok_ = read(ready_[0], &c, 1) == 1 && c == 'y';
  }
  ~LockHolder() { release(); }
  bool holding() const { return ok_; }
  void release() {
    if (pid_ <= 0) return;
    char c = 'g';
    if (write(go_[1], &c, 1) != 1) kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    for (int fd : {ready_[0], ready_[1], go_[0], go_[1]}) close(fd);
  }

 private:
  pid_t pid_ = -1;
  int ready_[2], go_[2];
  bool ok_ = false;
};

struct Lock {
  const char* name;
  const char* sql;
};
void PrintTo(const Lock& l, std::ostream* os) { *os << l.name; }

class LockedFile : public KeptFile, public ::testing::WithParamInterface<Lock> {};

TEST_P(LockedFile, ChangesWaitInMemoryAndReachTheFileOnceItIsFree) {
  const std::string path = file();
  makeStore(dir_);
  if (HasFatalFailure()) return;
  const std::string errFile = (dir_ / "stderr.txt").string();
  writeBytes(errFile, "");
  std::string said;
  {
    CaughtStderr caught(errFile);
    auto s = open(path);
    ASSERT_TRUE(s);
    LockHolder other(path, GetParam().sql);
    ASSERT_TRUE(other.holding());
    for (int i = 1; i <= 3; ++i) {
      s->setInt("Coin", 100 + i);
      s->sync();
    }
    s->setText("GameName", "Quiver 2");
    EXPECT_EQ(s->getInt("Coin", 0), 103);
    EXPECT_EQ(s->getInt("Lock", 0), 7);
    EXPECT_EQ(s->getText("GameName", ""), "Quiver 2");
    EXPECT_EQ(s->all().size(), 3u);
    other.release();
    s.reset();  // quitting writes what is still held
    said = caught.restore();
  }
  EXPECT_EQ(count(said, "cannot be written now"), 1) << said;
  EXPECT_TRUE(filesStarting("settings.db.corrupt").empty());
  auto again = open(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->getInt("Coin", 0), 103);
  EXPECT_EQ(again->getText("GameName", ""), "Quiver 2");
}

INSTANTIATE_TEST_SUITE_P(Locks, LockedFile,
                         ::testing::Values(Lock{"Writer", "BEGIN IMMEDIATE"},
                                           Lock{"WriterMidTransaction",
                                                "BEGIN IMMEDIATE; INSERT INTO settings VALUES ('other', 'int', 1)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeptFile, ADiskThatFillsDuringPlayLosesNothingOnceThereIsRoomAgain) {
  std::string why;
  const fs::path folder = dir_ / "mnt";
  if (!mountTmpfs(folder, "512k", why)) GTEST_SKIP() << why;
  makeStore(folder);
  if (HasFatalFailure()) return;
  const std::string path = (folder / "settings.db").string();
  const std::string errFile = (dir_ / "stderr.txt").string();
  writeBytes(errFile, "");
  std::string said;
  {
    CaughtStderr caught(errFile);
    auto s = open(path);
    ASSERT_TRUE(s);
    int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
    std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
    s->setText("Story", std::string(20000, 's'));
    s->setInt("Coin", 55);
    s->sync();
    EXPECT_EQ(s->getInt("Coin", 0), 55);
    EXPECT_EQ(s->getText("Story", "").size(), 20000u);
    fs::remove(folder / "filler");
    s.reset();
    said = caught.restore();
  }
  EXPECT_EQ(count(said, "cannot be written now"), 1) << said;
  EXPECT_NE(said.find("full"), std::string::npos) << said;
  auto again = open(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->getInt("Coin", 0), 55);
  EXPECT_EQ(again->getText("Story", "").size(), 20000u);
  EXPECT_TRUE(filesStarting("settings.db.corrupt").empty());
}

}  // namespace
}  // namespace settings_test
