#include "platform/sdl_painter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace platform {

// The engine's vertex is handed to SDL as it is: position floats and an RGBA byte colour.
static_assert(sizeof(engine::Vertex) == 12);
static_assert(offsetof(engine::Vertex, color) == 8);
static_assert(sizeof(engine::Color) == sizeof(SDL_Color));
static_assert(offsetof(engine::Color, a) == offsetof(SDL_Color, a));

namespace {
constexpr int kMinTextSize = 4;
constexpr int kMaxTextSize = 400;
constexpr SDL_Color kOutline{16, 16, 24, 255};
constexpr SDL_Color kFill{255, 255, 255, 255};
/// Farther than this from the window (in pixels) the software renderer's integers overflow.
constexpr float kLimit = float(1 << 20);
}  // namespace

std::size_t SdlPainter::KeyHash::operator()(const Key& k) const {
  return std::hash<std::string_view>{}(k.text) ^ (static_cast<std::size_t>(k.size) * 0x9E3779B97F4A7C15ull);
}

SdlPainter::SdlPainter(SDL_Renderer* renderer, const std::string& fontPath, SDL_Surface* surface)
    : renderer_(renderer), surface_(surface) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);  // geometry without texture uses it
  fonts_.reserve(kMaxFonts);
  cache_.reserve(kMaxTextures + 1);  // no rehash, so a reused entry moves without allocating
  SDL_RendererInfo info{};
  truncates_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name && SDL_strcmp(info.name, "software") == 0;
  // Lines are kept in the format a texture made from the font library's picture would have:
  // its own where the renderer has it, otherwise the renderer's first with alpha.
  textureFormat_ = SDL_PIXELFORMAT_ARGB8888;
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.num_texture_formats > 0) {
    bool has = false;
    Uint32 alpha = 0;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
      const Uint32 f = info.texture_formats[i];
      if (f == SDL_PIXELFORMAT_ARGB8888) has = true;
      if (!alpha && !SDL_ISPIXELFORMAT_FOURCC(f) && SDL_ISPIXELFORMAT_ALPHA(f)) alpha = f;
    }
    if (!has && alpha) textureFormat_ = alpha;
  }
  if (fontPath.empty()) {
    fontError_ = "no font file";
    return;
  }
  std::ifstream in(fontPath, std::ios::binary | std::ios::ate);
  std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size > 0 && size < (std::streamoff(64) << 20)) {  // fonts are a few hundred kilobytes
    fontData_.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(fontData_.data()), size)) fontData_.clear();
  }
  if (fontData_.empty()) {
    fontError_ = "font file \"" + fontPath + "\" cannot be read";
    return;
  }
  if (TTF_Init() != 0) {
    fontError_ = std::string("SDL_ttf cannot start: ") + TTF_GetError();
    fontData_.clear();
    return;
  }
  ttfStarted_ = true;
  if (!font(32)) {  // prove the file is a font now rather than at the first label
    fontError_ = "\"" + fontPath + "\" is not a usable font: " + TTF_GetError();
    fontData_.clear();
  }
}

SdlPainter::~SdlPainter() {
  kept_.clear();  // drawing after the last frame was shown shows nothing
  if (open_ && open_->texture) SDL_SetRenderTarget(renderer_, nullptr);
  for (Layer& l : layers_)
    if (l.texture) SDL_DestroyTexture(l.texture);
  layers_.clear();
  for (auto& [key, e] : cache_) SDL_DestroyTexture(e.texture);
  cache_.clear();
  for (SDL_Surface*& c : composed_) {
    if (c) SDL_FreeSurface(c);
    c = nullptr;
  }
  for (auto& [slot, e] : pictures_) SDL_DestroyTexture(e.texture);
  pictures_.clear();
  for (Font& f : fonts_) {
    TTF_CloseFont(f.fill);
    TTF_CloseFont(f.outline);
  }
  fonts_.clear();
  if (ttfStarted_) TTF_Quit();
}

