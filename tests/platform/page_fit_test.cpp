// How the browser build's window fits its page: SDL's window at the canvas's whole CSS pixels,
// drawn at the device's pixel ratio as SDL computes it, and the sign on a portrait screen.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/web/page_fit.h"

using platform::web::fitPage;
using platform::web::PageFit;

TEST(PageFit, PhonesAndDesktopsInBothOrientations) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double w, h, ratio;
    PageFit want;
  };
  const Case cases[] = {
      {"phone, landscape", 915, 412, 2.625, {915, 412, 2401, 1081, 2.625, false}},
      {"phone, portrait", 412, 915, 2.625, {412, 915, 1081, 2401, 2.625, true}},
      {"fractional CSS size", 411.43, 731.2, 3.5, {411, 731, 1438, 2558, 3.5, true}},
      {"desktop", 1280, 720, 1, {1280, 720, 1280, 720, 1, false}},
      {"zoomed desktop", 1163.6, 654.5, 1.1, {1163, 654, 1279, 719, 1.1, false}},
      {"square counts as landscape", 600, 600, 2, {600, 600, 1200, 1200, 2, false}},
      {"not laid out yet", 0, 0, 2, {1, 1, 2, 2, 2, false}},
      {"no ratio reported", 800, 450, 0, {800, 450, 800, 450, 1, false}},
      {"broken reports", nan, -5, nan, {1, 1, 1, 1, 1, false}},
      {"endless reports", inf, 300, inf, {1, 300, 1, 300, 1, true}},
  };
  for (const Case& c : cases) {
    PageFit f = fitPage(c.w, c.h, c.ratio);
    EXPECT_EQ(f.windowWidth, c.want.windowWidth) << c.name;
    EXPECT_EQ(f.windowHeight, c.want.windowHeight) << c.name;
    EXPECT_EQ(f.drawableWidth, c.want.drawableWidth) << c.name;
    EXPECT_EQ(f.drawableHeight, c.want.drawableHeight) << c.name;
    EXPECT_DOUBLE_EQ(f.pixelRatio, c.want.pixelRatio) << c.name;
    EXPECT_EQ(f.portrait, c.want.portrait) << c.name;
  }
}

TEST(PageFit, TheDrawableSizeIsSdlsSinglePrecisionProduct) {
  // SDL keeps the ratio as a float and multiplies the whole window size by it. A product in
  // double precision is a pixel off for hundreds of widths at some ratios (0.8999999761581421 is
  // what a browser reports at 90 % zoom: 10 CSS pixels are 9 device pixels to SDL, not 8).
  for (int w = 1; w <= 4000; ++w) {
    for (double ratio : {0.8999999761581421, 1.1, 1.3, 1.5, 2.3, 2.625, 3.5}) {
      const PageFit f = fitPage(w, 100, ratio);
      const int sdl = static_cast<int>(static_cast<float>(w) * static_cast<float>(ratio));
      ASSERT_EQ(f.drawableWidth, std::max(1, sdl)) << w << " at " << ratio;
    }
  }
}
