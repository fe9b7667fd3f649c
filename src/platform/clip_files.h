// Clips kept as files in the data folder, so that a launch plays the sounds an earlier launch of
// the same build made instead of making them again (a sound is tens of millions of steps of
// synthesis; its file is read in a fraction of a millisecond).
//
// Each clip is one file, "<name>.clip": a header with the build's identity (the program's GNU
// build id), the name, the rate, the number of samples and a hash of them, then the samples. A
// file is used only when all of it agrees: another build, a changed or damaged file is made
// again and replaced. Without a build id nothing is kept, as nothing could tell builds apart.
#pragma once

#include <memory>
#include <string>

#include "engine/audio.h"

namespace platform {

/// A store in `folder` (made when the first clip is kept), or null when this program has no
/// build id.
std::unique_ptr<engine::ClipStore> openClipFiles(const std::string& folder);

/// The program's GNU build id in hexadecimal, or "" when it has none.
std::string programBuildId();

}  // namespace platform