void SdlPainter::clear(engine::Color c) {
  finish();  // normally done already, before the last frame was shown
  clearColor_ = c;
  raster::Target t;
  if (direct(&t)) {
    // SDL_RenderClear is an unblended fill of the whole picture.
    keep(raster::rectangle(t, 0, 0, t.width, t.height, c, false), std::size_t(t.width) * t.height / 64);
    clearKept_ = true;
  } else {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
  }
  ++frames_;
  if (frames_ % 60 == 0) {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
      if (frames_ - it->second.lastFrame > kPictureIdleFrames) {
        SDL_DestroyTexture(it->second.texture);
        it = pictures_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

void SdlPainter::picture(std::uint64_t slot, const engine::Picture& p, std::uint64_t version,
                         const engine::Vec2 quad[4], engine::Color tint) {
  if (!p.valid()) return;
  finish();
  PictureEntry& e = pictures_[slot];
  if (!e.texture || e.w != p.width || e.h != p.height) {
    if (e.texture) SDL_DestroyTexture(e.texture);
    e = {};
    e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                  p.width, p.height);
    if (!e.texture) {
      pictures_.erase(slot);
      return;
    }
    e.w = p.width;
    e.h = p.height;
  }
  e.lastFrame = frames_;
  if (e.version != version) {
    SDL_UpdateTexture(e.texture, nullptr, p.rgba.data(), p.width * 4);
    e.version = version;
    // An opaque picture (a video's frames) is copied without blending, which the software
    // renderer does several times faster.
    e.opaque = true;
    for (std::size_t i = 3; i < p.rgba.size() && e.opaque; i += 4) e.opaque = p.rgba[i] == 255;
  }
  SDL_SetTextureBlendMode(e.texture, e.opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(e.texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(e.texture, tint.a);
  if (quad[0].y == quad[1].y && quad[1].x == quad[2].x && quad[0].x < quad[1].x && quad[0].y < quad[3].y) {
    // Upright: a plain copy, which the software renderer does far faster than triangles.
    SDL_FRect dst{quad[0].x, quad[0].y, quad[1].x - quad[0].x, quad[3].y - quad[0].y};
    if (truncates_) dst = {std::round(dst.x), std::round(dst.y), std::round(dst.w), std::round(dst.h)};
    SDL_RenderCopyF(renderer_, e.texture, nullptr, &dst);
    return;
  }
  SDL_Color white{255, 255, 255, 255};
  const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  const int index[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometryRaw(renderer_, e.texture, &quad[0].x, sizeof(engine::Vec2), &white, 0, uv,
                        2 * sizeof(float), 4, index, 6, sizeof(int));
}

void SdlPainter::copyLayer(const Layer& l) {
  finish();
  // A plain copy: the layer holds the frame's bottom exactly as it would have been drawn. SDL
  // keeps it within the clip, if one is on.
  SDL_SetTextureBlendMode(l.texture, SDL_BLENDMODE_NONE);
  ++layerCopies_;
  SDL_RenderCopy(renderer_, l.texture, nullptr, nullptr);
}

bool SdlPainter::direct(raster::Target* out) {
  if (!truncates_ || (open_ && open_->texture)) return false;
  SDL_RenderFlush(renderer_);  // what SDL has queued lands first
  SDL_Surface* s = surface_;
  if (!s) {
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    s = window ? SDL_GetWindowSurface(window) : nullptr;
  }
  if (!s || !s->pixels || SDL_MUSTLOCK(s) || SDL_GetRenderTarget(renderer_)) return false;
  const SDL_PixelFormat* f = s->format;
  if (f->BytesPerPixel != 4 || f->Rmask != 0xFF0000u || f->Gmask != 0xFF00u || f->Bmask != 0xFFu ||
      (f->Amask != 0 && f->Amask != 0xFF000000u) || s->pitch % 4 != 0)
    return false;
  float sx = 0, sy = 0;
  SDL_RenderGetScale(renderer_, &sx, &sy);
  SDL_Rect view{};
  SDL_RenderGetViewport(renderer_, &view);
  if (sx != 1.0f || sy != 1.0f || SDL_RenderIsClipEnabled(renderer_) || view.x != 0 || view.y != 0 ||
      view.w != s->w || view.h != s->h)
    return false;
  *out = {static_cast<std::uint32_t*>(s->pixels), s->pitch / 4, s->w, s->h, f->Amask != 0, 0, s->h};
  if (!kept_.empty() && (out->pixels != target_.pixels || out->pitch != target_.pitch ||
                             out->width != target_.width || out->height != target_.height))
    finish();
  target_ = *out;
  return true;
}

void SdlPainter::keep(const raster::Primitive& p, std::size_t work) {
  if (p.top >= p.bottom) return;
  const std::size_t bands = std::size_t(target_.height + kBandRows - 1) / kBandRows;
  if (bins_.size() < bands) bins_.resize(bands);
  const auto index = static_cast<std::uint32_t>(kept_.size());
  kept_.push_back(p);
  for (int b = p.top / kBandRows; b <= (p.bottom - 1) / kBandRows; ++b) bins_[std::size_t(b)].push_back(index);
  work_ += work;
}

bool SdlPainter::clip(bool on, int x, int y, int w, int h) {
  finish();  // what was kept for drawing by bands lands before the clip changes
  const SDL_Rect r{x, y, w, h};
  return SDL_RenderSetClipRect(renderer_, on ? &r : nullptr) == 0;
}

void SdlPainter::finish() {
  if (kept_.empty()) return;
  const int bands = (target_.height + kBandRows - 1) / kBandRows;
  // Large batches are shared between threads; a few triangles are not worth waking them.
  if (work_ >= kParallelWork) {
    if (!bands_) {
#ifdef __EMSCRIPTEN__
      const int cores = 1;  // a page has no threads: its bands are all drawn here
#else
      const int cores = int(std::thread::hardware_concurrency());
#endif
      bands_ = std::make_unique<raster::Bands>(std::clamp(cores - 1, 0, drawThreads_));
    }
    bands_->run(target_.height, kBandRows, [](void* self, int top, int bottom) {
      static_cast<SdlPainter*>(self)->drawBand(top, bottom);
    }, this);
  } else {
    for (int b = 0; b < bands; ++b) drawBand(b * kBandRows, std::min(target_.height, (b + 1) * kBandRows));
  }
  kept_.clear();
  for (auto& bin : bins_) bin.clear();
  work_ = 0;
  clearKept_ = false;
}

void SdlPainter::drawBand(int top, int bottom) {
  raster::Target t = target_;
  t.top = top;
  t.bottom = bottom;
  for (std::uint32_t i : bins_[std::size_t(top / kBandRows)]) raster::draw(t, kept_[i]);
}

bool SdlPainter::drawCachedLayer(std::uint64_t key) {
  if (open_) return false;
  for (Layer& l : layers_)
    if (l.key == key) {
      if (l.texture) {
        l.lastUse = ++clock_;
        copyLayer(l);
        return true;
      }
      raster::Target t;
      if (!direct(&t) || t.width != l.w || t.height != l.h || t.alpha != l.alpha) return false;
      l.lastUse = ++clock_;
      // Every pixel is replaced: the frame's clear, if it is all that is kept, need not be drawn.
      if (clearKept_ && kept_.size() == 1) {
        kept_.clear();
        for (auto& bin : bins_) bin.clear();
        work_ = 0;
      }
      raster::Primitive copy;
      copy.kind = raster::Primitive::Kind::Copy;
      copy.top = 0;
      copy.bottom = l.h;
      copy.source = l.pixels.data();
      copy.sourcePitch = l.w;
      keep(copy, kParallelWork);
      return true;
    }
  return false;
}

SdlPainter::Layer& SdlPainter::newLayer(std::uint64_t key) {
  finish();  // nothing waiting may point into a layer about to go
  while (layers_.size() >= kMaxLayers) {
    auto oldest = std::min_element(layers_.begin(), layers_.end(),
                                   [](const Layer& a, const Layer& b) { return a.lastUse < b.lastUse; });
    if (oldest->texture) SDL_DestroyTexture(oldest->texture);
    layers_.erase(oldest);
  }
  layers_.reserve(kMaxLayers);
  layers_.emplace_back();
  Layer& l = layers_.back();
  l.key = key;
  l.lastUse = ++clock_;
  return l;
}

bool SdlPainter::beginLayer(std::uint64_t key) {
  if (open_) return false;
  raster::Target t;
  if (direct(&t)) {
    // The frame has just been cleared, as the layer would be: its bottom is drawn into the
    // frame as usual and kept when the layer ends.
    open_ = &newLayer(key);
    return true;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || !(info.flags & SDL_RENDERER_TARGETTEXTURE)) return false;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  // In the window's own format, so that drawing into the layer blends exactly as drawing into
  // the window does and the copy is a plain one; ARGB8888 (what pictures are drawn in) without.
  Uint32 format = SDL_PIXELFORMAT_ARGB8888;
  if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) {
    const Uint32 f = SDL_GetWindowPixelFormat(window);
    if (f != SDL_PIXELFORMAT_UNKNOWN && SDL_BITSPERPIXEL(f) == 24 && SDL_BYTESPERPIXEL(f) == 4) format = f;
    if (f == SDL_PIXELFORMAT_ARGB8888) format = f;
  }
  finish();
  SDL_Texture* texture = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!texture) return false;
  if (SDL_SetRenderTarget(renderer_, texture) != 0) {
    SDL_DestroyTexture(texture);
    return false;
  }
  Layer& l = newLayer(key);
  l.texture = texture;
  open_ = &l;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  return true;
}

void SdlPainter::endLayer() {
  if (!open_) return;
  Layer* l = open_;
  open_ = nullptr;
  if (l->texture) {
    finish();
    SDL_SetRenderTarget(renderer_, nullptr);
    copyLayer(*l);
    return;
  }
  raster::Target t;
  const bool here = direct(&t);
  finish();
  if (!here) {  // the frame went away under it: nothing to keep
    layers_.erase(layers_.begin() + (l - layers_.data()));
    return;
  }
  l->w = t.width;
  l->h = t.height;
  l->alpha = t.alpha;
  l->pixels.resize(std::size_t(t.width) * std::size_t(t.height));
  for (int y = 0; y < t.height; ++y)
    std::memcpy(l->pixels.data() + std::size_t(y) * t.width, t.pixels + std::size_t(y) * t.pitch,
                std::size_t(t.width) * 4);
}

void SdlPainter::triangles(const engine::Vertex* v, int count) {
  count -= count % 3;
  if (!v || count <= 0) return;
  if (!truncates_) {
    SDL_RenderGeometryRaw(renderer_, nullptr, &v->pos.x, sizeof(engine::Vertex),
                          reinterpret_cast<const SDL_Color*>(&v->color), sizeof(engine::Vertex),
                          nullptr, 0, count, nullptr, 0, 0);
    return;
  }
  raster::Target target;
  const raster::Target* into = direct(&target) ? &target : nullptr;
  if (!into) finish();
  // The software renderer: its triangle filler blends every pixel the slow way, while an opaque
  // filled rectangle is a run of memory writes, so axis-aligned one-colour rectangles
  // (backgrounds, panels, bars) go as rectangles. The rest goes as triangles, in the same order.
  int pending = 0;  // triangles' vertices from here on not yet drawn
  for (int i = 0; i + 6 <= count;) {
    SDL_Rect rect;
    if (asRect(v + i, &rect)) {
      drawRounded(v + pending, i - pending, into);
      if (rect.w > 0 && rect.h > 0) {
        const engine::Color c = v[i].color;
        // Opaque: a plain fill, many times faster than blending each pixel with nothing to blend.
        if (into) {
          keep(raster::rectangle(*into, rect.x, rect.y, rect.w, rect.h, c, c.a != 255),
               std::size_t(rect.w) * std::size_t(rect.h) / 64);
        } else {
          SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
          if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
          SDL_RenderFillRect(renderer_, &rect);
          if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        }
      }
      i += 6;
      pending = i;
    } else {
      i += 3;
    }
  }
  drawRounded(v + pending, count - pending, into);
}

bool SdlPainter::asRect(const engine::Vertex* v, SDL_Rect* out) {
  const engine::Color c = v[0].color;
  for (int k = 1; k < 6; ++k)
    if (!(v[k].color == c)) return false;
  // Both triangles' corners lie on two x and two y values...
  float xs[2] = {v[0].pos.x, v[0].pos.x}, ys[2] = {v[0].pos.y, v[0].pos.y};
  for (int k = 0; k < 6; ++k) {
    float x = v[k].pos.x, y = v[k].pos.y;
    if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit)) return false;
    if (x != xs[0] && x != xs[1]) {
      if (xs[0] != xs[1]) return false;
      xs[1] = x;
    }
    if (y != ys[0] && y != ys[1]) {
      if (ys[0] != ys[1]) return false;
      ys[1] = y;
    }
  }
  if (xs[0] == xs[1] || ys[0] == ys[1]) return false;
  // ...each triangle has three different corners, and the corners they leave out are opposite,
  // so together they cover the whole rectangle.
  auto corner = [&](const engine::Vertex& p) { return (p.pos.x == xs[1] ? 1 : 0) | (p.pos.y == ys[1] ? 2 : 0); };
  int missing[2];
  for (int t = 0; t < 2; ++t) {
    int a = corner(v[3 * t]), b = corner(v[3 * t + 1]), d = corner(v[3 * t + 2]);
    if (a == b || b == d || a == d) return false;
    missing[t] = 6 - a - b - d;  // corners are 0..3 and sum to 6
  }
  if ((missing[0] ^ missing[1]) != 3) return false;
  // Rounded as drawRounded places vertices, so both paths cover the same pixels.
  auto round = [](float f) { return static_cast<int>(std::floor(f + 0.5f)); };
  int x0 = round(std::min(xs[0], xs[1])), x1 = round(std::max(xs[0], xs[1]));
  int y0 = round(std::min(ys[0], ys[1])), y1 = round(std::max(ys[0], ys[1]));
  *out = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

void SdlPainter::drawRounded(const engine::Vertex* v, int count, const raster::Target* into) {
  if (count <= 0) return;
  // The software renderer cuts vertex positions down to whole pixels; half a pixel more turns
  // that into rounding, so shapes do not drift up and to the left.
  // Positions are also kept within a range its integer arithmetic survives.
  // (As fmin(fmax(f + 0.5, -limit), limit), NaN going to -limit, without the calls.)
  auto place = [](float f) {
    const float v = f + 0.5f;
    const float low = v > -kLimit ? v : -kLimit;
    return low < kLimit ? low : kLimit;
  };
  shifted_.resize(static_cast<std::size_t>(count) * 2);
  for (int i = 0; i < count; ++i) {
    shifted_[2 * i] = place(v[i].pos.x);
    shifted_[2 * i + 1] = place(v[i].pos.y);
  }
  // It blends a triangle through a temporary picture of its size, while an opaque one with
  // blending off is written straight into the frame, to the same pixels: runs of opaque
  // triangles go unblended, the rest as before, in their order.
  auto opaque = [&](int t) { return v[t].color.a == 255 && v[t + 1].color.a == 255 && v[t + 2].color.a == 255; };
  for (int from = 0; from < count;) {
    const bool solid = opaque(from);
    int to = from + 3;
    while (to < count && opaque(to) == solid) to += 3;
    const float* xy = shifted_.data() + 2 * from;
    if (into && raster::fits(*into, xy, 2 * sizeof(float), to - from)) {
      prepared_.clear();
      raster::prepare(*into, xy, 2 * sizeof(float), &v[from].color, sizeof(engine::Vertex), to - from, !solid,
                      prepared_);
      for (const raster::Primitive& p : prepared_)
        keep(p, p.kind == raster::Primitive::Kind::Rect ? std::size_t(p.x[1]) * std::size_t(p.y[1]) / 64 : 1);
    } else {
      // SDL for the rest (a list with a triangle far too large for its arithmetic, which the
      // rasteriser leaves to it), after what is waiting and before what comes next.
      finish();
      if (solid) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
      SDL_RenderGeometryRaw(renderer_, nullptr, xy, 2 * sizeof(float),
                            reinterpret_cast<const SDL_Color*>(&v[from].color), sizeof(engine::Vertex), nullptr,
                            0, to - from, nullptr, 0, 0);
      if (solid) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      if (into) SDL_RenderFlush(renderer_);
    }
    from = to;
  }
}

SdlPainter::Font* SdlPainter::font(int size) {
  if (fontData_.empty()) return nullptr;
  for (Font& f : fonts_)
    if (f.size == size) {
      f.lastUse = ++clock_;
      return &f;
    }
  if (fonts_.size() >= kMaxFonts) {
    // Textures keep no reference to their font, so the least recently used size can go.
    auto oldest = std::min_element(fonts_.begin(), fonts_.end(),
                                   [](const Font& a, const Font& b) { return a.lastUse < b.lastUse; });
    TTF_CloseFont(oldest->fill);
    TTF_CloseFont(oldest->outline);
    fonts_.erase(oldest);  // its glyphs with it
  }
  auto open = [&]() {
    SDL_RWops* rw = SDL_RWFromConstMem(fontData_.data(), static_cast<int>(fontData_.size()));
    return rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
  };
  Font f;
  f.size = size;
  f.fill = open();
  f.outline = open();
  if (!f.fill || !f.outline) {
    if (f.fill) TTF_CloseFont(f.fill);
    if (f.outline) TTF_CloseFont(f.outline);
    return nullptr;
  }
  TTF_SetFontHinting(f.fill, TTF_HINTING_LIGHT);
  TTF_SetFontHinting(f.outline, TTF_HINTING_LIGHT);
  // No kerning, as the text is measured (text_metrics.cpp): the desktop's font library applies
  // none anyway, the browser build's would.
  TTF_SetFontKerning(f.fill, 0);
  TTF_SetFontKerning(f.outline, 0);
  TTF_SetFontOutline(f.outline, std::max(1, static_cast<int>(std::lround(size / 18.0))));
  f.outlineWidth = TTF_GetFontOutline(f.outline);
  f.lastUse = ++clock_;
  fonts_.push_back(std::move(f));
  return &fonts_.back();
}

void SdlPainter::evictOldestTexture() {
  auto oldest = cache_.begin();
  for (auto it = cache_.begin(); it != cache_.end(); ++it)
    if (it->second.lastUse < oldest->second.lastUse) oldest = it;
  if (oldest == cache_.end()) return;
  if (oldest->second.lastFrame >= frames_) finish();  // its pixels may wait to be drawn
  SDL_DestroyTexture(oldest->second.texture);
  cachedPixels_ -= std::size_t(oldest->second.capacityW) * std::size_t(oldest->second.capacityH);
  cache_.erase(oldest);
}

namespace {
int encode(std::uint32_t c, char* out) {
  if (c < 0x80) {
    out[0] = char(c);
    out[1] = 0;
    return 1;
  }
  if (c < 0x800) {
    out[0] = char(0xC0 | (c >> 6));
    out[1] = char(0x80 | (c & 0x3F));
    out[2] = 0;
    return 2;
  }
  out[0] = char(0xE0 | (c >> 12));
  out[1] = char(0x80 | ((c >> 6) & 0x3F));
  out[2] = char(0x80 | (c & 0x3F));
  out[3] = 0;
  return 3;
}

bool sameArgb(const SDL_Surface* a, const SDL_Surface* b, int w, int h) {
  for (int y = 0; y < h; ++y)
    if (std::memcmp(static_cast<const Uint8*>(a->pixels) + std::ptrdiff_t(y) * a->pitch,
                    static_cast<const Uint8*>(b->pixels) + std::ptrdiff_t(y) * b->pitch, std::size_t(w) * 4) != 0)
      return false;
  return true;
}

}  // namespace

bool SdlPainter::decode(std::string_view utf8) {
  chars_.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    std::uint32_t c = *p++;
    int more = 0;
    if (c >= 0xF0) return false;  // beyond the basic plane: left to the font library
    if (c >= 0xE0) {
      c &= 0x0F;
      more = 2;
    } else if (c >= 0xC2) {
      c &= 0x1F;
      more = 1;
    } else if (c >= 0x80) {
      return false;
    }
    if (end - p < more) return false;
    for (int i = 0; i < more; ++i, ++p) {
      if ((*p & 0xC0) != 0x80) return false;
      c = (c << 6) | (*p & 0x3F);
    }
    // Control characters, overlong forms, surrogates and byte order marks: whole, as before.
    if (c < 0x20 || (more == 2 && c < 0x800) || (c >= 0xD800 && c < 0xE000) || c == 0xFEFF || c == 0xFFFE)
      return false;
    chars_.push_back(c);
  }
  return !chars_.empty();
}

int SdlPainter::advance(Font& f, std::uint32_t c) {
  if (auto it = f.advances.find(c); it != f.advances.end()) return it->second;
  // The font library's pen moves by the shaper's advance, in 64ths of a pixel, and each glyph
  // lands on the whole pixel below its pen. Sixty-four of the character in a row end where
  // sixty-four of those 64ths add up to, in whole pixels: the advance itself, when the line's
  // width is set by the pen rather than by the last glyph's box (checked).
  // Where the last glyph's box reaches past the pen instead (a slanted stroke), sixty-five in a
  // row: the last glyph's pen is then at the advance, in whole pixels.
  int adv = -1, minx = 0, maxx = 0, unused = 0;
  char text[65 * 3 + 1];
  char one[4];
  const int n = encode(c, one);
  auto measure = [&](int count) {
    for (int i = 0; i < count; ++i) std::memcpy(text + i * n, one, std::size_t(n));
    text[count * n] = 0;
    int w = 0, h = 0;
    return TTF_SizeUTF8(f.fill, text, &w, &h) == 0 ? w : -1;
  };
  if (TTF_GlyphMetrics32(f.fill, c, &minx, &maxx, nullptr, nullptr, &unused) == 0) {
    const int w = measure(64);
    const int a = w + std::min(0, minx);
    if (w > 0 && a > 0 && (63 * a) / 64 + maxx <= a) {
      adv = a;
    } else if (w > 0) {
      const int b = measure(65) + std::min(0, minx) - maxx;
      if (b > 0 && b + maxx >= (65 * b) / 64) adv = b;
    }
  }
  f.advances.emplace(c, adv);
  return adv;
}

const SdlPainter::Glyph* SdlPainter::glyph(Font& f, int pass, std::uint32_t c) {
  auto& glyphs = f.glyphs[pass];
  if (auto it = glyphs.find(c); it != glyphs.end()) return it->second.w > 0 ? &it->second : nullptr;
  Glyph& g = glyphs[c];
  TTF_Font* font = pass == 0 ? f.outline : f.fill;
  const int o = pass == 0 ? f.outlineWidth : 0;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
  char text[4];
  encode(c, text);
  if (TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &adv) != 0) return nullptr;
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text, pass == 0 ? kOutline : kFill);
  if (!s) return nullptr;
  Glyph made;
  made.left = minx;
  made.top = maxy - 2 * o;
  made.width = maxx - 2 * o - minx;
  made.rows = made.top - miny;
  // The lone character's line must come out as laid here, or it is not used.
  const int ascent = TTF_FontAscent(font) - 2 * o, height = TTF_FontHeight(font);
  const int pen = advance(f, c);
  const int x0 = std::min(0, made.left), x1 = std::max({0, made.left + made.width, pen / 64});
  const int y0 = std::min(0, ascent - made.top), y1 = std::max(height, ascent - made.top + made.rows);
  const int w = x1 - x0 == 0 ? 0 : x1 - x0 + 2 * o, h = y1 - y0 + 2 * o;
  if (pen >= 0 && s->format->format == SDL_PIXELFORMAT_ARGB8888 && s->w == w && s->h == h && w > 0) {
    made.w = w;
    made.h = h;
    made.alpha.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + std::ptrdiff_t(y) * s->pitch);
      for (int x = 0; x < w; ++x) made.alpha[std::size_t(y) * w + x] = std::uint8_t(row[x] >> 24);
    }
  }
  SDL_FreeSurface(s);
  g = std::move(made);
  return g.w > 0 ? &g : nullptr;
}

