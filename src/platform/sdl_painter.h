// A Painter over an SDL_Renderer: triangles through SDL_RenderGeometryRaw, text through SDL2_ttf.
//
// On SDL's software renderer (no GPU), triangles and rectangles are instead drawn straight into
// the pixels it draws into, by a rasteriser of our own that gives the same pixels many times
// faster (soft_raster.h); SDL's queue is run first, so they land in order with the pictures
// SDL draws. Kept layers are then copies of those pixels rather than textures, and lines of text
// are blended in by the rasteriser too, from a copy of their textures' pixels, as SDL blits
// them: a frame of shapes and labels is then drawn in one pass over its bands.
//
// Text is drawn with a thin dark outline so it reads on any background. Each distinct line of
// text at each pixel size is put together into a texture (white fill, dark outline, tinted at
// draw time), kept in a cache bounded in entries. A line is composed from glyph images rendered
// once per size (both passes), laid side by side by their advances exactly as the font library
// lays them, so a label whose text changes (a score) costs no heap allocation once its glyphs
// are known: its texture is one no longer drawn, reused. A line with a pair of characters the
// font moves closer or joins (kerning, ligatures) is rendered whole by the font library instead.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render.h"
#include "platform/soft_raster.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct _TTF_Font;

namespace platform {

class SdlPainter : public engine::Painter {
 public:
  /// Text cache bounds: textures kept at most, their pixels at most (4 bytes each), and font
  /// sizes kept open at most.
  static constexpr std::size_t kMaxTextures = 256;
  static constexpr std::size_t kMaxTexturePixels = std::size_t(16) << 20;
  static constexpr std::size_t kMaxFonts = 12;

  /// Draws into `renderer` (not owned; it must outlive the painter). With an empty or unreadable
  /// `fontPath` nothing is written for text and fontError() says why. A software renderer made
  /// on a surface (SDL_CreateSoftwareRenderer) is given `surface` too, so that the painter can
  /// draw into its pixels itself; a window's is found through the window.
  SdlPainter(SDL_Renderer* renderer, const std::string& fontPath, SDL_Surface* surface = nullptr);
  ~SdlPainter() override;
  SdlPainter(const SdlPainter&) = delete;
  SdlPainter& operator=(const SdlPainter&) = delete;

  void clear(engine::Color c) override;
  void triangles(const engine::Vertex* v, int count) override;
  void text(std::string_view utf8, engine::Vec2 at, float pixelHeight, engine::Color color,
            engine::Align align) override;
  void picture(std::uint64_t slot, const engine::Picture& p, std::uint64_t version,
               const engine::Vec2 quad[4], engine::Color tint) override;
  std::size_t pictureTextures() const { return pictures_.size(); }
  /// SDL's software renderer puts vertices on whole pixels.
  bool subpixel() const override { return !truncates_; }
  /// Layers are textures the size of the output, at most kMaxLayers kept (the least recently
  /// used goes first): a scene with and without something in its still bottom, say.
  bool drawCachedLayer(std::uint64_t key) override;
  bool clip(bool on, int x, int y, int w, int h) override;
  bool beginLayer(std::uint64_t key) override;
  void endLayer() override;
  static constexpr std::size_t kMaxLayers = 2;
  std::size_t cachedLayers() const { return layers_.size(); }
  /// Kept pictures copied from a texture onto the frame so far (whole, or within a clip).
  std::size_t layerCopies() const { return layerCopies_; }
  /// Drawing straight into the pixels waits until SDL draws something else, or until this:
  /// call it after World::draw, before the pixels are shown or read.
  void finish();
  /// Threads besides the caller's that share large batches (fewer on a machine with fewer
  /// cores), and the rows of a band: 64 rows of a 1080p frame are half a megabyte, well within
  /// a core's cache.
  static constexpr int kDrawThreads = 5;
  static constexpr int kBandRows = 64;
  /// Fewer threads than that (0: every band on the caller's), before the first frame: a
  /// profiler that counts one thread's work sees all of it.
  void setDrawThreads(int threads) { drawThreads_ = std::clamp(threads, 0, kDrawThreads); }

  /// Why text cannot be drawn, or "" when it can.
  const std::string& fontError() const { return fontError_; }
  std::size_t cachedTextures() const { return cache_.size(); }
  std::size_t cachedPixels() const { return cachedPixels_; }
  /// Off: every line is rendered whole by the font library (what composed lines are checked
  /// against). Lines composed so far, and those rendered whole.
  void setComposeText(bool on) { compose_ = on; }
  /// On: the first frame's lines are rendered whole, as the font library renders them, without
  /// checking their pairs of characters first (which costs several times the line itself): a
  /// window's first picture comes sooner. Later lines are composed as usual.
  void setWholeFirstFrame(bool on) { wholeFirstFrame_ = on; }
  std::size_t composedLines() const { return composedLines_; }
  std::size_t wholeLines() const { return wholeLines_; }

