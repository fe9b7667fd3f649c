// Measuring text with the font the painter draws it with (SDL2_ttf), for layout.
#pragma once

#include <memory>
#include <string>

#include "engine/render.h"

namespace platform {

/// Text metrics from a font file: `fontPath`, or the one findFont() gives when it is empty. The
/// font is found and opened at the first measurement (a run that lays nothing out never pays for
/// it), at one fixed size, and widths are scaled from it, so a layout depends on the font alone,
/// never on the window's size. With no usable font it measures as EstimatedTextMetrics does.
std::unique_ptr<engine::TextMetrics> openFontMetrics(const std::string& fontPath);

}  // namespace platform