bool SdlPainter::compose(Font& f, int pass, SDL_Surface** into, int* outW, int* outH) {
  TTF_Font* font = pass == 0 ? f.outline : f.fill;
  const int o = pass == 0 ? f.outlineWidth : 0;
  const int ascent = TTF_FontAscent(font) - 2 * o, height = TTF_FontHeight(font);
  // The line's box, as the font library sums it: every glyph's box at its pen position.
  int pen = 0, x0 = 0, x1 = 0, y0 = 0, y1 = height;
  for (std::uint32_t c : chars_) {
    const Glyph* g = glyph(f, pass, c);
    const int adv = advance(f, c);
    if (!g || adv < 0) return false;
    x0 = std::min(x0, pen / 64 + g->left);
    x1 = std::max(x1, pen / 64 + g->left + g->width);
    y0 = std::min(y0, ascent - g->top);
    y1 = std::max(y1, ascent - g->top + g->rows);
    pen += adv;
  }
  x1 = std::max(x1, pen / 64);
  if (x1 == x0) return false;
  const int w = x1 - x0 + 2 * o, h = y1 - y0 + 2 * o;
  const int startX = -x0 + o, startY = -y0 + o;
  // One spare column and row, cleared, so that a filtered texture's edge blends with nothing.
  SDL_Surface*& s = *into;
  if (!s || s->w < w + 1 || s->h < h + 1) {
    const int cw = std::max(s ? s->w : 0, (w + 1 + 63) & ~63), ch = std::max(s ? s->h : 0, (h + 1 + 15) & ~15);
    if (s) SDL_FreeSurface(s);
    s = SDL_CreateRGBSurfaceWithFormat(0, cw, ch, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
  }
  const SDL_Color color = pass == 0 ? kOutline : kFill;
  const Uint32 blank = (Uint32(color.r) << 16) | (Uint32(color.g) << 8) | color.b;  // no alpha yet
  for (int y = 0; y <= h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + std::ptrdiff_t(y) * s->pitch);
    std::fill(row, row + w + 1, blank);
  }
  // Glyphs overlap where the font library ORs their alpha: so here, each lone character's line
  // placed where its glyph goes in this one, cut to the line.
  pen = 0;
  for (std::uint32_t c : chars_) {
    const Glyph* g = glyph(f, pass, c);
    const int lx = -std::min(0, g->left) + o, ly = -std::min(0, ascent - g->top) + o;
    const int dx = startX + pen / 64 - lx, dy = startY - ly;
    for (int y = std::max(0, -dy); y < g->h && y + dy < h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + std::ptrdiff_t(y + dy) * s->pitch);
      const std::uint8_t* a = g->alpha.data() + std::size_t(y) * g->w;
      for (int x = std::max(0, -dx); x < g->w && x + dx < w; ++x) row[x + dx] |= Uint32(a[x]) << 24;
    }
    pen += advance(f, c);
  }
  *outW = w;
  *outH = h;
  return true;
}

