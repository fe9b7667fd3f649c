// The camera: the 16:9 view letterboxed into any window, and the pointer mapped back through it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render.h"

using engine::Camera;
using engine::Vec2;
using engine::Viewport;

TEST(Camera, FitsTheViewIntoAnyWindow) {
  struct Case {
    int w, h;
    Viewport expected;
  };
  const Case cases[] = {
      {1280, 720, {0, 0, 1280, 720}},
      {1920, 1080, {0, 0, 1920, 1080}},
      {2000, 720, {360, 0, 1280, 720}},     // wide: bars left and right
      {720, 1280, {0, 437.5f, 720, 405}},   // tall: bars above and below
      {1280, 1024, {0, 152, 1280, 720}},
      {1, 1, {0, 0.21875f, 1, 0.5625f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Viewport vp = Camera::fit(c.w, c.h);
    EXPECT_FLOAT_EQ(vp.x, c.expected.x);
    EXPECT_FLOAT_EQ(vp.y, c.expected.y);
    EXPECT_FLOAT_EQ(vp.w, c.expected.w);
    EXPECT_FLOAT_EQ(vp.h, c.expected.h);
    EXPECT_NEAR(vp.w / vp.h, Camera::kAspect, 1e-4);
  }
}

TEST(Camera, ViewCornersLandOnTheViewportCornersAndYPointsUp) {
  for (auto [w, h] : {std::pair{1280, 720}, {2000, 720}, {720, 1280}}) {
    Viewport vp = Camera::fit(w, h);
    Vec2 topLeft = Camera::worldToScreen({-Camera::kViewWidth / 2, Camera::kViewHeight / 2}, vp);
    Vec2 bottomRight = Camera::worldToScreen({Camera::kViewWidth / 2, -Camera::kViewHeight / 2}, vp);
    EXPECT_NEAR(topLeft.x, vp.x, 1e-3);
    EXPECT_NEAR(topLeft.y, vp.y, 1e-3);
    EXPECT_NEAR(bottomRight.x, vp.x + vp.w, 1e-3);
    EXPECT_NEAR(bottomRight.y, vp.y + vp.h, 1e-3);
    EXPECT_FLOAT_EQ(Camera::scale(vp), vp.h / 10.0f);
  }
  // 72 pixels per unit at 1280x720; a point above the centre is higher on screen.
  Vec2 p = Camera::worldToScreen({1, 2}, Camera::fit(1280, 720));
  EXPECT_FLOAT_EQ(p.x, 640 + 72);
  EXPECT_FLOAT_EQ(p.y, 360 - 144);
}

TEST(Camera, PointerRoundTripsThroughTheLetterbox) {
  const Vec2 points[] = {{0, 0}, {-8.8f, 4.9f}, {8.8f, -4.9f}, {3.25f, -1.5f}, {-20, 30}};
  for (auto [w, h] : {std::pair{1280, 720}, {2000, 720}, {720, 1280}, {333, 777}}) {
    Viewport vp = Camera::fit(w, h);
    for (Vec2 p : points) {
      Vec2 back = Camera::screenToWorld(Camera::worldToScreen(p, vp), vp);
      EXPECT_NEAR(back.x, p.x, 1e-3) << w << "x" << h;
      EXPECT_NEAR(back.y, p.y, 1e-3) << w << "x" << h;
    }
  }
  // A click in the bar of a wide window maps outside the view, never into it.
  Vec2 inBar = Camera::screenToWorld({100, 360}, Camera::fit(2000, 720));
  EXPECT_LT(inBar.x, -Camera::kViewWidth / 2);
}

TEST(Camera, AWindowWithNoAreaGivesFiniteValues) {
  for (auto [w, h] : {std::pair{0, 0}, {0, 720}, {1280, 0}, {-5, -5}}) {
    Viewport vp = Camera::fit(w, h);
    Vec2 p = Camera::screenToWorld({10, 10}, vp);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_GE(vp.w, 0);
    EXPECT_GE(vp.h, 0);
  }
}

// A phone's notch and home indicator: the view keeps clear of the insets, centred as far as they
// allow; insets narrower than the bars change nothing, and nonsense insets are bounded.
TEST(Camera, KeepsTheViewClearOfTheSafeAreaInsets) {
  struct Case {
    const char* what;
    int w, h;
    engine::SafeInsets safe;
    Viewport expected;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"none", 2532, 1170, {}, {226, 0, 2080, 1170}},
      {"a notch narrower than the bar", 2532, 1170, {141, 0, 141, 0}, {226, 0, 2080, 1170}},
      {"the home indicator", 2532, 1170, {141, 0, 141, 63}, {(2532 - 1968) / 2.0f, 0, 1968, 1107}},
      {"a notch on a 16:9 screen", 1280, 720, {40, 0, 0, 0}, {40, 11.25f, 1240, 697.5f}},
      // Not a number or below zero: none; beyond a quarter of the side: a quarter.
      {"nonsense", 1280, 720, {nan, -5, 1e9f, 0}, {0, 90, 960, 540}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Viewport vp = Camera::fit(c.w, c.h, c.safe);
    EXPECT_NEAR(vp.x, c.expected.x, 0.5f);
    EXPECT_NEAR(vp.y, c.expected.y, 0.5f);
    EXPECT_NEAR(vp.w, c.expected.w, 0.5f);
    EXPECT_NEAR(vp.h, c.expected.h, 0.5f);
  }
}
