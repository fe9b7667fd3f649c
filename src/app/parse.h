// The text parsers that the command line, the deployment file and the script runner share. Each
// takes the whole text as one value and gives nothing for anything else: no blanks around it, no
// trailing characters, no partial number.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace app {

/// A whole number in the range of T ("42", "-7"; not "+7", "4.0" or "0x10").
template <typename T>
std::optional<T> parseWhole(std::string_view s) {
  T v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

inline std::optional<std::int64_t> parseInt64(std::string_view s) { return parseWhole<std::int64_t>(s); }

/// A finite decimal number ("0.5", "-3", "1e-3"; not "inf", "nan" or "1e999").
inline std::optional<double> parseFinite(std::string_view s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

/// "true" or "false".
inline std::optional<bool> parseBool(std::string_view s) {
  if (s == "true") return true;
  if (s == "false") return false;
  return std::nullopt;
}

/// A size "WIDTHxHEIGHT", each side a whole number from 1 to maxSide.
inline std::optional<std::pair<int, int>> parseSize(std::string_view s, int maxSide) {
  const std::size_t x = s.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  std::optional<int> w = parseWhole<int>(s.substr(0, x)), h = parseWhole<int>(s.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > maxSide || *h > maxSide) return std::nullopt;
  return std::pair{*w, *h};
}

}  // namespace app
