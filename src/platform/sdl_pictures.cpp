#include "platform/sdl_pictures.h"

#include <cstring>

#include <SDL.h>
#include <SDL_image.h>

namespace platform {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Big-endian whatever the machine: 00 00 02 80 gives 640. The casts come before the shifts because
// a byte of 0x80 or more moved up 24 bits would overflow an int.
std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
int be16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

std::optional<PictureSize> pngSize(std::span<const std::uint8_t> b) {
  // Signature, then the first chunk, which must be IHDR: length, type, width, height.
  if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return std::nullopt;
  std::uint32_t w = be32(b.data() + 16), h = be32(b.data() + 20);
  // The upper bound keeps the casts to int below in range.
  if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
  return PictureSize{static_cast<int>(w), static_cast<int>(h)};
}

// Whether every chunk lies whole in the bytes, up to the end chunk. libpng, fed through SDL,
// reads on past the end of a chunk that claims more than is there and may never finish.
bool pngChunksWhole(std::span<const std::uint8_t> b) {
  std::size_t i = 8;
  while (b.size() - i >= 12) {
    const std::uint64_t len = be32(b.data() + i);
    if (len > b.size() - i - 12) return false;
    const bool end = std::memcmp(b.data() + i + 4, "IEND", 4) == 0;
    i += 12 + static_cast<std::size_t>(len);
    if (end) return true;
  }
  return false;
}

// Expects bytes that passed isJpeg, so the walk starts at 2, just past the FF D8 pair.
std::optional<PictureSize> jpegSize(std::span<const std::uint8_t> b) {
  // Walk the marker segments up to the first start-of-frame, which holds the size.
  std::size_t i = 2;
  while (i + 4 <= b.size()) {
    if (b[i] != 0xFF) return std::nullopt;
    std::uint8_t marker = b[i + 1];
    if (marker == 0xFF) {  // fill byte
      // One byte only: the second FF may itself start the real marker.
      ++i;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;  // markers with no segment
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end, or scan data before a frame
    int len = be16(b.data() + i + 2);
    if (len < 2) return std::nullopt;
    // C4, C8 and CC lie within the frame range but are not frames, so they are stepped over like
    // other segments.
    bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      // From i: marker 2 bytes, length 2, sample precision 1, height 2, width 2, hence 9 bytes, of
      // which the length counts 7.
      if (i + 9 > b.size() || len < 7) return std::nullopt;
      int h = be16(b.data() + i + 5), w = be16(b.data() + i + 7);
      if (w == 0 || h == 0) return std::nullopt;
      return PictureSize{w, h};
    }
    // The length counts its own two bytes but not the marker's: a length of 16 at i = 2 leads to
    // 20. Refusing lengths under 2 keeps the walk on segment bounds.
    i += 2 + static_cast<std::size_t>(len);
  }
  return std::nullopt;
}

bool isPng(std::span<const std::uint8_t> b) {
  return b.size() >= 8 && std::memcmp(b.data(), kPngSignature, 8) == 0;
}
bool isJpeg(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// A write-only stream that appends to a vector (SDL has no growing memory stream).
Sint64 streamSize(SDL_RWops* rw) {
  return static_cast<Sint64>(static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1)->size());
}
Sint64 streamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  // Only telling the position is supported: the encoder writes straight through.
  if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return streamSize(rw);
  return -1;
}
size_t streamRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t streamWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* v = static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1);
  const auto* b = static_cast<const std::uint8_t*>(data);
  v->insert(v->end(), b, b + size * count);
  // SDL counts objects here, not bytes.
  return count;
}
int streamClose(SDL_RWops* rw) {
  // Frees the stream alone; the vector belongs to the caller.
  SDL_FreeRW(rw);
  return 0;
}
SDL_RWops* growingStream(std::vector<std::uint8_t>& into) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->size = streamSize;
  rw->seek = streamSeek;
  rw->read = streamRead;
  rw->write = streamWrite;
  rw->close = streamClose;
  rw->type = SDL_RWOPS_UNKNOWN;
  // Only the address is kept, so the vector must outlive the stream.
  rw->hidden.unknown.data1 = &into;
  return rw;
}

class SdlPictureCodec : public engine::PictureCodec {
 public:
  // Qualified, since the plain name would find this method and call itself.
  std::vector<std::uint8_t> encodePng(const engine::Picture& p) override { return platform::encodePng(p); }
  engine::PictureRef decode(std::span<const std::uint8_t> bytes, int maxSide) override {
    return decodePicture(bytes, maxSide);
  }
};

}  // namespace

std::optional<PictureSize> sniffPictureSize(std::span<const std::uint8_t> bytes) {
  if (isPng(bytes)) return pngSize(bytes);
  if (isJpeg(bytes)) return jpegSize(bytes);
  return std::nullopt;
}

engine::PictureRef decodePicture(std::span<const std::uint8_t> bytes, int maxSide) {
  std::optional<PictureSize> size = sniffPictureSize(bytes);
  if (!size || size->width > maxSide || size->height > maxSide) return nullptr;
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
  if (isPng(bytes) && !pngChunksWhole(bytes)) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return nullptr;
  // The format's own loader: IMG_LoadTyped_RW would go by SDL_image's guess of the format, and
  // hand bytes that sniff as a JPEG but hold "<svg" to its SVG reader (which leaks on bad ones).
  SDL_Surface* loaded = isPng(bytes) ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
  SDL_RWclose(rw);
  if (!loaded) return nullptr;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) return nullptr;
  auto out = std::make_shared<engine::Picture>();
  // The header and the decoder must agree; a file that lies about its size is not trusted.
  if (rgba->w != size->width || rgba->h != size->height || rgba->w > maxSide || rgba->h > maxSide) {
    SDL_FreeSurface(rgba);
    return nullptr;
  }
  out->width = rgba->w;
  out->height = rgba->h;
  const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
  out->rgba.resize(row * static_cast<std::size_t>(rgba->h));
  SDL_LockSurface(rgba);
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(out->rgba.data() + row * static_cast<std::size_t>(y),
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(rgba->pitch) * static_cast<std::size_t>(y), row);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return out;
}

std::vector<std::uint8_t> encodePng(const engine::Picture& p) {
  if (!p.valid()) return {};
  // The surface borrows the pixels, so freeing it leaves the picture intact.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p.rgba.data()), p.width,
                                                      p.height, 32, p.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return {};
  std::vector<std::uint8_t> out;
  SDL_RWops* rw = growingStream(out);
  bool ok = rw && IMG_SavePNG_RW(s, rw, 1) == 0;
  SDL_FreeSurface(s);
  // A failed encode may have appended some bytes already; callers take empty as failure.
  if (!ok) out.clear();
  return out;
}

void endPictureThread() { SDL_TLSCleanup(); }

std::unique_ptr<engine::PictureCodec> makeSdlPictureCodec() { return std::make_unique<SdlPictureCodec>(); }

}  // namespace platform
