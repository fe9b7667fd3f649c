// How the game's window fits the page: the arithmetic, kept apart from the page so that it runs
// in the desktop's tests too.
//
// The canvas fills the page (its size is set by the page's style, in CSS pixels). SDL's window is
// the canvas's CSS size, whole pixels; what is drawn is that size times the device's pixel ratio,
// so a phone's screen is drawn at its own resolution and the pointer (in CSS pixels) maps through
// the same ratio. On a screen taller than wide the game cannot be played with one thumb across
// it: the page shows a "turn your phone" sign over the game.
#pragma once

#include <cmath>

namespace platform::web {

struct PageFit {
  int windowWidth = 1, windowHeight = 1;      // SDL's window: CSS pixels
  int drawableWidth = 1, drawableHeight = 1;  // what is drawn: device pixels
  double pixelRatio = 1;                      // the ratio used
  bool portrait = false;                      // the "turn your phone" sign shows
  bool operator==(const PageFit&) const = default;
};

/// The fit for a canvas of `cssWidth` x `cssHeight` CSS pixels on a device of `pixelRatio`.
/// Fractions of a CSS pixel are dropped (as SDL drops them); the drawable size is the window's
/// times the ratio, dropping fractions, computed in single precision as SDL computes it (so the
/// two never differ by a pixel). A size or ratio that is not a positive number (a page not laid
/// out yet, a broken report) counts as 1.
inline PageFit fitPage(double cssWidth, double cssHeight, double pixelRatio) {
  auto whole = [](double v) { return std::isfinite(v) && v >= 1 ? static_cast<int>(std::floor(v)) : 1; };
  PageFit f;
  f.pixelRatio = std::isfinite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1;
  f.windowWidth = whole(cssWidth);
  f.windowHeight = whole(cssHeight);
  const float ratio = static_cast<float>(f.pixelRatio);
  f.drawableWidth = whole(static_cast<float>(f.windowWidth) * ratio);
  f.drawableHeight = whole(static_cast<float>(f.windowHeight) * ratio);
  f.portrait = f.windowHeight > f.windowWidth;
  return f;
}

}  // namespace platform::web
