// Stored settings against a file that another process holds locked: what a frame pays when one
// of its writes meets the lock (the write waits a few milliseconds at most, then is kept in
// memory and tried again later), beside a write to a free file.
//   settings_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/log.h"
#include "platform/sqlite_settings.h"
#include "temp_folder.h"

namespace {

// Another process that takes the write lock and holds it until it is killed.
pid_t holdLock(const std::string& file) {
  int ready[2];
  if (pipe(ready) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    char c = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                     sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK
                 ? 'y'
                 : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  char c = 'n';
  if (read(ready[0], &c, 1) != 1 || c != 'y') std::abort();
  close(ready[0]);
  close(ready[1]);
  return pid;
}

// One frame's write and the frame's retry point. With `locked`, every iteration is a write that
// meets the lock afresh (the pause between iterations outlasts the retry interval).
void frameWrite(benchmark::State& state, bool locked) {
  Folder folder;
  const std::string file = (folder.path / "settings.db").string();
  engine::Log log;
  log.setEcho(false);
  auto s = platform::openSqliteSettings(file, log);
  s->setInt("Coin", 0);
  pid_t holder = locked ? holdLock(file) : -1;
  std::fflush(stderr);
  int value = 0;
  for (auto _ : state) {
    s->setInt("Coin", ++value);
    s->sync();
    if (locked) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::milliseconds(520));
      state.ResumeTiming();
    }
  }
  if (holder > 0) {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }
}

void BM_WriteFreeFile(benchmark::State& state) { frameWrite(state, false); }
void BM_WriteMeetsLockedFile(benchmark::State& state) { frameWrite(state, true); }

BENCHMARK(BM_WriteFreeFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteMeetsLockedFile)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

BENCHMARK_MAIN();
