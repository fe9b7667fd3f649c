#include "engine/float_maths.h"

#include <cmath>

// Everything here is plain double arithmetic (adds, multiplies, divides, each rounded as IEEE 754
// says), so any compiler and target give the same bits. This file is compiled with
// -ffp-contract=off: a fused multiply-add would round differently where the CPU has one.

namespace engine {

namespace {

// pi/2 in two parts: the first has 33 significant bits, so k * kPio2Hi is exact for the k below.
constexpr double kPio2Hi = 0x1.921fb54400000p+0;
constexpr double kPio2Lo = 0x1.0b4611a626331p-34;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kTwoPi = 0x1.921fb54442d18p+2;
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kHalfPi = 0x1.921fb54442d18p+0;
constexpr double kQuarterPi = 0x1.921fb54442d18p-1;
// Adding and taking away 1.5 * 2^52 rounds a double below 2^51 to the nearest integer.
constexpr double kRoundTrick = 0x1.8p52;
// Beyond this the two-part reduction loses bits; a float that large is a whole number of
// radians far from any angle the game turns through, and is first brought down exactly.
constexpr double kReduceDirectly = 1e5;

/// sin and cos of r in [-pi/4, pi/4], to a few units of a double's last place.
void kernel(double r, double& s, double& c) {
  const double z = r * r;
  s = r + r * z *
              (-1.66666666666666324348e-01 +
               z * (8.33333333332248946124e-03 +
                    z * (-1.98412698298579493134e-04 +
                         z * (2.75573137070700676789e-06 +
                              z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
  c = 1.0 - 0.5 * z +
      z * z *
          (4.16666666666666019037e-02 +
           z * (-1.38888888888741095749e-03 +
                z * (2.48015872894767294178e-05 +
                     z * (-2.75573143513906633035e-07 +
                          z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
}

void sinCosDouble(float x, double& s, double& c) {
  double d = x;
  if (d == 0) {  // the polynomial would turn -0 into +0
    s = d;
    c = 1;
    return;
  }
  if (!(std::fabs(d) < kReduceDirectly)) {
    // fmod is exact, so every C library gives the same remainder; NaN and infinities stay NaN.
    d = std::fmod(d, kTwoPi);
    if (d != d) {
      s = c = d;
      return;
    }
  }
  const double k = (d * kTwoOverPi + kRoundTrick) - kRoundTrick;
  const double r = (d - k * kPio2Hi) - k * kPio2Lo;
  double ks = 0, kc = 0;
  kernel(r, ks, kc);
  switch (static_cast<long long>(k) & 3) {
    case 0: s = ks; c = kc; break;
    case 1: s = kc; c = -ks; break;
    case 2: s = -ks; c = -kc; break;
    default: s = -kc; c = ks; break;
  }
}

// atan(t) for t >= 0 in double: t is moved near one of 0, 0.5, 1, 1.5 or infinity, and a
// polynomial finishes the job.
constexpr double kAtanHi[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                              9.82793723247329054082e-01, 1.57079632679489655800e+00};
constexpr double kAtanLo[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                              1.39033110312309984516e-17, 6.12323399573676603587e-17};
constexpr double kAtanT[] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01,
                             1.42857142725034663711e-01,  -1.11111104054623557880e-01,
                             9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                             6.66107313738753120669e-02,  -5.83357013379057348645e-02,
                             4.97687799461593236017e-02,  -3.65315727442169155270e-02,
                             1.62858201153657823623e-02};

double atanNonNegative(double t) {
  if (t >= 0x1p66) return kAtanHi[3] + kAtanLo[3];
  int id = -1;
  if (t >= 0.4375) {
    if (t < 1.1875) {
      if (t < 0.6875) {
        id = 0;
        t = (2.0 * t - 1.0) / (2.0 + t);
      } else {
        id = 1;
        t = (t - 1.0) / (t + 1.0);
      }
    } else if (t < 2.4375) {
      id = 2;
      t = (t - 1.5) / (1.0 + 1.5 * t);
    } else {
      id = 3;
      t = -1.0 / t;
    }
  }
  const double z = t * t, w = z * z;
  const double s1 = z * (kAtanT[0] + w * (kAtanT[2] + w * (kAtanT[4] + w * (kAtanT[6] +
                                                                          w * (kAtanT[8] + w * kAtanT[10])))));
  const double s2 = w * (kAtanT[1] + w * (kAtanT[3] + w * (kAtanT[5] + w * (kAtanT[7] + w * kAtanT[9]))));
  if (id < 0) return t - t * (s1 + s2);
  return kAtanHi[id] - ((t * (s1 + s2) - kAtanLo[id]) - t);
}

}  // namespace

float sin(float x) {
  double s = 0, c = 0;
  sinCosDouble(x, s, c);
  return static_cast<float>(s);
}

float cos(float x) {
  double s = 0, c = 0;
  sinCosDouble(x, s, c);
  return static_cast<float>(c);
}

void sinCos(float x, float& s, float& c) {
  double ds = 0, dc = 0;
  sinCosDouble(x, ds, dc);
  s = static_cast<float>(ds);
  c = static_cast<float>(dc);
}

float atan2(float y, float x) {
  if (x != x || y != y) return x + y;
  const double dy = y, dx = x;
  double r = 0;
  if (y == 0) {
    // atan2(±0, +0 or more) = ±0; atan2(±0, -0 or less) = ±pi.
    r = std::signbit(x) ? kPi : 0.0;
  } else if (std::isinf(x)) {
    if (std::isinf(y)) r = x > 0 ? kQuarterPi : 3 * kQuarterPi;
    else r = x > 0 ? 0.0 : kPi;
  } else if (x == 0 || std::isinf(y)) {
    r = kHalfPi;
  } else {
    r = atanNonNegative(std::fabs(dy / dx));
    if (x < 0) r = kPi - r;
  }
  return static_cast<float>(std::copysign(r, dy));
}

}  // namespace engine

// The C library's names for the same functions, for every caller in the program (see the
// header). Declared here rather than taken from <math.h>, which declares sincosf only for GNU.
extern "C" {
float sinf(float x) { return engine::sin(x); }
float cosf(float x) { return engine::cos(x); }
void sincosf(float x, float* s, float* c) { engine::sinCos(x, *s, *c); }
float atan2f(float y, float x) { return engine::atan2(y, x); }
}
