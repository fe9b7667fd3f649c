#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

/// The file fontconfig picks for the family and style, but only when the family really is the
/// one asked for (fontconfig always answers with *some* font, which may be a symbol font).
std::string match(FcConfig* config, const char* family, int weight) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return {};
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  std::string path;
  if (found && result == FcResultMatch) {
    FcChar8* gotFamily = nullptr;
    FcChar8* file = nullptr;
    int gotWeight = 0;
    if (FcPatternGetString(found, FC_FAMILY, 0, &gotFamily) == FcResultMatch &&
        FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetInteger(found, FC_WEIGHT, 0, &gotWeight) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(gotFamily), family) == 0 &&
        (weight < FC_WEIGHT_BOLD || gotWeight >= FC_WEIGHT_BOLD)) {
      path = reinterpret_cast<const char*>(file);
    }
  }
  if (found) FcPatternDestroy(found);
  return path;
}

struct Lookup {
  std::string path, error;
};

Lookup lookUp() {
  Lookup out;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    out.error = "fontconfig could not be initialised; give a font file path instead";
    return out;
  }
  std::string path = match(config, "DejaVu Sans", FC_WEIGHT_BOLD);
  if (path.empty() || !readableFontFile(path)) path = match(config, "DejaVu Sans", FC_WEIGHT_REGULAR);
  FcConfigDestroy(config);
  if (path.empty() || !readableFontFile(path))
    out.error = "no DejaVu Sans font found through fontconfig (install fonts-dejavu-core, or give a "
                "font file path)";
  else
    out.path = path;
  return out;
}

}  // namespace

std::string findFont(const std::string& overridePath, std::string* error) {
  std::string given;
  if (takeFontOverride(overridePath, given, error)) return given;
  // Fontconfig loads its caches on every start; ask it once per run.
  static const Lookup found = lookUp();
  if (found.path.empty() && error) *error = found.error;
  return found.path;
}

}  // namespace platform
