// The game's one random generator, seeded from the command line so that a headless run with the
// same seed and script gives the same result on every machine. The generator is our own
// (xoshiro128**-style over 64-bit state) so that no library's distribution can change the draws.
#pragma once

#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);
  /// Integer in [lo, hi): the upper end is excluded. hi <= lo gives lo.
  int intRange(int lo, int hi);
  /// Real in [lo, hi]: both ends included.
  float realRange(float lo, float hi);
  /// Raw 64 random bits.
  std::uint64_t next();

 private:
  std::uint64_t s_[2];
};

}  // namespace engine
