// A region's promo file: one JSON object decoded by field name, or nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "promo/promo_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)PromoFile::decode(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
