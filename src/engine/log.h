// Logging. Lines go to standard error and are kept until the script runner's next dump takes them.
// Messages are plain text; a few are the game's own words, kept as they stand.
//
// Repeats are folded: a line equal (in text and level) to one of the last two different lines
// written is counted instead of written, and the count comes out as one line,
// `"<line>" repeated N times` (N, 2 or more: the copies not written; a single copy is written
// as itself): just before the next different line, when the lines are taken for a dump (the
// next line after a dump is written in full), and once a count has waited kFoldFrames frames.
// So a line written every frame costs one line a second or so, however long it goes on, and
// two that take turns cost two. All of it follows the lines and the frames alone, so a
// headless run gives the same lines every time.
//
// Debug lines (per-shot chatter) are dropped unless the log is verbose (`--verbose`); when it
// is, they are written and folded like the others.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Text from outside (an address, a server's words) made fit for one log line: control
/// characters are shown as \xNN, and a text longer than `max` bytes is cut with "...".
std::string logSafe(std::string_view text, std::size_t max = 300);

class Log {
 public:
  enum class Level { Debug, Info, Warning, Error };
  Log() = default;
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  /// Writes what is still counted to standard error.
  ~Log();
  void debug(std::string_view msg) { write(Level::Debug, msg); }
  void info(std::string_view msg) { write(Level::Info, msg); }
  void warning(std::string_view msg) { write(Level::Warning, msg); }
  void error(std::string_view msg) { write(Level::Error, msg); }
  void write(Level level, std::string_view msg);
  /// Lines written since the last take(), oldest first, ending with the counts of repeats not
  /// written yet.
  std::vector<std::string> take();
  /// Silences standard error (tests); lines are still kept.
  void setEcho(bool echo) { echo_ = echo; }
  /// End of a frame (the World calls it): counts that have waited kFoldFrames come out.
  void endFrame();
  static constexpr unsigned kFoldFrames = 60;
  /// Whether debug lines are written.
  void setVerbose(bool verbose) { verbose_ = verbose; }
  bool verbose() const { return verbose_; }

 private:
  struct Recent {
    Level level;
    std::string text;
    std::size_t repeats = 0;  // copies counted and not written yet
    unsigned long long since = 0;  // the frame the first of them came in
  };
  void emit(Level level, std::string_view msg);
  /// Writes the count of every recent line that has one.
  void fold();
  void foldOne(Recent& r);

  std::vector<std::string> pending_;
  std::vector<Recent> recent_;  // the last different lines written, oldest first
  bool echo_ = true;
  bool verbose_ = false;
  unsigned long long frame_ = 0;  // frames ended so far
};

}  // namespace engine
