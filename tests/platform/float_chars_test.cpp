// The browser build's float text conversions against the desktop's std::to_chars and
// std::from_chars: the same text for the same value, the same value for the same text, so dumps
// written in either build read alike.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "platform/web/compat/float_chars.h"

namespace {

// Gives the reference text. The overload without a format or precision picks the shortest text
// that reads back to the same value, so 64 bytes are ample: the longest double, such as
// -2.2250738585072014e-308, takes 24 characters. Nothing terminates the text, so its end comes
// from r.ptr.
template <class F>
std::string standardText(F v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
template <class F>
std::string compatText(F v) {
  char buf[64];
  auto r = quiver_compat::toChars(buf, buf + sizeof buf, v);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buf, r.ptr);
}

TEST(FloatChars, WritesWhatTheStandardWrites) {
  // Powers of ten and small fractions sit around the switch between plain and exponent form. The
  // shorter one wins and a tie goes to plain: 0.000123 and 1.23e-04 both take 8 characters, so the
  // former is expected. 9007199254740993.0 is 2^53 + 1, which the literal rounds to
  // 9007199254740992.
  const double doubles[] = {0.0, -0.0, 1.0, -1.5, 0.1, 1.0 / 3.0, 100.0, 1e15, 1e16, 1e17, 1e21, 1e22,
                            123456789012345678.0, 1e-5, 1e-7, 0.000123, 5e-324, 2.2250738585072014e-308,
                            1.7976931348623157e308, 9007199254740993.0, 0.3, 2.5e-3,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (double d : doubles) EXPECT_EQ(compatText(d), standardText(d)) << d;
  const float floats[] = {0.0f, 1.0f, 0.1f, 16777216.0f, 16777217.0f, 1e10f, 3.4028235e38f, 1e-45f,
                          1.17549435e-38f, 0.3f, -2.75f, 1e7f, 1.5e-5f};
  for (float f : floats) EXPECT_EQ(compatText(f), standardText(f)) << f;
}

TEST(FloatChars, WritesWhatTheStandardWritesForRandomBitPatterns) {
  // The fixed seed repeats the same bit patterns on each run. Random bits spread over the
  // exponents, so huge and tiny values come up as often as ordinary ones.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (f != f) continue;  // NaN payloads print alike anyway
    ASSERT_EQ(compatText(f), standardText(f)) << std::bit_cast<std::uint32_t>(f);
    double d = std::bit_cast<double>(rng());
    if (d != d) continue;
    ASSERT_EQ(compatText(d), standardText(d)) << std::bit_cast<std::uint64_t>(d);
  }
  // Values on a game's scale, where most dumped numbers lie.
  std::uniform_real_distribution<float> game(-2000.0f, 2000.0f);
  for (int i = 0; i < 200000; ++i) {
    float f = game(rng);
    ASSERT_EQ(compatText(f), standardText(f)) << std::bit_cast<std::uint32_t>(f);
  }
}

TEST(FloatChars, ReadsWhatTheStandardReads) {
  const char* texts[] = {"0", "-0", "1", "1.5", "-2.25e3", "1e-400", "1e400", "-1e400", ".5", "5.",
                         "1e", "1e+", "1e+5x", "0x10", "+1", " 1", "inf", "-INF", "infinity", "infinit",
                         "nan", "NaN(123)", "nan(", "", "-", ".", "e5", "12.34.56", "3.4028236e38",
                         "1e-46", "4.9e-324", "2.5e-3"};
  for (const char* t : texts) {
    const std::string s(t);
    // Both start at 42 because std::from_chars leaves its value alone when nothing parses; for
    // "+1" or " 1" the compat version must leave 42 too.
    double want = 42, got = 42;
    auto a = std::from_chars(s.data(), s.data() + s.size(), want);
    auto b = quiver_compat::fromChars(s.data(), s.data() + s.size(), got);
    EXPECT_EQ(b.ec, a.ec) << "'" << t << "'";
    // How far reading got matters as well: "1e+5x" stops after four characters, "1e+" after one,
    // "infinit" after three.
    EXPECT_EQ(b.ptr - s.data(), a.ptr - s.data()) << "'" << t << "'";
    if (want == want) {
      // Comparing bits tells -0 from 0, which == would not.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << "'" << t << "'";
    }
    // Float has its own limits: 3.4028236e38 and 1e-46 fit a double but are out of range here.
    float wantF = 42, gotF = 42;
    auto c = std::from_chars(s.data(), s.data() + s.size(), wantF);
    auto d = quiver_compat::fromChars(s.data(), s.data() + s.size(), gotF);
    EXPECT_EQ(d.ec, c.ec) << "'" << t << "' as float";
    EXPECT_EQ(d.ptr - s.data(), c.ptr - s.data()) << "'" << t << "' as float";
    if (wantF == wantF) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(gotF), std::bit_cast<std::uint32_t>(wantF)) << "'" << t << "'";
    }
  }
}

TEST(FloatChars, ReadsBackWhatItWrites) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 100000; ++i) {
    double d = std::bit_cast<double>(rng());
    if (d != d) continue;
    std::string s = compatText(d);
    double back = 0;
    auto r = quiver_compat::fromChars(s.data(), s.data() + s.size(), back);
    ASSERT_EQ(r.ec, std::errc()) << s;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(d)) << s;
  }
}

TEST(FloatChars, SaysWhenTheTextDoesNotFit) {
  char buf[4];
  // "0.125" needs five characters and the buffer holds four; on failure the returned pointer must
  // be the buffer's end.
  auto r = quiver_compat::toChars(buf, buf + sizeof buf, 0.125);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
  EXPECT_EQ(r.ptr, buf + sizeof buf);
}

}  // namespace