bool SdlPainter::plainPair(Font& f, std::uint32_t a, std::uint32_t b) {
  const std::uint64_t key = (std::uint64_t(a) << 32) | b;
  if (auto it = f.plainPairs.find(key); it != f.plainPairs.end()) return it->second;
  // Numbers change while they are shown (a score counting up): the first pair of digits seen
  // at a size checks them all, so that no later number finds a pair still to check.
  auto digit = [](std::uint32_t c) { return c >= '0' && c <= '9'; };
  if (digit(a) && digit(b) && !f.digitPairs) {
    f.digitPairs = true;
    f.plainPairs.reserve(f.plainPairs.size() + 100);
    for (std::uint32_t x = '0'; x <= '9'; ++x)
      for (std::uint32_t y = '0'; y <= '9'; ++y) plainPair(f, x, y);
    return plainPair(f, a, b);
  }
  // Composed and rendered whole, both passes: the pair is plain when every pixel agrees.
  char text[8];
  const int n = encode(a, text);
  encode(b, text + n);
  pairLine_.swap(chars_);  // the line being composed waits in the spare buffer
  chars_.assign({a, b});
  bool plain = true;
  for (int pass = 0; pass < 2 && plain; ++pass) {
    SDL_Surface* whole = TTF_RenderUTF8_Blended(pass == 0 ? f.outline : f.fill, text, pass == 0 ? kOutline : kFill);
    int w = 0, h = 0;
    plain = whole && compose(f, pass, &composed_[pass], &w, &h) && whole->w == w && whole->h == h &&
            whole->format->format == SDL_PIXELFORMAT_ARGB8888 && sameArgb(whole, composed_[pass], w, h);
    if (whole) SDL_FreeSurface(whole);
  }
  chars_.swap(pairLine_);
  f.plainPairs.emplace(key, plain);
  return plain;
}

