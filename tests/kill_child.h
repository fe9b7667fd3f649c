// Runs work in a child process and kills it with SIGKILL at a chosen moment, keeping whatever it
// reported through a pipe before it died. For tests of what survives a process killed mid-write.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

/// What a killed child had reported, and how it ended.
struct KilledChild {
  std::string reports;  // every byte the child wrote to its pipe
  int status = 0;       // as waitpid gives it
};

/// Forks a child that runs `work(fd)`, which reports to `fd` and never returns. The parent reads
/// the reports until `after` has passed, so the child never stalls on a full pipe, kills the
/// child, then reads what is left. With `readyBytes`, `after` counts from the moment the child
/// has reported that many bytes (its set-up is done), so the kill falls in the work that
/// follows; a child that never gets ready is killed after 20 s. Use under
/// ASSERT_NO_FATAL_FAILURE.
template <class Work>
void runAndKill(std::chrono::milliseconds after, Work work, KilledChild& out, std::size_t readyBytes = 0) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fflush(nullptr);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    work(fds[1]);
    _exit(127);  // not reached: the work ends only by its own _exit or the kill
  }
  close(fds[1]);
  out.reports.clear();
  auto collect = [&](int timeoutMs) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char chunk[4096];
    ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n <= 0) return false;
    out.reports.append(chunk, static_cast<std::size_t>(n));
    return true;
  };
  if (readyBytes > 0) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (out.reports.size() < readyBytes && std::chrono::steady_clock::now() < giveUp) {
      if (!collect(100)) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {  // died during its set-up
          while (collect(0)) {
          }
          close(fds[0]);
          out.status = status;
          FAIL() << "the child ended before it was ready, status " << status;
        }
      }
    }
  }
  const auto killAt = std::chrono::steady_clock::now() + after;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(killAt - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    collect(static_cast<int>(left.count()));
  }
  kill(pid, SIGKILL);
  out.status = 0;
  ASSERT_EQ(waitpid(pid, &out.status, 0), pid);
  while (collect(0)) {
  }
  close(fds[0]);
}
