// Finding the font the game draws its text with.
#pragma once

#include <string>

namespace platform {

/// The font file to draw text with. With `overridePath` set, that file (it must exist and be
/// readable). Otherwise DejaVu Sans Bold, or DejaVu Sans, found through fontconfig. Returns an
/// empty path when there is none, and `error` (if given) then says why in one line.
std::string findFont(const std::string& overridePath, std::string* error);

}  // namespace platform
