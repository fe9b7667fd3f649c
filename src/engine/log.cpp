/*
 * Keeps log lines in pending_ and echoes them to stderr, counting repeats instead of writing them.
 * A message matching an entry of recent_ only raises its count; others go through emit(). Open
 * counts become lines in foldOne(), reached from fold() and endFrame().
 */
#include "engine/log.h"

#include <cstdio>

namespace engine {

namespace {
constexpr std::size_t kKeep = 2000;  // lines kept for a dump; older ones are dropped
constexpr std::size_t kRecent = 2;   // how far back a repeat is looked for
}  // namespace

Log::~Log() {
  if (echo_) fold();
}

void Log::write(Level level, std::string_view msg) {
  if (level == Level::Debug && !verbose_) return;
  for (Recent& r : recent_) {
    if (r.level == level && r.text == msg) {
      // Only the first copy stamps the frame, so steady repeats cannot postpone their count:
      // stamped at frame 10, it comes out when frame_ reaches 70.
      if (r.repeats++ == 0) r.since = frame_;
      return;
    }
  }
  // Must precede the erase below, which would drop the oldest entry with its unwritten count.
  fold();
  emit(level, msg);
  if (recent_.size() >= kRecent) recent_.erase(recent_.begin());
  recent_.push_back({level, std::string(msg)});
}

void Log::emit(Level level, std::string_view msg) {
  if (echo_) {
    const char* prefix = level == Level::Error     ? "error: "
                         : level == Level::Warning ? "warning: "
                         : level == Level::Debug   ? "debug: "
                                                   : "";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(msg.size()), msg.data());
  }
  if (pending_.size() >= kKeep) pending_.erase(pending_.begin());
  pending_.emplace_back(msg);
}

void Log::foldOne(Recent& r) {
  if (r.repeats == 1)
    emit(r.level, r.text);  // one copy: the line itself says it best
  else
    emit(r.level, "\"" + r.text + "\" repeated " + std::to_string(r.repeats) + " times");
  r.repeats = 0;
}

void Log::fold() {
  for (Recent& r : recent_)
    if (r.repeats > 0) foldOne(r);
}

void Log::endFrame() {
  ++frame_;
  for (Recent& r : recent_)
    if (r.repeats > 0 && frame_ - r.since >= kFoldFrames) foldOne(r);
}

std::vector<std::string> Log::take() {
  // Runs before the swap so the counts land in the returned lines.
  fold();
  recent_.clear();
  std::vector<std::string> out;
  out.swap(pending_);
  return out;
}

std::string logSafe(std::string_view text, std::size_t max) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < max; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A newline becomes \x0a, while bytes from 0x80 up pass unchanged; max counts input bytes, so
    // escapes can lengthen the result.
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > max) out += "...";
  return out;
}

}  // namespace engine
