// Stored settings in SQLite: values round trip across reopenings, types are kept apart, keys are
// data and never SQL, and a file that cannot be used is moved aside with its bytes intact.
#include <climits>
#include <regex>
#include <set>
#include <string>
#include <variant>

#include "settings_fixture.h"

namespace settings_test {
namespace {

using Value = engine::Settings::Value;

// Both pieces must sit in the same line. A match split over two lines does not count, so a path
// logged apart from its reason fails the check.
bool anyLineHas(const std::vector<std::string>& lines, const std::string& a, const std::string& b) {
  for (const auto& l : lines)
    if (l.find(a) != std::string::npos && l.find(b) != std::string::npos) return true;
  return false;
}

TEST_F(SettingsFolder, ValuesRoundTripAcrossReopening) {
  // The explicit length keeps the zero byte and the "b" behind it; built from the bare literal,
  // the string would end after "a".
  const std::string nul("a\0b", 3);
  const std::string longText(100000, 'x');
  {
    auto s = open(file());
    ASSERT_TRUE(s);
    s->setInt("Coin", 120);
    s->setInt("min", INT_MIN);
    s->setInt("max", INT_MAX);
    s->setInt("zero", 0);
    s->setText("CountryCode", "TR");
    s->setText("empty", "");
    s->setText("unicode", "Şehir çğü 🎯");
    s->setText("nul", nul);
    s->setText("long", longText);
    s->setInt("Lock", 3);
    s->setInt("Lock", 4);            // overwritten
    s->setText("changes", "text");
    s->setInt("changes", 7);         // the type changes with the value
    s->setInt("gone", 1);
    s->remove("gone");
    s->remove("never-there");        // removing a missing key is harmless
    EXPECT_FALSE(s->has("gone"));
    EXPECT_TRUE(s->has("empty"));
  }
  auto s = open(file());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->getInt("Coin", -1), 120);
  EXPECT_EQ(s->getInt("min", 0), INT_MIN);
  EXPECT_EQ(s->getInt("max", 0), INT_MAX);
  EXPECT_EQ(s->getInt("zero", -1), 0);
  EXPECT_EQ(s->getInt("Lock", 0), 4);
  EXPECT_EQ(s->getInt("changes", 0), 7);
  EXPECT_EQ(s->getText("CountryCode", ""), "TR");
  // The default differs from the stored text, so an empty text that was saved can be told from a
  // key that is missing.
  EXPECT_EQ(s->getText("empty", "default"), "");
  EXPECT_EQ(s->getText("unicode", ""), "Şehir çğü 🎯");
  EXPECT_EQ(s->getText("nul", ""), nul);
  EXPECT_EQ(s->getText("long", ""), longText);
  EXPECT_EQ(s->getInt("gone", 55), 55);
  EXPECT_EQ(s->getText("missing", "def"), "def");