SdlPainter::Entry* SdlPainter::store(const Key& key, const void* pixels, int pitch, int w, int h, int outline,
                                     int clearW, int clearH) {
  // A line no longer drawn (not this frame or the last) whose texture is large enough takes
  // the new one, the least recently used first; otherwise a new texture.
  auto reuse = cache_.end();
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    const Entry& e = it->second;
    if (e.lastFrame + 1 < frames_ && e.capacityW >= w && e.capacityH >= h &&
        (reuse == cache_.end() || e.lastUse < reuse->second.lastUse))
      reuse = it;
  }
  Entry* e = nullptr;
  if (reuse != cache_.end()) {
    auto node = cache_.extract(reuse);
    node.key().text.assign(key.text);
    node.key().size = key.size;
    e = &cache_.insert(std::move(node)).position->second;
  } else {
    const int cw = (w + 1 + 31) & ~31, ch = (h + 1 + 7) & ~7;
    SDL_Texture* tex = SDL_CreateTexture(renderer_, textureFormat_, SDL_TEXTUREACCESS_STREAMING, cw, ch);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    const std::size_t size = std::size_t(cw) * std::size_t(ch);
    while (!cache_.empty() && (cache_.size() >= kMaxTextures || cachedPixels_ + size > kMaxTexturePixels))
      evictOldestTexture();
    e = &cache_[key];
    *e = {};
    e->texture = tex;
    e->capacityW = cw;
    e->capacityH = ch;
    cachedPixels_ += size;
  }
  e->w = w;
  e->h = h;
  e->outline = outline;
  e->lastUse = ++clock_;
  e->lastFrame = frames_;
  SDL_Rect r{0, 0, std::min(clearW, e->capacityW), std::min(clearH, e->capacityH)};
  if (textureFormat_ != SDL_PIXELFORMAT_ARGB8888) {
    if (converted_.size() < std::size_t(r.w) * std::size_t(r.h)) converted_.resize(std::size_t(r.w) * std::size_t(r.h));
    SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, pixels, pitch, textureFormat_, converted_.data(), r.w * 4);
    pixels = converted_.data();
    pitch = r.w * 4;
  }
  SDL_UpdateTexture(e->texture, &r, pixels, pitch);
  if (truncates_ && textureFormat_ == SDL_PIXELFORMAT_ARGB8888) {
    e->pixels.resize(std::size_t(e->capacityW) * std::size_t(e->capacityH));
    for (int y = 0; y < r.h; ++y)
      std::memcpy(e->pixels.data() + std::size_t(y) * std::size_t(e->capacityW),
                  static_cast<const Uint8*>(pixels) + std::ptrdiff_t(y) * pitch, std::size_t(r.w) * 4);
  }
  return e;
}

