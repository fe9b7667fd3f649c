// The engine's own float sine, cosine and arc tangent: accurate to the float, the C library's
// special values, and the C library's names routed to them for the whole program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/float_maths.h"

namespace {

std::uint32_t bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Floats spread over the ranges the game turns through (and some way beyond), from a fixed
// sequence so a failure names the same input every run.
template <typename F>
void sweep(int count, F check) {
  std::uint32_t s = 0x9e3779b9u;
  for (int i = 0; i < count; ++i) {
    s = s * 1664525u + 1013904223u;
    const float unit = static_cast<float>(static_cast<std::int32_t>(s)) / 2147483647.0f;
    const float scale = i % 3 == 0 ? 7.0f : i % 3 == 1 ? 400.0f : 0.01f;
    const float other = static_cast<float>(static_cast<std::int32_t>(s * 2654435761u)) / 2147483647.0f;
    check(unit * scale, other * 10.0f);
  }
}

}  // namespace

// The exact value rounded to a float is what the double functions give, rounded: the engine's
// results must be that (a wrong coefficient or a slip in the reduction shows as a few ulps).
TEST(FloatMaths, ResultsAreTheRoundedExactValue) {
  int wrong = 0;
  sweep(400000, [&](float x, float y) {
    const bool ok = engine::sin(x) == static_cast<float>(std::sin(static_cast<double>(x))) &&
                    engine::cos(x) == static_cast<float>(std::cos(static_cast<double>(x))) &&
                    engine::atan2(y, x) == static_cast<float>(std::atan2(static_cast<double>(y),
                                                                         static_cast<double>(x)));
    if (!ok && ++wrong <= 5) ADD_FAILURE() << "x " << x << ", y " << y;
  });
  EXPECT_EQ(wrong, 0);
}

TEST(FloatMaths, SpecialValuesAsTheCLibraryGivesThem) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float pi = 3.14159265358979f, half = pi / 2, quarter = pi / 4;
  struct Case {
    float y, x, want;
  } cases[] = {
      {0.0f, 0.0f, 0.0f},          {-0.0f, 0.0f, -0.0f},       {0.0f, -0.0f, pi},
      {-0.0f, -0.0f, -pi},         {0.0f, -3.0f, pi},          {-0.0f, 2.0f, -0.0f},
      {1.0f, 0.0f, half},          {-1.0f, -0.0f, -half},      {inf, inf, quarter},
      {-inf, -inf, -3 * quarter},  {1.0f, inf, 0.0f},          {-1.0f, -inf, -pi},
      {inf, 3.0f, half},           {1e-45f, 3e38f, 0.0f},      {3e38f, -1e-45f, half},
  };
  for (const Case& c : cases)
    EXPECT_EQ(bits(engine::atan2(c.y, c.x)), bits(c.want)) << "atan2(" << c.y << ", " << c.x << ")";
  EXPECT_TRUE(std::isnan(engine::atan2(nan, 1.0f)));
  EXPECT_TRUE(std::isnan(engine::atan2(1.0f, nan)));

  EXPECT_EQ(bits(engine::sin(-0.0f)), bits(-0.0f));
  EXPECT_EQ(bits(engine::sin(0.0f)), bits(0.0f));
  EXPECT_EQ(engine::cos(-0.0f), 1.0f);
  for (float v : {inf, -inf, nan}) {
    EXPECT_TRUE(std::isnan(engine::sin(v))) << v;
    EXPECT_TRUE(std::isnan(engine::cos(v))) << v;
  }
  // Far out the result is only the same everywhere, not accurate, but it stays a sine.
  for (float v : {1e6f, 1e10f, -3e38f}) {
    EXPECT_LE(std::fabs(engine::sin(v)), 1.0f) << v;
    EXPECT_LE(std::fabs(engine::cos(v)), 1.0f) << v;
  }
}

// The physics library and the game call the C library's names; they must reach the engine's
// functions, or the targets part again.
TEST(FloatMaths, TheCLibraryNamesAreTheEngines) {
  volatile float x = 0.7853982f, y = -2.5f;  // volatile: no folding at compile time
  float s = 0, c = 0;
  sincosf(x, &s, &c);
  sweep(2000, [&](float a, float b) {
    ASSERT_EQ(bits(sinf(a)), bits(engine::sin(a))) << a;
    ASSERT_EQ(bits(cosf(a)), bits(engine::cos(a))) << a;
    ASSERT_EQ(bits(atan2f(b, a)), bits(engine::atan2(b, a))) << b << ", " << a;
  });
  EXPECT_EQ(bits(s), bits(engine::sin(x)));
  EXPECT_EQ(bits(c), bits(engine::cos(x)));
  EXPECT_EQ(bits(std::atan2(y, x)), bits(engine::atan2(y, x)));
}
