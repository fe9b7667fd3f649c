/*
 * Opens an address by spawning a launcher program and keeping its process id until it has ended.
 * Starting a launcher, polling and destruction all collect finished ones without blocking, so one
 * still running at destruction is not waited for.
 */
#include "platform/xdg_browser.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace platform {

namespace {

class XdgBrowser : public engine::Browser {
 public:
  explicit XdgBrowser(const char* program) : program_(program) {}
  ~XdgBrowser() override { reap(); }
  void poll() override {
    if (!children_.empty()) reap();
  }

 protected:
  bool launch(const std::string& url) override {
    reap();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output of the runner carries results: the launcher's chatter goes nowhere.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = program_;
    // The argument list must end with a null pointer; the spawn call takes non-const strings but
    // does not change them.
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn call returns its error number instead of setting errno. Zero means only that the
    // launcher started, not that a page opened.
    if (rc != 0) {
      if (log()) log()->error("browser: cannot start " + program + ": " + std::strerror(rc));
      return false;
    }
    children_.push_back(pid);
    return true;
  }

 private:
  /// Collects launchers that have ended; only our own children, never anyone else's.
  void reap() {
    std::erase_if(children_, [](pid_t pid) {
      int status = 0;
      pid_t r = waitpid(pid, &status, WNOHANG);
      // Zero means still running, so the id stays for the next pass; ECHILD means there is nothing
      // left to collect.
      return r == pid || (r < 0 && errno == ECHILD);
    });
  }

  std::string program_;
  std::vector<pid_t> children_;
};

}  // namespace

std::unique_ptr<engine::Browser> makeXdgBrowser(const char* program) {
  return std::make_unique<XdgBrowser>(program);
}

}  // namespace platform
