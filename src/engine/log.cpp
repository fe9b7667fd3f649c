/*
 * Echoes lines to standard error when enabled and buffers them, without their severity prefix,
 * until taken.
 */
#include "engine/log.h"

#include <cstdio>

namespace engine {

namespace {
constexpr std::size_t kKeep = 2000;  // lines kept for a dump; older ones are dropped
}

void Log::write(Level level, std::string_view msg) {
  if (echo_) {
    // A string_view need not end in a zero byte, so the print passes its length.
    const char* prefix = level == Level::Error ? "error: " : level == Level::Warning ? "warning: " : "";
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(msg.size()), msg.data());
  }
  if (pending_.size() >= kKeep) pending_.erase(pending_.begin());
  pending_.emplace_back(msg);
}

std::vector<std::string> Log::take() {
  std::vector<std::string> out;
  out.swap(pending_);
  return out;
}

}  // namespace engine