  // Eleven entries: "Lock" and "changes" appear once with their last value, and "gone" is absent.
  // The comparison runs after the reads of "gone" and "missing", so it also shows that reading
  // with a default stores nothing.
  std::map<std::string, Value> expected{
      {"Coin", 120},          {"CountryCode", std::string("TR")},
      {"Lock", 4},            {"changes", 7},
      {"empty", std::string()}, {"long", longText},
      {"max", INT_MAX},       {"min", INT_MIN},
      {"nul", nul},           {"unicode", std::string("Şehir çğü 🎯")},
      {"zero", 0}};
  EXPECT_EQ(s->all(), expected);
  EXPECT_TRUE(log_.take().empty());
  EXPECT_EQ(filesStarting("settings.db.corrupt"), std::vector<std::string>{});
}

TEST_F(SettingsFolder, TheOtherTypeReadsAsTheDefault) {
  auto s = open(file());
  ASSERT_TRUE(s);
  // The text looks like a number on purpose: reading it as an int must give the default -3, not a
  // converted 1.
  s->setText("npa", "1");
  s->setInt("Coin", 5);
  EXPECT_EQ(s->getInt("npa", -3), -3);
  EXPECT_EQ(s->getText("Coin", "none"), "none");
  EXPECT_TRUE(s->has("npa"));
  EXPECT_TRUE(s->has("Coin"));
}

TEST_F(SettingsFolder, KeysAndTextsAreStoredVerbatimNeverAsSql) {
  const std::vector<std::string> keys = {
      "it's",
      "\"quoted\"",
      "'; DROP TABLE settings; --",
      "x' OR '1'='1",
      "Robert'); DELETE FROM settings; --",
      "?1 ?2 :name @p $v",
      "%s%n%x",
      "",
      std::string("nul\0key", 7),
      "key with\nnewline\tand tab",
  };
  {
    auto s = open(file());
    ASSERT_TRUE(s);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      s->setInt(keys[i], static_cast<int>(i));
      // The suffix makes a second key, so the text does not overwrite the int just stored. Ten
      // keys give twenty entries, and the suffixed keys carry the same awkward characters.
      s->setText(keys[i] + "#text", keys[i]);
    }
  }
  auto s = open(file());
  ASSERT_TRUE(s);
  auto all = s->all();
  EXPECT_EQ(all.size(), keys.size() * 2);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    EXPECT_EQ(s->getInt(keys[i], -1), static_cast<int>(i));
    EXPECT_EQ(s->getText(keys[i] + "#text", "?"), keys[i]);
    // The count comes first because operator[] on the map would insert a default entry for a
    // missing key and hide its absence.
    ASSERT_EQ(all.count(keys[i]), 1u);
    EXPECT_EQ(all[keys[i]], Value(static_cast<int>(i)));
  }
  // "nul\0key" is its own key, not "nul".
  EXPECT_FALSE(s->has("nul"));
  // Exactly one entry may go, leaving 19 of 20. A key run as SQL or matched too loosely would
  // change that number.
  s->remove("'; DROP TABLE settings; --");
  EXPECT_EQ(s->all().size(), keys.size() * 2 - 1);
}

