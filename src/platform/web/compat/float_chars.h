// Float and double text conversion with the results of the standard's std::to_chars and
// std::from_chars (plain overloads), for a standard library that lacks them. Used through the
// <charconv> of this folder by the browser and node builds; the desktop tests compare it with
// the desktop's own std::to_chars / std::from_chars.
//
// toChars gives the shortest text that reads back as the same value (the nearest one when
// several are as short), in fixed or scientific notation, whichever is shorter (fixed on a tie).
// fromChars reads what the general format reads: an optional '-', digits with an optional point
// and exponent, "inf", "infinity" or "nan" in any case, with no leading space, '+' or "0x"; a
// value out of range leaves the target alone and says so.
#pragma once

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace quiver_compat {

// Shortest round-trip digits of a finite, non-negative value: `digits` gets them without a
// point, `exponent` the decimal exponent of the first one.
template <class F>
void shortestDigits(F v, std::string& digits, int& exponent) {
  constexpr int kMax = sizeof(F) == sizeof(float) ? 9 : 17;
  char buf[64];
  for (int p = 1; p <= kMax; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(v));
    F back = sizeof(F) == sizeof(float) ? static_cast<F>(std::strtof(buf, nullptr))
                                        : static_cast<F>(std::strtod(buf, nullptr));
    if (back == v || p == kMax) break;
  }
  // buf is "d.ddde±XX" or "de±XX"
  digits.clear();
  const char* c = buf;
  for (; *c && *c != 'e'; ++c)
    if (*c != '.') digits += *c;
  exponent = std::atoi(c + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

template <class F>
std::to_chars_result toChars(char* first, char* last, F value) {
  std::string out;
  if (std::signbit(value)) out += '-';
  if (std::isnan(value)) {
    out += "nan";
  } else if (std::isinf(value)) {
    out += "inf";
  } else if (value == 0) {
    out += '0';
  } else {
    std::string digits;
    int e = 0;
    shortestDigits(std::fabs(value), digits, e);
    const int n = static_cast<int>(digits.size());
    // Fixed: digits placed around the point, zeros added as needed.
    std::string fixed;
    if (e >= n - 1) {
      // A whole number is written out exactly (the standard does so), not as its shortest
      // digits padded with zeros: 22531205120, not 22531205000. Same length either way.
      char whole[400];
      std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(std::fabs(value)));
      fixed = whole;
    } else if (e >= 0) {
      fixed = digits.substr(0, static_cast<std::size_t>(e + 1)) + '.' + digits.substr(static_cast<std::size_t>(e + 1));
    } else {
      fixed = "0." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
    }
    // Scientific: d[.ddd]e±XX, at least two exponent digits.
    std::string sci = digits.substr(0, 1);
    if (n > 1) sci += '.' + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    sci += exp;
    out += sci.size() < fixed.size() ? sci : fixed;
  }
  if (last - first < static_cast<std::ptrdiff_t>(out.size())) return {last, std::errc::value_too_large};
  std::memcpy(first, out.data(), out.size());
  return {first + out.size(), std::errc()};
}

inline bool startsNoCase(const char* p, const char* end, const char* word) {
  for (; *word; ++word, ++p)
    if (p == end || (*p | 0x20) != *word) return false;
  return true;
}

template <class F>
std::from_chars_result fromChars(const char* first, const char* last, F& value) {
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  // inf, infinity, nan, nan(chars)
  if (startsNoCase(p, last, "inf")) {
    const char* end = p + (startsNoCase(p, last, "infinity") ? 8 : 3);
    value = negative ? -HUGE_VAL : HUGE_VAL;
    return {end, std::errc()};
  }
  if (startsNoCase(p, last, "nan")) {
    const char* end = p + 3;
    if (end != last && *end == '(') {
      const char* q = end + 1;
      while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
      if (q != last && *q == ')') end = q + 1;
    }
    value = negative ? -std::numeric_limits<F>::quiet_NaN() : std::numeric_limits<F>::quiet_NaN();
    return {end, std::errc()};
  }
  // The longest run of a decimal number: digits [. digits] [e [sign] digits].
  const char* q = p;
  bool any = false;
  while (q != last && *q >= '0' && *q <= '9') ++q, any = true;
  if (q != last && *q == '.') {
    ++q;
    while (q != last && *q >= '0' && *q <= '9') ++q, any = true;
  }
  if (!any) return {first, std::errc::invalid_argument};
  if (q != last && (*q == 'e' || *q == 'E')) {
    const char* r = q + 1;
    if (r != last && (*r == '+' || *r == '-')) ++r;
    if (r != last && *r >= '0' && *r <= '9') {
      while (r != last && *r >= '0' && *r <= '9') ++r;
      q = r;
    }
  }
  // The run holds nothing strtod reads differently (no space, sign, hex or words), so it reads
  // exactly that run.
  std::string text(first, q);
  errno = 0;
  F v = sizeof(F) == sizeof(float) ? static_cast<F>(std::strtof(text.c_str(), nullptr))
                                   : static_cast<F>(std::strtod(text.c_str(), nullptr));
  if (errno == ERANGE && (v == 0 || std::isinf(v))) return {q, std::errc::result_out_of_range};
  value = v;
  return {q, std::errc()};
}

}  // namespace quiver_compat
