// The font without fontconfig: the page ships it at /fonts (preloaded with the page's data), and
// the node runner, on the real file system, finds it where Debian's fonts-dejavu-core puts it.
#include "platform/fonts.h"

namespace platform {

std::string findFont(const std::string& overridePath, std::string* error) {
  std::string given;
  if (takeFontOverride(overridePath, given, error)) return given;
  for (const char* path : {"/fonts/DejaVuSans-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"})
    if (readableFontFile(path)) return path;
  if (error) *error = "no DejaVu Sans font in /fonts or /usr/share/fonts/truetype/dejavu (give a font file path)";
  return {};
}

}  // namespace platform