SdlPainter::Entry* SdlPainter::render(const Key& key) {
  Font* f = font(key.size);
  if (!f) return nullptr;
  if (compose_ && !(wholeFirstFrame_ && frames_ <= 1) && decode(key.text)) {
    bool plain = true;
    for (std::size_t i = 0; i + 1 < chars_.size() && plain; ++i) plain = plainPair(*f, chars_[i], chars_[i + 1]);
    int bw = 0, bh = 0, fw = 0, fh = 0;
    if (plain && compose(*f, 0, &composed_[0], &bw, &bh) && compose(*f, 1, &composed_[1], &fw, &fh)) {
      // The fill on top of the outline, moved in by the outline, as a whole line is put together.
      const int outline = f->outlineWidth;
      SDL_SetSurfaceBlendMode(composed_[1], SDL_BLENDMODE_BLEND);
      SDL_Rect clip{0, 0, bw, bh}, from{0, 0, fw, fh}, at{outline, outline, fw, fh};
      SDL_SetClipRect(composed_[0], &clip);
      SDL_BlitSurface(composed_[1], &from, composed_[0], &at);
      SDL_SetClipRect(composed_[0], nullptr);
      ++composedLines_;
      return store(key, composed_[0]->pixels, composed_[0]->pitch, bw, bh, outline, bw + 1, bh + 1);
    }
  }
  ++wholeLines_;
  // The outline pass is larger by the outline on every side; the fill goes on top of it.
  SDL_Surface* back = TTF_RenderUTF8_Blended(f->outline, key.text.c_str(), kOutline);
  SDL_Surface* front = TTF_RenderUTF8_Blended(f->fill, key.text.c_str(), kFill);
  Entry* result = nullptr;
  if (back && front && back->format->format == SDL_PIXELFORMAT_ARGB8888) {
    int outline = TTF_GetFontOutline(f->outline);
    SDL_SetSurfaceBlendMode(front, SDL_BLENDMODE_BLEND);
    SDL_Rect at{outline, outline, front->w, front->h};
    SDL_BlitSurface(front, nullptr, back, &at);
    // Copied out with a cleared spare column and row, as a composed line has, so that a reused
    // texture's older line beyond it never bleeds in when the texture is scaled smoothly.
    SDL_Surface*& s = composed_[0];
    if (!s || s->w < back->w + 1 || s->h < back->h + 1) {
      const int cw = std::max(s ? s->w : 0, (back->w + 1 + 63) & ~63);
      const int ch = std::max(s ? s->h : 0, (back->h + 1 + 15) & ~15);
      if (s) SDL_FreeSurface(s);
      s = SDL_CreateRGBSurfaceWithFormat(0, cw, ch, 32, SDL_PIXELFORMAT_ARGB8888);
    }
    if (s) {
      const Uint32 blank = (Uint32(kOutline.r) << 16) | (Uint32(kOutline.g) << 8) | kOutline.b;
      for (int y = 0; y <= back->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + std::ptrdiff_t(y) * s->pitch);
        if (y < back->h)
          std::memcpy(row, static_cast<const Uint8*>(back->pixels) + std::ptrdiff_t(y) * back->pitch,
                      std::size_t(back->w) * 4);
        else
          std::fill(row, row + back->w, blank);
        row[back->w] = blank;
      }
      result = store(key, s->pixels, s->pitch, back->w, back->h, outline, back->w + 1, back->h + 1);
    }
  }
  if (back) SDL_FreeSurface(back);
  if (front) SDL_FreeSurface(front);
  return result;
}

