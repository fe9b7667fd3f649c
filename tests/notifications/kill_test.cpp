// A process killed at any moment of a reschedule leaves the old series or the new one pending,
// never a mix and never none. A child replaces the series in a loop, each series tagged with its
// number and reported once its change returned; the parent kills it with SIGKILL at random
// moments, then reads the file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "kill_child.h"
#include "store_fixture.h"

namespace storetest {
namespace {

constexpr int kCycles = 100;

[[noreturn]] void rescheduler(const std::string& path, std::uint32_t first, int out) {
  std::string why;
  auto s = platform::SqliteNotifications::open(path, Mode::Create, why);
  if (!s) _exit(3);
  for (std::uint32_t n = first;; ++n) {
    if (!s->apply(series("series-" + std::to_string(n)), why)) _exit(4);
    if (write(out, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(5);
  }
}

TEST_F(StoreFolder, AKilledRescheduleLeavesTheOldSeriesOrTheNew) {
  const std::string path = file();
  {
    auto s = open();
    std::string why;
    ASSERT_TRUE(s->apply(series("series-0"), why)) << why;
  }
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> delayMs(0, 30);
  std::uint32_t next = 1, reported = 0;
  int cyclesWithReschedules = 0;

  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    KilledChild child;
    ASSERT_NO_FATAL_FAILURE(runAndKill(
        std::chrono::milliseconds(delayMs(rng)), [&](int out) { rescheduler(path, next, out); }, child));
    const std::string& buffer = child.reports;
    const int status = child.status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself, status " << status;
    const std::size_t whole = buffer.size() / sizeof(std::uint32_t);
    if (whole > 0) {
      ++cyclesWithReschedules;
      std::memcpy(&reported, buffer.data() + (whole - 1) * sizeof reported, sizeof reported);
    }

    // Six pending, all of one series: the last reported one, or one the child committed after it
    // (killed before it could report). Never an older one: a reported change is kept.
    auto s = open(Mode::ReadOnly);
    std::string why;
    std::vector<platform::StoredNotification> rows = s->stored(why);
    ASSERT_EQ(why, "");
    ASSERT_EQ(rows.size(), 6u);
    const std::string tag = rows[0].notification.title.substr(0, rows[0].notification.title.find(' '));
    for (int i = 0; i < 6; ++i)
      ASSERT_EQ(rows[i].notification.title, tag + " " + std::to_string(i + 1)) << "a mixed series";
    const std::uint32_t stored = static_cast<std::uint32_t>(std::stoul(tag.substr(std::strlen("series-"))));
    ASSERT_GE(stored, reported);
    ASSERT_GE(stored + 1, next) << "an older series came back";
    next = stored + 1;
  }
  // Kills must often come mid-loop, or the test proves nothing.
  EXPECT_GT(cyclesWithReschedules, kCycles / 2);
  std::printf("[ kill test ] %d cycles, %d with reschedules, last series %u\n", kCycles, cyclesWithReschedules, next - 1);
}

}  // namespace
}  // namespace storetest
