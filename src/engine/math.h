// Small value types shared by the whole runtime: vectors, colours, angles.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

namespace engine {

/// a + b, held at the ends of int instead of overflowing: coins and counts that a damaged or
/// hand-edited store made huge stop at the top rather than wrap to a negative value.
constexpr int addSaturated(int a, int b) {
  int r = 0;
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT_MAX : INT_MIN;
  return r;
}

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kRadToDeg = 57.29578f;  // the factor the game code uses
inline constexpr float kDegToRad = kPi / 180.0f;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
  /// Unit vector in the same direction; the zero vector stays zero.
  Vec2 normalized() const {
    float l = length();
    return l > 1e-12f ? Vec2{x / l, y / l} : Vec2{};
  }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const Vec3&) const = default;
  constexpr Vec2 xy() const { return {x, y}; }
};

/// 8-bit RGBA colour, as images and sprites use it.
struct Color {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr bool operator==(const Color&) const = default;
  constexpr Color withAlpha(std::uint8_t alpha) const { return {r, g, b, alpha}; }
};

inline constexpr Color kWhite{255, 255, 255, 255};

/// Wraps an angle in degrees into [0, 360).
inline float wrapDegrees(float deg) {
  if (deg >= 0.0f && deg < 360.0f) return deg;  // what fmod gives, without the call
  if (deg < 0.0f && deg > -360.0f) {  // fmod leaves it as it is: the same sum as below
    const float w = deg + 360.0f;
    return w >= 360.0f ? 0.0f : w;
  }
  float w = std::fmod(deg, 360.0f);
  if (w < 0) w += 360.0f;
  if (w >= 360.0f) w = 0.0f;  // fmod of a tiny negative can round up to 360
  return w;
}

/// Rotates v by deg degrees counter-clockwise.
inline Vec2 rotate(Vec2 v, float deg) {
  float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

inline float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace engine