void SdlPainter::text(std::string_view utf8, engine::Vec2 at, float pixelHeight, engine::Color color,
                      engine::Align align) {
  if (utf8.empty() || fontData_.empty() || color.a == 0 || !(pixelHeight >= 1)) return;
  // Sizes are whole pixels; the texture is scaled by what is left over, so growing labels move
  // smoothly without a font per fraction.
  int size = std::clamp(static_cast<int>(std::lround(pixelHeight)), kMinTextSize, kMaxTextSize);
  probe_.text.assign(utf8.data(), utf8.size());
  probe_.size = size;
  Entry* e = nullptr;
  if (auto it = cache_.find(probe_); it != cache_.end()) {
    e = &it->second;
    e->lastUse = ++clock_;
    e->lastFrame = frames_;
  } else {
    e = render(probe_);
  }
  if (!e) return;
  float k = pixelHeight / static_cast<float>(size);
  float w = e->w * k, h = e->h * k, o = e->outline * k;
  float x = at.x - o;  // Left: the fill starts at the anchor
  if (align == engine::Align::Center) x = at.x - w * 0.5f;
  if (align == engine::Align::Right) x = at.x - w + o;
  SDL_FRect dst{x, at.y - h * 0.5f, w, h};
  raster::Target t;
  if (!e->pixels.empty() && std::fabs(dst.x) < kLimit && std::fabs(dst.y) < kLimit && direct(&t)) {
    // What SDL_RenderCopyF does on the software renderer: nothing for a line wholly outside
    // the picture (judged in floats), otherwise its rectangle cut to whole pixels, and, at the
    // line's own size, a blit (scaled lines are left to SDL).
    const auto outside = [](float from, float size, float extent) {
      return std::min(from + size, extent) <= std::max(from, 0.0f);
    };
    if (!(dst.w > 0 && dst.h > 0) || outside(dst.x, dst.w, float(t.width)) || outside(dst.y, dst.h, float(t.height)))
      return;
    if (static_cast<int>(dst.w) == e->w && static_cast<int>(dst.h) == e->h) {
      keep(raster::blit(t, e->pixels.data(), e->capacityW, e->w, e->h, static_cast<int>(dst.x),
                        static_cast<int>(dst.y), color),
           std::size_t(e->w) * std::size_t(e->h) / 64);
      return;
    }
  }
  finish();
  SDL_SetTextureColorMod(e->texture, color.r, color.g, color.b);
  SDL_SetTextureAlphaMod(e->texture, color.a);
  const SDL_Rect line{0, 0, e->w, e->h};
  SDL_RenderCopyF(renderer_, e->texture, &line, &dst);
}

}  // namespace platform
