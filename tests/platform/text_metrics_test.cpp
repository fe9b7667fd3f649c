// Measuring text for layout with the painter's font, and without one.
#include <gtest/gtest.h>

#include "platform/text_metrics.h"

TEST(TextMetrics, TheFontMeasuresAsItDrawsAndNoFontFallsBackToTheEstimate) {
  auto font = platform::openFontMetrics("");
  // Proportional to the height (layout never depends on the window's size), wider for more
  // text, and truly the font's: a narrow letter measures narrower than a wide one.
  const float w30 = font->width("Coin Score : 12345", 30), w60 = font->width("Coin Score : 12345", 60);
  EXPECT_GT(w30, 0);
  EXPECT_NEAR(w60, 2 * w30, 0.01f * w30);
  EXPECT_GT(font->width("Coin Score : 123456", 30), w30);
  EXPECT_LT(font->width("iiii", 30), font->width("WWWW", 30));
  EXPECT_EQ(font->width("", 30), 0);

  // A file that is no font measures as the estimate does, rather than as nothing.
  auto none = platform::openFontMetrics("/nonexistent/font.ttf");
  engine::EstimatedTextMetrics estimate;
  EXPECT_FLOAT_EQ(none->width("Level : 40", 30), estimate.width("Level : 40", 30));
  EXPECT_FLOAT_EQ(estimate.width("Sch\xc3\xb6n", 10), 0.6f * 10 * 5);  // code points, not bytes
}
