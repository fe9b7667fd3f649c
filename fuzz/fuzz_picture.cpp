// The picture decoder (PNG and JPEG, from the web or a file), with the size cap the promo uses.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/sdl_pictures.h"

// As the promo reads its pictures (its cap each way).
constexpr int kMaxSide = 4096;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::PictureRef p = platform::decodePicture(std::span<const std::uint8_t>(data, size), kMaxSide);
  (void)p;
  // What SDL keeps for the thread (its error text), freed as the game's decoding threads do.
  platform::endPictureThread();
  return 0;
}