// A file that cannot be used goes aside with its companions, bytes untouched, and the store
// starts empty and works.
struct Unusable {
  const char* name;
  void (*make)(const std::string& path);
  const char* reason;  // part of the log line
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it the
// struct would be shown as raw bytes.
void PrintTo(const Unusable& u, std::ostream* os) { *os << u.name; }

void garbage(const std::string& path) {
  writeBytes(path, "this is not a database, just some bytes \x01\x02\x03 that a broken disk left");
  writeBytes(path + "-wal", "half a journal");
  writeBytes(path + "-shm", "shared memory");
}

void damagedPage(const std::string& path) {
  {
    // A log of its own keeps anything written during preparation out of the fixture's log_, which
    // the test later inspects.
    engine::Log log;
    log.setEcho(false);
    auto s = platform::openSqliteSettings(path, log);
    // 400 values of 200 bytes are 80,000 bytes of text, well over the 20,480 the size check below
    // asks for, so the overwritten range falls inside the file.
    for (int i = 0; i < 400; ++i) s->setText("key-" + std::to_string(i), std::string(200, 'v'));
  }
  // One more commit left in the -wal, as a kill would leave it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Closing the last connection normally copies the -wal into the database and deletes it. This
  // switch leaves the late row in the -wal, so the test has a real companion file to follow.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO settings VALUES ('late', 'int', 1)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_TRUE(fs::exists(path + "-wal"));
  // Scribble over the middle of the table's pages; the header stays valid.
  std::string bytes = readBytes(path);
  ASSERT_GT(bytes.size(), 5u * 4096u);
  // Overwrites bytes 8192 to 16383. The pattern is the low byte of i * 7, so it runs 0, 7, 14 and
  // so on, and each run damages the file in the same way.
  for (std::size_t i = 2 * 4096; i < 4 * 4096; ++i) bytes[i] = static_cast<char>(i * 7);
  writeBytes(path, bytes);
}

// A sound SQLite database whose table has the expected name but other columns. SQLite itself opens
// it without complaint, so only a check of the table's shape can turn it down.
void foreignDatabase(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE settings(a, b); INSERT INTO settings VALUES (1, 2)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

void directoryInTheWay(const std::string& path) {
  fs::create_directory(path);
  writeBytes(path + "/inside", "kept");
}

class UnusableFile : public SettingsFolder, public ::testing::WithParamInterface<Unusable> {};

TEST_P(UnusableFile, IsMovedAsideAndAFreshStoreStarts) {
  const std::string path = file();
  GetParam().make(path);
  // An ASSERT that fails inside make returns only from make, so the test has to stop itself here
  // rather than go on with a half-prepared file.
  if (HasFatalFailure()) return;
  const bool isDir = fs::is_directory(path);
  // Everything about the old file is read before open, since afterwards the same path holds the
  // fresh store. A directory has no bytes of its own; the file inside it is compared instead.
  const std::string before = isDir ? "" : readBytes(path);
  const bool hadWal = fs::exists(path + "-wal");
  const std::string walBefore = hadWal ? readBytes(path + "-wal") : "";

  auto s = open(path);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->all().size(), 0u);
  s->setInt("Coin", 9);

  auto aside = filesStarting("settings.db.corrupt-");
  ASSERT_GE(aside.size(), 1u);
  const std::string moved = aside[0];
  // regex_match must cover the whole name: eight digits, a dash, six digits. It also proves that
  // aside[0] is the main file, as a name ending in "-wal" would not match.
  EXPECT_TRUE(std::regex_match(moved, std::regex(R"(settings\.db\.corrupt-[0-9]{8}-[0-9]{6})"))) << moved;
  if (isDir)
    EXPECT_EQ(readBytes(dir_ / moved / "inside"), "kept");
  else
    EXPECT_TRUE(readBytes(dir_ / moved) == before) << "the moved file's bytes changed";
  if (hadWal) {
    EXPECT_TRUE(readBytes(dir_ / (moved + "-wal")) == walBefore) << "the moved -wal's bytes changed";
  }

  auto lines = log_.take();
  EXPECT_TRUE(anyLineHas(lines, path, (dir_ / moved).string())) << ::testing::PrintToString(lines);
  EXPECT_TRUE(anyLineHas(lines, path, GetParam().reason)) << ::testing::PrintToString(lines);

  // The fresh file is a good one: reopening keeps the new value and moves nothing.
  s.reset();
  auto again = open(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->getInt("Coin", 0), 9);
  EXPECT_TRUE(log_.take().empty());
  // The list must equal the earlier one, companions included, so a second move would show even if
  // the value survived.
  EXPECT_EQ(filesStarting("settings.db.corrupt-"), aside);
}

// Each reason is a fragment of the expected log text. The name function at the end turns the first
// field into the test's suffix, so those names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableFile,
                         ::testing::Values(Unusable{"Garbage", garbage, "not a database"},
                                           Unusable{"DamagedPage", damagedPage, "malformed"},
                                           Unusable{"ForeignTable", foreignDatabase, "not a settings file"},
                                           Unusable{"Directory", directoryInTheWay, "unable to open"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFolder, TwoFailuresInOneSecondKeepBothFiles) {
  const std::string path = file();
  writeBytes(path, "first garbage");
  // The returned store is a temporary and is gone at the end of this statement, so the file is
  // closed before the second garbage replaces it.
  ASSERT_TRUE(open(path));
  writeBytes(path, "second garbage");
  ASSERT_TRUE(open(path));
  auto aside = filesStarting("settings.db.corrupt-");
  ASSERT_EQ(aside.size(), 2u);
  // A set, because the order of the two names does not matter. Had one file replaced the other, a
  // text would be missing here.
  std::set<std::string> contents{readBytes(dir_ / aside[0]), readBytes(dir_ / aside[1])};
  EXPECT_EQ(contents, (std::set<std::string>{"first garbage", "second garbage"}));
}

TEST_F(SettingsFolder, AnEmptyFileIsAnEmptyStoreNotDamage) {
  // What a kill right after creating the file leaves behind.
  writeBytes(file(), "");
  auto s = open(file());
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->all().empty());
  EXPECT_TRUE(log_.take().empty());
  EXPECT_TRUE(filesStarting("settings.db.corrupt").empty());
}

TEST_F(SettingsFolder, MissingFoldersAreMade) {
  const std::string path = (dir_ / "a" / "b" / "settings.db").string();
  {
    auto s = open(path);
    ASSERT_TRUE(s);
    s->setText("GameName", "Quiver");
  }
  EXPECT_EQ(open(path)->getText("GameName", ""), "Quiver");
}

TEST_F(SettingsFolder, NoFileAtAllGivesNullAndSaysWhy) {
  writeBytes(file("plain-file"), "a file where a folder should be");
  // The plain file blocks the path as the direct parent in the first case and one level higher in
  // the second, where a folder would have to be made beneath it.
  for (const std::string& path : {file("plain-file") + "/settings.db", file("plain-file") + "/sub/settings.db"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(open(path), nullptr);
    auto lines = log_.take();
    // One line for each failed open. The log is taken inside the loop so that each path is matched
    // against its own message.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
  }
  EXPECT_EQ(readBytes(file("plain-file")), "a file where a folder should be");
}

TEST_F(SettingsFolder, ARelativeNameIsAPathNotAUri) {
  // With URI names on, "file:..." would be read as a URI with options; here it is a file name.
  const fs::path old = fs::current_path();
  // The name is relative, so the working folder decides where the file lands. It is process-wide
  // state and is put back after the store closes, before the check by full path.
  fs::current_path(dir_);
  {
    auto s = open("file:odd?mode=memory");
    ASSERT_TRUE(s);
    s->setInt("k", 1);
  }
  fs::current_path(old);
  // Read as a URI, mode=memory would give a database in memory and leave nothing on disk, so the
  // file's existence is the proof.
  EXPECT_TRUE(fs::exists(dir_ / "file:odd?mode=memory"));
}

}  // namespace
}  // namespace settings_test

