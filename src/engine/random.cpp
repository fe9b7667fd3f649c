/*
 * Expands one seed into two state words and serves integer and real draws from that single stream,
 * so call order decides each result.
 */
#include "engine/random.h"

#include <cmath>

namespace engine {

namespace {
std::uint64_t splitmix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void Random::reseed(std::uint64_t seed) {
  std::uint64_t x = seed;
  s_[0] = splitmix(x);
  s_[1] = splitmix(x);
  // An all-zero state would yield zeros forever, since shifts and xors cannot leave it.
  if (s_[0] == 0 && s_[1] == 0) s_[1] = 1;
}

std::uint64_t Random::next() {  // xorshift128+
  std::uint64_t a = s_[0];
  const std::uint64_t b = s_[1];
  s_[0] = b;
  a ^= a << 23;
  s_[1] = a ^ b ^ (a >> 17) ^ (b >> 26);
  return s_[1] + b;
}

int Random::intRange(int lo, int hi) {
  // An empty range takes no draw, so the stream does not advance.
  if (hi <= lo) return lo;
  // Widened before subtracting, as hi - lo can overflow int.
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
  const double u = static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);  // [0, 1)
  // For 3 to 7, span is 4; u = 0.9 gives k = 3, hence 6.
  auto k = static_cast<std::uint64_t>(u * static_cast<double>(span));
  if (k >= span) k = span - 1;
  return static_cast<int>(lo + static_cast<std::int64_t>(k));
}

float Random::realRange(float lo, float hi) {
  if (hi <= lo) return lo;
  const double u = static_cast<double>(next() >> 11) * (1.0 / 9007199254740991.0);  // [0, 1]
  double v = lo + (static_cast<double>(hi) - lo) * u;
  float f = static_cast<float>(v);
  return f < lo ? lo : (f > hi ? hi : f);
}

}  // namespace engine
