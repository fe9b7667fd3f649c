#include "engine/log.h"

#include <cstdio>

namespace engine {

namespace {
constexpr std::size_t kKeep = 2000;  // lines kept for a dump; older ones are dropped
}

void Log::write(Level level, std::string_view msg) {
  if (echo_) {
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

std::string logSafe(std::string_view text, std::size_t max) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < max; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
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