namespace settings_test {
namespace {

// The value of `key` as another connection to the file sees it, or -1.
int seenByOthers(const std::string& path, const char* key) {
  // A second connection sees only what has been committed, which makes it the witness for when a
  // batch reaches the file. A failed open, a failed query and a missing key all give -1, so
  // callers must not store -1 as a value to look for.
  sqlite3* db = nullptr;
  int out = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      out = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  }
  // Outside the if because sqlite3_open_v2 can hand back a handle even when it fails, and that
  // handle must be closed too.
  sqlite3_close_v2(db);
  return out;
}

TEST_F(SettingsFolder, ABatchReachesTheFileWholeWhenItsOutermostScopeEnds) {
  const std::string path = file();
  auto s = open(path);
  ASSERT_TRUE(s);
  // Written before any batch, so the file holds 50. That is the old value the other connection
  // must go on seeing while the batch changes it to 40.
  s->setInt("Coin", 50);
  {
    engine::SettingsBatch outer(*s);
    s->setInt("Coin", 40);
    {
      // The inner scope ends first and must not commit: its shield count stays invisible to the
      // other connection until the outer scope closes.
      engine::SettingsBatch inner(*s);
      s->setInt("NumberOfShield", 2);
      s->remove("Lock");
    }
    // Inside the batch the game reads its own writes; the file has none of them yet.
    EXPECT_EQ(s->getInt("Coin", 0), 40);
    EXPECT_EQ(s->getInt("NumberOfShield", 0), 2);
    EXPECT_EQ(seenByOthers(path, "Coin"), 50);
    EXPECT_EQ(seenByOthers(path, "NumberOfShield"), -1);
    s->sync();  // a frame passing inside a batch does not split it
    EXPECT_EQ(seenByOthers(path, "NumberOfShield"), -1);
  }
  // Both values appear together once the outer scope has ended, with no further call to sync.
  EXPECT_EQ(seenByOthers(path, "Coin"), 40);
  EXPECT_EQ(seenByOthers(path, "NumberOfShield"), 2);
  s.reset();
  auto again = open(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->getInt("Coin", 0), 40);
  EXPECT_EQ(again->getInt("NumberOfShield", 0), 2);
  EXPECT_TRUE(log_.take().empty());
}

}  // namespace
}  // namespace settings_test
