// Runs the built quiver binary as a child process, for the command-line and script tests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace apptest {

struct Result {
  int status = -1;  // exit status, or -1 when killed by a signal / timed out
  std::string out, err;
};

/// A child with pipes on its standard input, output and error.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) std::abort();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&fa, fd);
    std::vector<std::string> all{QUIVER_BIN};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The environment: ours (ctest sets the headless SDL drivers), with `env` added or replaced.
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
      std::string s = *e;
      bool replaced = false;
      for (const auto& x : env)
        if (s.substr(0, s.find('=') + 1) == x.substr(0, x.find('=') + 1)) replaced = true;
      if (!replaced) envs.push_back(s);
    }
    for (const auto& x : env)
      if (x.back() != '=') envs.push_back(x);  // "NAME=" removes NAME
    std::vector<char*> envp;
    for (auto& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    signal(SIGPIPE, SIG_IGN);
    if (posix_spawn(&pid_, QUIVER_BIN, &fa, nullptr, argv.data(), envp.data()) != 0) std::abort();
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
    fcntl(err_, F_SETFL, O_NONBLOCK);
  }
  ~Child() {
    closeInput();
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  void write(const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
      ssize_t n = ::write(in_, s.data() + done, s.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  void closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }

  /// Reads until a whole line is on standard output (returned without its newline), or the
  /// timeout passes (returns nullopt-like empty pair with false).
  std::pair<bool, std::string> readLine(int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (std::size_t nl = out.find('\n'); nl != std::string::npos) {
        std::string line = out.substr(0, nl);
        out.erase(0, nl + 1);
        return {true, line};
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0 || !pump(static_cast<int>(left))) return {false, {}};
    }
  }

  /// Closes standard input, reads everything and waits for the exit.
  Result finish(int timeoutMs = 60000) {
    closeInput();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out_ >= 0 || err_ >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      pump(static_cast<int>(left));
    }
    Result r;
    int st = 0;
    if (out_ >= 0 || err_ >= 0) kill(pid_, SIGKILL);
    waitpid(pid_, &st, 0);
    reaped_ = true;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = std::move(out);
    r.err = std::move(err);
    return r;
  }

  std::string out, err;

 private:
  /// Waits for output; false when both streams are closed or nothing came in time.
  bool pump(int timeoutMs) {
    pollfd fds[2];
    int n = 0;
    if (out_ >= 0) fds[n++] = {out_, POLLIN, 0};
    if (err_ >= 0) fds[n++] = {err_, POLLIN, 0};
    if (n == 0) return false;
    if (poll(fds, static_cast<nfds_t>(n), timeoutMs) <= 0) return false;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      int& fd = fds[i].fd == out_ ? out_ : err_;
      std::string& into = fds[i].fd == out_ ? out : err;
      char buf[65536];
      ssize_t got = read(fd, buf, sizeof buf);
      if (got > 0) into.append(buf, static_cast<std::size_t>(got));
      else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(fd);
        fd = -1;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  int in_ = -1, out_ = -1, err_ = -1;
};

/// Runs quiver with `args` and the given standard input to the end.
inline Result run(const std::vector<std::string>& args, const std::string& input = {},
                  const std::vector<std::string>& env = {}) {
  Child c(args, env);
  c.write(input);
  return c.finish();
}

/// A private temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quiver-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  /// Writes a file in the folder and returns its path.
  std::string write(const std::string& name, const std::string& text) const {
    std::filesystem::path p = path_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace apptest