 private:
  /// One character's line as the font library renders it alone (its alpha), and where its
  /// glyph sits in it, from the glyph's metrics.
  struct Glyph {
    int w = 0, h = 0;          // the lone character's line
    int left = 0, top = 0;     // the glyph's box against the pen and the baseline
    int width = 0, rows = 0;
    std::vector<std::uint8_t> alpha;
  };
  struct Font {
    int size = 0;
    _TTF_Font* fill = nullptr;
    _TTF_Font* outline = nullptr;
    std::uint64_t lastUse = 0;
    int outlineWidth = 0;
    std::unordered_map<std::uint32_t, Glyph> glyphs[2];  // outline pass, fill pass
    std::unordered_map<std::uint32_t, int> advances;     // the pen's step, 64ths of a pixel
    std::unordered_map<std::uint64_t, bool> plainPairs;  // two characters laid by advances alone
    bool digitPairs = false;  // every pair of digits checked
  };
  struct Key {
    std::string text;
    int size = 0;
    bool operator==(const Key& o) const { return size == o.size && text == o.text; }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Entry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0, outline = 0;
    int capacityW = 0, capacityH = 0;  // the texture's size; the line is its top left
    std::uint64_t lastUse = 0;
    std::uint64_t lastFrame = 0;
    /// On the software renderer, the texture's pixels (ARGB8888, capacityW a row), which the
    /// rasteriser blends in among the rest of the frame's drawing.
    std::vector<std::uint32_t> pixels;
  };

  Font* font(int size);
  /// Runs SDL's queue and says where the rasteriser may draw now: the software renderer drawing
  /// into a 32-bit surface with red, green and blue where the rasteriser puts them, at scale 1,
  /// with no clip, no offset and no target texture. False: everything goes through SDL.
  bool direct(raster::Target* out);
  /// Software renderer only: six vertices that make an axis-aligned one-colour rectangle.
  static bool asRect(const engine::Vertex* v, SDL_Rect* out);
  void drawRounded(const engine::Vertex* v, int count, const raster::Target* direct);
  Entry* render(const Key& key);
  void evictOldestTexture();
  /// Composing: the characters of `utf8`, false for a line the font library must render whole.
  bool decode(std::string_view utf8);
  const Glyph* glyph(Font& f, int pass, std::uint32_t c);
  int advance(Font& f, std::uint32_t c);
  bool plainPair(Font& f, std::uint32_t a, std::uint32_t b);
  /// Lays `chars_` of one pass into `into` (grown as needed), as the font library would.
  bool compose(Font& f, int pass, SDL_Surface** into, int* w, int* h);
  /// A cache entry holding `pixels` (w x h, 32-bit ARGB, `pitch` bytes a row) for `key`.
  Entry* store(const Key& key, const void* pixels, int pitch, int w, int h, int outline, int clearW, int clearH);

  SDL_Renderer* renderer_;
  SDL_Surface* surface_;  // given; otherwise the window's
  std::vector<unsigned char> fontData_;  // the font file, read once; sizes open from memory
  std::string fontError_;
  bool ttfStarted_ = false;
  std::vector<Font> fonts_;
  std::unordered_map<Key, Entry, KeyHash> cache_;
  Key probe_;  // reused for lookups, so a cache hit allocates nothing
  bool compose_ = true;
  bool wholeFirstFrame_ = false;
  std::size_t composedLines_ = 0, wholeLines_ = 0;
  std::vector<std::uint32_t> chars_;  // the line being composed, reused
  std::vector<std::uint32_t> pairLine_;  // it, while a pair of its characters is checked
  SDL_Surface* composed_[2] = {nullptr, nullptr};  // its two passes, grown as needed
  std::uint32_t textureFormat_ = 0;    // what lines are kept in on this renderer
  std::vector<std::uint32_t> converted_;  // a line in that format, when not ARGB
  std::uint64_t clock_ = 0;
  std::size_t layerCopies_ = 0;
  std::size_t cachedPixels_ = 0;
  /// A texture, or (drawing directly) a copy of the frame's pixels.
  struct Layer {
    std::uint64_t key = 0;
    SDL_Texture* texture = nullptr;
    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    bool alpha = false;
    std::uint64_t lastUse = 0;
  };
  Layer& newLayer(std::uint64_t key);

  /// Drawing for the rasteriser, kept until finish(), then drawn band by band (each band its
  /// primitives in their order, so the pixels are the same as drawn one after another), large
  /// batches shared between threads.
  void keep(const raster::Primitive& p, std::size_t work);
  void drawBand(int top, int bottom);
  static constexpr std::size_t kParallelWork = 1024;  // triangles, or rectangle pixels / 64
  std::vector<raster::Primitive> kept_;
  std::vector<raster::Primitive> prepared_;  // one list's, reused
  std::vector<std::vector<std::uint32_t>> bins_;  // per band of kBandRows rows: indices into kept_
  std::size_t work_ = 0;
  bool clearKept_ = false;  // kept_ starts with the frame's clear
  raster::Target target_;
  std::unique_ptr<raster::Bands> bands_;
  int drawThreads_ = kDrawThreads;
  void copyLayer(const Layer& l);
  std::vector<Layer> layers_;
  Layer* open_ = nullptr;  // the layer being drawn into
  engine::Color clearColor_{0, 0, 0, 255};
  bool truncates_ = false;     // the software renderer: vertex positions need rounding
  std::vector<float> shifted_;  // rounded positions for it, reused

  /// One texture per drawable that shows pictures, updated in place when its version changes
  /// and dropped when it has not been drawn for a while.
  struct PictureEntry {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::uint64_t version = 0;
    std::uint64_t lastFrame = 0;
    bool opaque = false;
  };
  static constexpr std::uint64_t kPictureIdleFrames = 120;
  std::unordered_map<std::uint64_t, PictureEntry> pictures_;
  std::uint64_t frames_ = 0;
};

}  // namespace platform
