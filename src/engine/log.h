// Logging. Lines go to standard error and are kept until the script runner's next dump takes them.
// Messages are plain text; a few are the game's own words, kept as they stand.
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
  enum class Level { Info, Warning, Error };
  void info(std::string_view msg) { write(Level::Info, msg); }
  void warning(std::string_view msg) { write(Level::Warning, msg); }
  void error(std::string_view msg) { write(Level::Error, msg); }
  void write(Level level, std::string_view msg);
  /// Lines written since the last take(), oldest first.
  std::vector<std::string> take();
  /// Silences standard error (tests); lines are still kept.
  void setEcho(bool echo) { echo_ = echo; }

 private:
  std::vector<std::string> pending_;
  bool echo_ = true;
};

}  // namespace engine
