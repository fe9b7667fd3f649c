// The font without fontconfig: the page ships it at /fonts (preloaded with the page's data), and
// the node runner, on the real file system, finds it where Debian's fonts-dejavu-core puts it.
#include "platform/fonts.h"

#include <fstream>

namespace platform {
namespace {

bool readable(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return f.good() && f.peek() != std::ifstream::traits_type::eof();
}

}  // namespace

std::string findFont(const std::string& overridePath, std::string* error) {
  if (!overridePath.empty()) {
    if (readable(overridePath)) return overridePath;
    if (error) *error = "font file \"" + overridePath + "\" cannot be read";
    return {};
  }
  for (const char* path : {"/fonts/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
    if (readable(path)) return path;
  if (error) *error = "no DejaVu Sans font in /fonts or /usr/share/fonts/truetype/dejavu (give a font file path)";
  return {};
}

}  // namespace platform
