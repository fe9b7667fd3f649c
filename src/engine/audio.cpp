#include "engine/audio.h"

#include "engine/world.h"

namespace engine {


Audio::Audio(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {}

std::vector<std::string> Audio::takePlayed() {
  std::vector<std::string> out;
  out.swap(played_);
  return out;
}

int SilentAudio::play(const Clip& clip, bool loop, float /*volume*/) {
  double now = clock_ ? clock_->clock() : 0;
  Ch ch{now + clip.seconds(), loop};
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    if (!channels_[i].loop && channels_[i].end <= now) {
      channels_[i] = ch;
      return static_cast<int>(i);
    }
  }
  channels_.push_back(ch);
  return static_cast<int>(channels_.size() - 1);
}

void SilentAudio::stop(int channel) {
  if (channel < 0 || static_cast<std::size_t>(channel) >= channels_.size()) return;
  channels_[static_cast<std::size_t>(channel)] = {-1, false};
}

bool SilentAudio::isPlaying(int channel) const {
  if (channel < 0 || static_cast<std::size_t>(channel) >= channels_.size()) return false;
  const Ch& c = channels_[static_cast<std::size_t>(channel)];
  double now = clock_ ? clock_->clock() : 0;
  return c.loop || now < c.end;
}

void AudioSource::play() {
  if (!clip) return;
  auto& audio = world().audio();
  if (channel_ >= 0) audio.backend().stop(channel_);
  audio.notePlayed(object().name());
  channel_ = audio.backend().play(*clip, loop, volume);
}

void AudioSource::stop() {
  if (channel_ >= 0) world().audio().backend().stop(channel_);
  channel_ = -1;
}

bool AudioSource::isPlaying() const {
  return channel_ >= 0 && world().audio().backend().isPlaying(channel_);
}

}  // namespace engine
