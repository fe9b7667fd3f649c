// How deep JSON from outside may nest. The game's answers (the promo file, the geolocation
// answer) are flat objects; an answer nested far deeper is refused before it is decoded, so it
// costs neither a deep document nor a deep walk.
#pragma once

#include <string_view>

namespace engine {

/// Objects and lists inside one another, the outermost counting as one.
inline constexpr int kMaxJsonDepth = 64;

/// True when no part of `text` is nested deeper than `max` (brackets inside strings do not
/// count). Says nothing else about whether the text is JSON.
inline bool jsonDepthWithin(std::string_view text, int max = kMaxJsonDepth) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max) return false;
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    }
  }
  return true;
}

}  // namespace engine
