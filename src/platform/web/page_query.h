// The page's address query as command-line arguments: the page takes the window's options as
// "?busy-level&seed=7", each name without its dashes. Plain C++, so the desktop's tests check it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::web {

/// One name or value of a query, its escapes undone: "%2F" is '/', '+' a space. A '%' not
/// followed by two hex digits stands for itself.
inline std::string decodeQueryPart(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

/// "busy-level&seed=7" (the query without its '?') as {"--busy-level", "--seed", "7"}. Empty
/// parts are skipped; a value may hold '=' itself. What the arguments mean is the option
/// parser's to judge.
inline std::vector<std::string> queryArguments(std::string_view query) {
  std::vector<std::string> args;
  std::size_t at = 0;
  while (at <= query.size()) {
    std::size_t end = query.find('&', at);
    if (end == std::string_view::npos) end = query.size();
    std::string_view part = query.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    std::size_t eq = part.find('=');
    args.push_back("--" + decodeQueryPart(part.substr(0, eq)));
    if (eq != std::string_view::npos) args.push_back(decodeQueryPart(part.substr(eq + 1)));
  }
  return args;
}

}  // namespace platform::web
