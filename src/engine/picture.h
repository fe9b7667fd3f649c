// Pictures: 8-bit RGBA pixels decoded from the web or a file, and a way to show one.
//
// A Picture is immutable once made and shared by reference (PictureRef), so a downloaded picture
// can be drawn by an Image, kept by a component and saved at the same time. The painter uploads
// a picture to the screen the first time it draws it and keeps it while the picture lives.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace engine {

struct Picture {
  int width = 0, height = 0;
  /// width × height pixels, rows top to bottom, 4 bytes a pixel in the order R, G, B, A.
  std::vector<std::uint8_t> rgba;
  bool valid() const {
    return width > 0 && height > 0 &&
           rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  }
};
using PictureRef = std::shared_ptr<const Picture>;

/// Encoding and decoding of picture files (backend: SDL_image in src/platform). Headless runs
/// that need no pictures get the twin below, which can do neither.
class PictureCodec {
 public:
  virtual ~PictureCodec() = default;
  /// PNG bytes of a picture; empty when it cannot be encoded.
  virtual std::vector<std::uint8_t> encodePng(const Picture& p) = 0;
  /// A PNG or JPEG file's picture, or null when the bytes are neither, do not decode, or are
  /// larger than maxSide pixels either way (checked before decoding the pixels).
  virtual PictureRef decode(std::span<const std::uint8_t> bytes, int maxSide) = 0;
};

class NoPictureCodec : public PictureCodec {
 public:
  std::vector<std::uint8_t> encodePng(const Picture&) override { return {}; }
  PictureRef decode(std::span<const std::uint8_t>, int) override { return nullptr; }
};

}  // namespace engine
