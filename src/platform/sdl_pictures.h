// Picture files through SDL_image: PNG and JPEG decoding into RGBA, PNG encoding.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/picture.h"

namespace platform {

struct PictureSize {
  int width = 0, height = 0;
};

/// The size a PNG or JPEG file declares in its header, read without decoding any pixel; nullopt
/// for anything else, or a header cut short.
std::optional<PictureSize> sniffPictureSize(std::span<const std::uint8_t> bytes);

/// A PNG or JPEG file as RGBA pixels; null when the bytes are neither, do not decode, or declare
/// more than maxSide pixels either way. Safe to call from any thread.
engine::PictureRef decodePicture(std::span<const std::uint8_t> bytes, int maxSide);

/// Frees what SDL keeps for the calling thread (its error text). A thread of our own that
/// decoded pictures calls this before it ends.
void endPictureThread();

/// PNG bytes of a picture; empty when it is not valid or cannot be encoded.
std::vector<std::uint8_t> encodePng(const engine::Picture& picture);

std::unique_ptr<engine::PictureCodec> makeSdlPictureCodec();

}  // namespace platform
