// Finding the font the game draws its text with.
#pragma once

#include <string>

namespace platform {

/// The font file to draw text with. With `overridePath` set, that file (it must exist and be
/// readable). Otherwise DejaVu Sans Bold, or DejaVu Sans, found through fontconfig. Returns an
/// empty path when there is none, and `error` (if given) then says why in one line.
std::string findFont(const std::string& overridePath, std::string* error);

/// Where the desktop keeps the path of the font found last time (a file of one line in the data
/// folder): the next findFont() without an override takes that path, without asking fontconfig,
/// while the file there still is a font. Set before the first findFont(); "" (the default) keeps
/// no memo.
void rememberFontIn(const std::string& memoFile);
/// The path a memo holds while it still names a readable TrueType or OpenType file; "" when the
/// memo is missing or names anything else (findFont then asks fontconfig and writes it again).
std::string rememberedFont(const std::string& memoFile);

/// Whether a file can be read and holds anything (font_file.cpp, on every target).
bool readableFontFile(const std::string& path);

/// With `overridePath` set: puts that file in `path` when it can be read (else an empty path and
/// the reason in `error`) and returns true. Without one, returns false and leaves both alone.
bool takeFontOverride(const std::string& overridePath, std::string& path, std::string* error);

}  // namespace platform
