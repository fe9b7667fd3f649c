/*
 * Turns a downloaded picture's bytes into a response: the size is read first and held to the cap,
 * then the picture is decoded, and each refusal returns early through webFailure with the status
 * kept.
 */
#include "platform/web_answers.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "platform/sdl_pictures.h"

namespace platform {

engine::WebResponse webFailure(engine::WebOutcome outcome, std::string why, long status) {
  engine::WebResponse r;
  r.result = outcome;
  r.error = std::move(why);
  r.status = status;
  return r;
}

engine::WebResponse pictureAnswer(std::string bytes, long status, int maxSide) {
  using engine::WebOutcome;
  // The view borrows the bytes, so they may be moved into the response only after decoding has
  // finished.
  auto view = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  std::optional<PictureSize> size = sniffPictureSize(view);
  if (!size) return webFailure(WebOutcome::DataProcessingError, "not a PNG or JPEG picture", status);
  // The cap is inclusive and holds for each side alone: with maxSide 2048, 2048x2048 passes and
  // 2049x10 is refused.
  if (size->width > maxSide || size->height > maxSide)
    return webFailure(WebOutcome::DataProcessingError,
                      "a picture of " + std::to_string(size->width) + "x" + std::to_string(size->height) +
                          " pixels is over the cap of " + std::to_string(maxSide) + " each way",
                      status);
  engine::PictureRef picture = decodePicture(view, maxSide);
  if (!picture) return webFailure(WebOutcome::DataProcessingError, "the picture does not decode", status);
  engine::WebResponse r;
  r.result = WebOutcome::Success;
  r.status = status;
  r.picture = std::move(picture);
  r.encoded = std::make_shared<const std::string>(std::move(bytes));
  return r;
}

}  // namespace platform
