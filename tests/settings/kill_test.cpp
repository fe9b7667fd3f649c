// A process killed at any moment loses no write that returned, and leaves a file that opens
// intact. A child process writes settings in a loop and reports each write once it returned; the
// parent kills it with SIGKILL at random moments (often during opening, mostly mid-write), then
// reopens the file and looks for everything that was reported.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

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
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      writer(path, next, fds[1]);
    }
    close(fds[1]);

    // Read reports until the kill moment, so the writer never stalls on a full pipe.
    std::string buffer;
    auto collect = [&](int timeoutMs) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) return false;
      char chunk[4096];
      ssize_t n = read(fds[0], chunk, sizeof chunk);
      if (n <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(n));
      return true;
    };
    const auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs(rng));
    while (true) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      collect(static_cast<int>(left.count()));
    }
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    while (collect(0)) {
    }
    close(fds[0]);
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
