// The desktop backend: reminders in the settings file, beside the settings, outliving the process.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "engine/log.h"
#include "platform/sqlite_settings.h"
#include "store_fixture.h"

namespace storetest {
namespace {

using namespace std::chrono_literals;

// Exercises the reminder store against real database files. Changes go in through apply() and come
// back through pending() or stored(), often over a second connection, so that the file and not
// memory is what gets checked. The later tests cover ids across replacements, sharing one file
// with the settings store, and how files without a usable reminders table are treated.
TEST_F(StoreFolder, ASeriesIsKeptWholeAndOutlivesTheConnection) {
  // The odd 123 ms would expose a store that rounds due times to whole seconds.
  const auto from = engine::WallClock::time_point(std::chrono::milliseconds(1767225600123));
  engine::NotificationChange c = series("first", from);
  // Non-ASCII letters, both kinds of quotes and SQL text must come back as plain data.
  c.added[0].title = "İki gündür tek atış yok \"quoted\" 'x'; DROP TABLE notifications; --";
  // These fractions are exact in binary floating point, so the colours can be compared for
  // equality.
  c.added[1].color = {0.25f, 0.5f, 0.75f, 1};
  c.added[2].icon = engine::SmallIcon::Star;
  {
    // The inner scope closes the writing connection before the file is opened again.
    auto s = open();
    std::string why;
    ASSERT_TRUE(s->apply(c, why)) << why;
  }
  auto s = open(Mode::ReadOnly);
  std::vector<engine::Notification> got = s->pending();
  ASSERT_EQ(got.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].title, c.added[i].title);
    EXPECT_EQ(got[i].message, c.added[i].message);
    EXPECT_EQ(got[i].delay, c.added[i].delay);
    EXPECT_EQ(got[i].due, c.added[i].due);  // to the millisecond
    EXPECT_EQ(got[i].color, c.added[i].color);
    EXPECT_EQ(got[i].icon, c.added[i].icon);
  }
}

TEST_F(StoreFolder, ChangesReplaceOrWithdrawTheWholeSet) {
  auto s = open();
  std::string why;
  ASSERT_TRUE(s->apply(series("first"), why));
  // The second series also carries cancelAll, so six reminders remain, not twelve.
  ASSERT_TRUE(s->apply(series("second"), why));
  std::vector<engine::Notification> got = s->pending();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got.front().title, "second 1");
  EXPECT_EQ(got.back().title, "second 6");

  engine::NotificationChange cancel;
  // With nothing added, cancelAll alone empties the set.
  cancel.cancelAll = true;
  ASSERT_TRUE(s->apply(cancel, why));
  EXPECT_TRUE(s->pending().empty());
}

TEST_F(StoreFolder, IdsAreNeverReusedSoADeliveryCannotRemoveASuccessor) {
  auto s = open();
  std::string why;
  ASSERT_TRUE(s->apply(series("old"), why));
  std::vector<platform::StoredNotification> old = s->stored(why);
  ASSERT_EQ(old.size(), 6u);
  // Another process replaces the series while a delivery still holds the old ids.
  ASSERT_TRUE(s->apply(series("new"), why));
  // Removing an id that is already gone still succeeds. Had the new rows taken over the old ids,
  // these calls would delete them and the count below would drop from six.
  for (const auto& r : old) EXPECT_TRUE(s->remove(r.id, why)) << why;
  std::vector<engine::Notification> now = s->pending();
  ASSERT_EQ(now.size(), 6u);
  EXPECT_EQ(now.front().title, "new 1");
}

TEST_F(StoreFolder, SharesTheFileWithTheSettings) {
  engine::Log log;
  log.setEcho(false);
  auto settings = platform::openSqliteSettings(file(), log);
  ASSERT_TRUE(settings);
  settings->setInt("Coin", 120);
  auto s = open();
  std::string why;
  ASSERT_TRUE(s->apply(series("x"), why));
  // Written while both connections are open, after the reminders went in, so each side must cope
  // with the other's writes.
  settings->setText("CountryCode", "TR");
  // Both connections close first, so the values below are read from the file.
  settings.reset();
  s.reset();

  auto again = platform::openSqliteSettings(file(), log);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->getInt("Coin", 0), 120);
  EXPECT_EQ(again->getText("CountryCode", ""), "TR");
  EXPECT_EQ(again->all().size(), 2u);  // reminders are not settings
  EXPECT_TRUE(log.take().empty());
  EXPECT_EQ(open(Mode::ReadOnly)->pending().size(), 6u);
}

TEST_F(StoreFolder, FilesItCannotUseAreRefusedUntouched) {
  std::string why;
  // Listing or delivering never creates a file.
  EXPECT_FALSE(platform::SqliteNotifications::open(file(), Mode::ReadOnly, why));
  EXPECT_FALSE(platform::SqliteNotifications::open(file(), Mode::Existing, why));
  EXPECT_FALSE(fs::exists(file()));

  // A table of another shape under the name: refused, and left as it was.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
  // The single row holding 7 is a marker that shows later whether the table was altered.
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notifications(x); INSERT INTO notifications VALUES (7)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  // Clears any text from the two refusals above, so the search below sees only this one's reason.
  why.clear();
  EXPECT_FALSE(platform::SqliteNotifications::open(file(), Mode::Create, why));
  EXPECT_NE(why.find("not a reminders table"), std::string::npos) << why;
  // Reads the table through SQLite directly, independent of the store that refused it.
  ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT x FROM notifications", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 7);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(StoreFolder, AListingOfAFileWithoutRemindersIsEmpty) {
  engine::Log log;
  log.setEcho(false);
  // The returned settings object is a temporary, gone once this statement ends; only its file
  // stays.
  ASSERT_TRUE(platform::openSqliteSettings(file(), log));  // settings only, no reminders table yet
  auto s = open(Mode::ReadOnly);
  std::string why;
  EXPECT_TRUE(s->stored(why).empty());
  // An empty reason tells an empty listing apart from a failed one.
  EXPECT_EQ(why, "");
}

}  // namespace
}  // namespace storetest
