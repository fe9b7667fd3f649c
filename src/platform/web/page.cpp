#include "platform/web/page.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <string>
#include <utility>

// The page's side: web/js/library_quiver_page.js.
extern "C" {
char* quiver_page_query();
void quiver_page_sign(int portrait);
void quiver_page_ready();
int quiver_page_hidden();
int quiver_page_own_prompt();
}

// web/js/library_quiver_device.js: the page's safe-area insets in CSS pixels (left, top, right, bottom).
extern "C" void quiver_page_safe_insets(float* out);

namespace platform::web {

namespace {

struct PageState {
  bool first = true;
  bool portrait = false;
  bool watching = false;
  std::function<void()> hidden;
};

PageState& state() {
  static PageState s;
  return s;
}

EM_BOOL visibilityChanged(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  PageState& s = state();
  if (e && e->hidden && s.hidden) s.hidden();
  return EM_FALSE;  // SDL sees the event too
}

}  // namespace

PageFit followPage(SDL_Window* window) {
  PageState& s = state();
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  const PageFit fit = fitPage(cssWidth, cssHeight, emscripten_get_device_pixel_ratio());
  if (window) {
    int w = 0, h = 0, bufferWidth = 0, bufferHeight = 0;
    SDL_GetWindowSize(window, &w, &h);
    emscripten_get_canvas_element_size("#canvas", &bufferWidth, &bufferHeight);
    // SDL reads the ratio again and sizes the canvas's pixels to match. The canvas's pixels are
    // checked too: a ratio that changed with no resize event (set before the page was laid out,
    // another screen, a zoom) leaves the CSS size as it was.
    if (w != fit.windowWidth || h != fit.windowHeight || bufferWidth != fit.drawableWidth ||
        bufferHeight != fit.drawableHeight)
      SDL_SetWindowSize(window, fit.windowWidth, fit.windowHeight);
    // A window whose CSS size stayed gets no size event from SDL, so its renderer keeps the
    // viewport of the old pixels (drawing into a corner, fingers mapped through it): the
    // viewport follows the renderer's output, which is the canvas's pixels.
    if (SDL_Renderer* renderer = SDL_GetRenderer(window)) {
      int ow = 0, oh = 0;
      SDL_Rect view{};
      SDL_GetRendererOutputSize(renderer, &ow, &oh);
      SDL_RenderGetViewport(renderer, &view);
      if (!SDL_GetRenderTarget(renderer) && (view.x != 0 || view.y != 0 || view.w != ow || view.h != oh))
        SDL_RenderSetViewport(renderer, nullptr);
    }
  }
  if (s.first || fit.portrait != s.portrait) quiver_page_sign(fit.portrait ? 1 : 0);
  s.portrait = fit.portrait;
  if (s.first) quiver_page_ready();
  s.first = false;
  return fit;
}

engine::SafeInsets safeInsets(const PageFit& fit) {
  float css[4] = {0, 0, 0, 0};  // left, top, right, bottom
  quiver_page_safe_insets(css);
  const float r = static_cast<float>(fit.pixelRatio);
  return {css[0] * r, css[1] * r, css[2] * r, css[3] * r};
}

void onPageHidden(std::function<void()> hidden) {
  PageState& s = state();
  s.hidden = std::move(hidden);
  // Registered once: a later call only swaps the handler that visibilityChanged() reads from the
  // state.
  if (!s.watching) emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, visibilityChanged);
  s.watching = true;
}

bool pageHidden() { return quiver_page_hidden() != 0; }

bool ownPromptUp() { return quiver_page_own_prompt() != 0; }

std::string pageQuery() {
  char* raw = quiver_page_query();
  std::string query = raw ? raw : "";
  std::free(raw);
  return query;
}

}  // namespace platform::web
