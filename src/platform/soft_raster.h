// Untextured triangles and rectangles drawn straight into 32-bit pixels, to exactly the pixels
// SDL 2.26's software renderer gives them, without its costs: that renderer blends each
// triangle through a temporary picture the size of its bounding box (made, cleared, filled,
// blended and freed every time) and tests every pixel of that box, while here a triangle is
// filled row by row over the span its edges leave, and blended in place.
//
// The arithmetic is SDL's own, taken from SDL_render.c (the software path of
// SDL_RenderGeometryRaw, which turns pairs of triangles into rectangles), SDL_triangle.c (fixed
// point, top-left edge rule, colour interpolation), SDL_fillrect.c, SDL_blendfillrect.c and the
// per-pixel alpha blitter of SDL_blit_A.c (its MMX rounding, which x86-64 builds use). SDL is
// Copyright (C) 1997-2023 Sam Lantinga and others, under the zlib licence.
//
// Pixels are 32-bit with red in bits 16-23, green in 8-15 and blue in 0-7; the top byte is alpha
// in an ARGB8888 picture and unused (but still written as SDL writes it) in an XRGB8888 one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/math.h"

namespace platform::raster {

/// Where drawing goes. Only rows [top, bottom) are written (a band of the picture, so that
/// several threads can share a frame); everything else about a pixel is as if the whole
/// picture were drawn.
struct Target {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;  // in pixels
  int width = 0, height = 0;
  bool alpha = false;  // ARGB8888; otherwise XRGB8888
  int top = 0, bottom = 0;
};

/// A rectangle as the software renderer fills one: SDL_FillRect unblended, SDL_BlendFillRect
/// blended; clipped to the picture.
void fillRect(const Target& t, int x, int y, int w, int h, engine::Color c, bool blend);

/// A list of `count` vertices (three per triangle, no indices) as SDL_RenderGeometryRaw draws
/// it with no texture on the software renderer at scale 1 with the whole picture as viewport,
/// the renderer's blend mode being `blend`: pairs of triangles that make an axis-aligned
/// one-colour rectangle are filled as one (blended, and blending stays on for the rest of the
/// list, as SDL leaves it), the rest triangle by triangle with positions cut to whole pixels.
/// Positions are within ±2^20, as the caller keeps them for SDL too. False, with nothing drawn,
/// for a list with a triangle so large that SDL's 32-bit arithmetic overflows on it (far beyond
/// any view): the caller draws that one through SDL.
bool geometry(const Target& t, const float* xy, int xyStride, const engine::Color* color, int colorStride,
              int count, bool blend);

/// Whether geometry() can take a list (see there), without drawing it.
bool fits(const Target& t, const float* xy, int xyStride, int count);

/// One thing to fill, so that a frame's drawing can be kept and then drawn band by band: a
/// triangle (corners in SDL's fixed point, whole pixels times two), a rectangle, a copy of a
/// whole picture of the target's size, or a picture blended in (see blit()). `top` and
/// `bottom` are the rows it may touch.
struct Primitive {
  enum class Kind : std::uint8_t { Triangle, Rect, Copy, Blit } kind = Kind::Triangle;
  bool blend = false;
  int top = 0, bottom = 0;
  int x[3] = {}, y[3] = {};  // a rectangle or a blit: x[0], y[0], then its width and height
  engine::Color c[3];        // a blit: its tint in c[0]
  const std::uint32_t* source = nullptr;  // a copy's or a blit's pixels (a blit: its first)
  int sourcePitch = 0;                    // in pixels
};
/// Appends what geometry() draws for a list that fits(), in its order (empty things left out).
void prepare(const Target& t, const float* xy, int xyStride, const engine::Color* color, int colorStride,
             int count, bool blend, std::vector<Primitive>& out);
/// What fillRect() draws, as a primitive.
Primitive rectangle(const Target& t, int x, int y, int w, int h, engine::Color c, bool blend);
/// An ARGB8888 picture (`w` x `h` pixels from `source`, `sourcePitch` pixels a row) put at
/// (x, y), as SDL_BlitSurface puts a blended surface whose colour and alpha are modulated by
/// `tint`: clipped to the target, then through SDL's per-pixel alpha blitter (its MMX form)
/// when the tint is opaque white, otherwise through its modulating blitter. The pixels must
/// stay until the primitive is drawn.
Primitive blit(const Target& t, const std::uint32_t* source, int sourcePitch, int w, int h, int x, int y,
               engine::Color tint);
/// Draws one primitive into the target's band.
void draw(const Target& t, const Primitive& p);

/// Worker threads that share a picture's drawing by bands of rows: each band is drawn with the
/// same commands in the same order, so the picture is the same whatever the threads and bands.
class Bands {
 public:
  /// `threads` workers besides the calling thread.
  explicit Bands(int threads);
  ~Bands();
  Bands(const Bands&) = delete;
  Bands& operator=(const Bands&) = delete;
  /// Calls work(context, top, bottom) once for each band of `rows` rows covering [0, height),
  /// on the workers and the caller, and returns when all are done.
  void run(int height, int rows, void (*work)(void*, int, int), void* context);
  int threads() const { return int(threads_.size()); }

 private:
  void serve();
  void take();
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::uint64_t generation_ = 0;
  bool quit_ = false;
  int busy_ = 0;
  std::atomic<int> next_{0};
  int count_ = 0, height_ = 0, rows_ = 1;
  void (*work_)(void*, int, int) = nullptr;
  void* context_ = nullptr;
};

}  // namespace platform::raster
