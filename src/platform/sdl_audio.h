// Sound through SDL_mixer. With no audio device this returns nullptr and the game runs silent.
#pragma once

#include <memory>

#include "engine/audio.h"
#include "engine/log.h"

namespace platform {

std::unique_ptr<engine::AudioBackend> openSdlAudio(engine::Log& log);

}  // namespace platform
