// What both ways of finding the font share: a font file given by the player.
#include <fstream>

#include "platform/fonts.h"

namespace platform {

bool readableFontFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return f.good() && f.peek() != std::ifstream::traits_type::eof();
}

bool takeFontOverride(const std::string& overridePath, std::string& path, std::string* error) {
  if (overridePath.empty()) return false;
  if (readableFontFile(overridePath)) {
    path = overridePath;
  } else {
    path.clear();
    if (error) *error = "font file \"" + overridePath + "\" cannot be read";
  }
  return true;
}

}  // namespace platform
