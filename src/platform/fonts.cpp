#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>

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

Lookup lookUpWithFontconfig() {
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

std::mutex gMemoMutex;
std::string gMemo;  // the memo file, or "" for none

/// Whether `path` is a readable file that starts as a TrueType or OpenType font (or collection).
bool looksLikeFont(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  unsigned char tag[4] = {};
  if (!f.read(reinterpret_cast<char*>(tag), 4)) return false;
  auto is = [&](const char* t) { return std::memcmp(tag, t, 4) == 0; };
  return (tag[0] == 0 && tag[1] == 1 && tag[2] == 0 && tag[3] == 0) || is("OTTO") || is("true") || is("ttcf");
}

}  // namespace

std::string rememberedFont(const std::string& memo) {
  if (memo.empty()) return {};
  std::ifstream in(memo);
  std::string path;
  if (!std::getline(in, path) || path.empty() || path[0] != '/') return {};
  return looksLikeFont(path) ? path : std::string();
}

namespace {

/// Keeps `path` in the memo for the next launch (written whole, then put in place).
void remember(const std::string& memo, const std::string& path) {
  if (memo.empty() || path.find('\n') != std::string::npos) return;
  const std::string part = memo + ".new";
  {
    std::ofstream out(part, std::ios::trunc);
    if (!(out << path << '\n') || !out.flush()) {
      std::remove(part.c_str());
      return;
    }
  }
  if (std::rename(part.c_str(), memo.c_str()) != 0) std::remove(part.c_str());
}

Lookup lookUp() {
  Lookup out;
  std::string memo;
  {
    std::lock_guard lock(gMemoMutex);
    memo = gMemo;
  }
  // Fontconfig loads its configuration and caches of every font on the machine: most of the
  // time before the first text. The last launch's answer is taken while it still holds.
  if (std::string path = rememberedFont(memo); !path.empty()) {
    out.path = path;
    return out;
  }
  out = lookUpWithFontconfig();
  if (!out.path.empty()) remember(memo, out.path);
  return out;
}

}  // namespace

void rememberFontIn(const std::string& memoFile) {
  std::lock_guard lock(gMemoMutex);
  gMemo = memoFile;
}

std::string findFont(const std::string& overridePath, std::string* error) {
  std::string given;
  if (takeFontOverride(overridePath, given, error)) return given;
  // Fontconfig loads its caches on every start; ask it once per run.
  static const Lookup found = lookUp();
  if (found.path.empty() && error) *error = found.error;
  return found.path;
}

}  // namespace platform
