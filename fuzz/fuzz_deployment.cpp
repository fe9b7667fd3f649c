// The deployment file (--config): `key = value` lines, checked key by key. Every input either
// parses or is refused with a FILE:LINE reason; nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/config.h"
#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    app::AppConfig config = app::AppConfig::parse(text, "fuzz.cfg");
    (void)config;
  } catch (const app::FileLineError&) {
  }
  return 0;
}
