// A process killed at any moment loses no write that returned, and leaves a file that opens
// intact. A child process writes settings in a loop and reports each write once it returned; the
// parent kills it with SIGKILL at random moments (often during opening, mostly mid-write), then
// reopens the file and looks for everything that was reported.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "kill_child.h"
#include "settings_fixture.h"

namespace settings_test {
namespace {

constexpr int kCycles = 100;
constexpr int kSlots = 24;  // keys the writer cycles through, half integers and half texts

struct Report {
  std::uint32_t slot;
  std::uint32_t value;
};

std::string slotKey(std::uint32_t slot) {
  return (slot % 2 ? "text-" : "int-") + std::to_string(slot);
}

// The child: writes ever larger values, reporting each write after it returned. Never returns.
[[noreturn]] void writer(const std::string& path, std::uint32_t first, int out) {
  engine::Log log;
  log.setEcho(false);
  auto s = platform::openSqliteSettings(path, log);
  if (!s) _exit(3);
  for (std::uint32_t v = first;; ++v) {
    std::uint32_t slot = v % kSlots;
    if (slot % 2)
      s->setText(slotKey(slot), std::to_string(v));
    else
      s->setInt(slotKey(slot), static_cast<int>(v));
    Report r{slot, v};
    if (write(out, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(4);
  }
}

TEST_F(SettingsFolder, KilledWritersLoseNoReportedWrite) {
  const std::string path = file();
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> delayMs(0, 40);
  std::vector<std::int64_t> expected(kSlots, -1);  // highest reported value per slot
  std::uint32_t next = 1;
  int cyclesWithWrites = 0;
  long reportedWrites = 0;

  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    KilledChild child;
    ASSERT_NO_FATAL_FAILURE(runAndKill(
        std::chrono::milliseconds(delayMs(rng)), [&](int out) { writer(path, next, out); }, child));
    const std::string& buffer = child.reports;
    const int status = child.status;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself, status " << status;

    // Only whole reports count; a torn last one was never fully sent.
    const std::size_t whole = buffer.size() / sizeof(Report);
    for (std::size_t i = 0; i < whole; ++i) {
      Report r;
      std::memcpy(&r, buffer.data() + i * sizeof r, sizeof r);
      ASSERT_LT(r.slot, static_cast<std::uint32_t>(kSlots));
      expected[r.slot] = std::max<std::int64_t>(expected[r.slot], r.value);
      next = std::max(next, r.value + 1);
    }
    reportedWrites += static_cast<long>(whole);
    if (whole > 0) ++cyclesWithWrites;

    // The writer may have got further than it reported; later values start above all reported
    // ones, so "at least the reported value" stays the right check.
    {
      auto s = open(path);
      ASSERT_TRUE(s);
      for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
        if (expected[slot] < 0) continue;
        std::int64_t stored = slot % 2 ? std::stoll(s->getText(slotKey(slot), "-1"))
                                       : s->getInt(slotKey(slot), -1);
        ASSERT_GE(stored, expected[slot]) << slotKey(slot);
      }
      auto lines = log_.take();
      ASSERT_TRUE(lines.empty()) << lines[0];
    }
    ASSERT_EQ(integrity(path), "ok");
    ASSERT_TRUE(filesStarting("settings.db.corrupt").empty());
  }
  // Kills must have come mid-write often, or the test proves nothing.
  EXPECT_GT(cyclesWithWrites, kCycles / 2);
  std::printf("[ kill test ] %d cycles, %d with reported writes, %ld writes reported\n", kCycles,
              cyclesWithWrites, reportedWrites);
}

}  // namespace
}  // namespace settings_test
