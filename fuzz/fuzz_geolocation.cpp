// The country lookup's answer: one JSON object decoded by field name, or nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "consent/country.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<Country> c = decodeCountry(std::string_view(reinterpret_cast<const char*>(data), size));
  if (c) (void)isConsentCountry(c->countryCode);
  return 0;
}
