#include "platform/text_metrics.h"

#include <SDL_ttf.h>

#include "platform/fonts.h"

namespace platform {
namespace {

class FontMetrics : public engine::TextMetrics {
 public:
  explicit FontMetrics(std::string path) : path_(std::move(path)) {}
  ~FontMetrics() override {
    if (font_) TTF_CloseFont(font_);
    if (ttfStarted_) TTF_Quit();
  }
  FontMetrics(const FontMetrics&) = delete;
  FontMetrics& operator=(const FontMetrics&) = delete;

  float width(std::string_view utf8, float height) override {
    if (!opened_) open();
    if (!font_ || utf8.empty()) return fallback_.width(utf8, height);
    text_.assign(utf8);  // SDL_ttf wants a terminated string; the buffer is reused
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font_, text_.c_str(), &w, &h) != 0) return fallback_.width(utf8, height);
    return static_cast<float>(w) * height / static_cast<float>(kSize);
  }

 private:
  // Large enough that rounding to whole pixels is lost in the scaling.
  static constexpr int kSize = 96;

  void open() {
    opened_ = true;
    std::string path = findFont(path_, nullptr);
    if (path.empty()) return;
    if (TTF_Init() != 0) return;
    ttfStarted_ = true;
    font_ = TTF_OpenFont(path.c_str(), kSize);
    if (!font_) return;
    // Measured with full hinting and no kerning: the one setting in which the desktop's font
    // libraries and the browser build's (other releases of both) give every width alike, so a
    // layout and everything placed by it come out the same on both. The painter draws lightly
    // hinted, a fraction of a pixel apart at the sizes drawn, and likewise without kerning.
    TTF_SetFontHinting(font_, TTF_HINTING_NORMAL);
    TTF_SetFontKerning(font_, 0);
  }

  std::string path_;
  bool opened_ = false;
  bool ttfStarted_ = false;
  TTF_Font* font_ = nullptr;
  std::string text_;
  engine::EstimatedTextMetrics fallback_;
};

}  // namespace

std::unique_ptr<engine::TextMetrics> openFontMetrics(const std::string& fontPath) {
  return std::make_unique<FontMetrics>(fontPath);
}

}  // namespace platform
