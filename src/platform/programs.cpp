/*
 * Reads this process's executable path from Linux's /proc and runs child programs to their end;
 * both functions leave `why` untouched on success.
 */
#include "platform/programs.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {

std::filesystem::path programFile(std::string& why) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    why = ec.message();
    return {};
  }
  return exe;
}

int runProgram(const std::vector<std::string>& args, std::string& why) {
  if (args.empty()) {
    why = "no program to run";
    return -1;
  }
  std::vector<char*> argv;
  // argv points into these writable strings, so `copy` must stay alive and unresized until the
  // spawn.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); rc != 0) {
    why = std::string(argv[0]) + ": " + std::strerror(rc);
    return -1;
  }
  int st = 0;
  // A caught signal can interrupt the wait; without the retry, `st` would still be 0, which reads
  // as exit status 0.
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(st)) {
    if (WEXITSTATUS(st) != 0) why = std::string(argv[0]) + " ended with status " + std::to_string(WEXITSTATUS(st));
    return WEXITSTATUS(st);
  }
  why = std::string(argv[0]) + " was stopped by a signal";
  return -1;
}

}  // namespace platform
