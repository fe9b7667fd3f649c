/*
 * Plays sound objects through a backend and holds the process-wide clip store. An AudioSource
 * keeps the channel id from its last play and stops that channel before starting another.
 * SilentAudio makes no sound: it notes when each clip would end and compares that with the clock
 * of its Audio.
 */
#include "engine/audio.h"

#include <limits>

#include "engine/world.h"

namespace engine {

namespace {
std::unique_ptr<ClipStore>& theClipStore() {
  static std::unique_ptr<ClipStore> store;
  return store;
}
}  // namespace

void setClipStore(std::unique_ptr<ClipStore> store) { theClipStore() = std::move(store); }
ClipStore* clipStore() { return theClipStore().get(); }

Audio::Audio(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {}

std::vector<std::string> Audio::takePlayed() {
  std::vector<std::string> out;
  out.swap(played_);
  return out;
}

int SilentAudio::play(const Clip& clip, bool loop, float /*volume*/) {
  double now = clock_ ? clock_->clock() : 0;
  int id = nextId_;
  // Wraps to 1 instead of overflowing, so an id is never the -1 that means no channel.
  nextId_ = nextId_ == std::numeric_limits<int>::max() ? 1 : nextId_ + 1;
  // 22050 samples at 44100 Hz begun at clock 10 end at 10.5.
  Ch ch{id, now + clip.seconds(), loop};
  for (Ch& c : channels_) {
    if (!c.loop && c.end <= now) {  // a finished channel takes the new sound
      c = ch;
      return id;
    }
  }
  channels_.push_back(ch);
  return id;
}

SilentAudio::Ch* SilentAudio::find(int id) {
  for (Ch& c : channels_)
    if (c.id == id) return &c;
  return nullptr;
}

const SilentAudio::Ch* SilentAudio::find(int id) const {
  for (const Ch& c : channels_)
    if (c.id == id) return &c;
  return nullptr;
}

void SilentAudio::stop(int channel) {
  if (Ch* c = find(channel)) {
    // An end before any clock reading from 0 up makes the channel count as finished, so play() can
    // take it over.
    c->end = -1;
    c->loop = false;
  }
}

bool SilentAudio::isPlaying(int channel) const {
  const Ch* c = find(channel);
  if (!c) return false;
  double now = clock_ ? clock_->clock() : 0;
  return c->loop || now < c->end;
}

void AudioSource::play() {
  auto& audio = world().audio();
  if (stream) {
    if (channel_ >= 0) audio.backend().stop(channel_);
    channel_ = audio.backend().playStream(stream, volume);
    return;
  }
  // Returns before the stop below, so without a clip an earlier sound plays on.
  if (!clip) return;
  if (channel_ >= 0) audio.backend().stop(channel_);
  audio.notePlayed(object().name());
  channel_ = audio.backend().play(*clip, loop, volume * audio.volume(music));
}

void AudioSource::stop() {
  if (channel_ >= 0) world().audio().backend().stop(channel_);
  channel_ = -1;
}

bool AudioSource::isPlaying() const {
  return channel_ >= 0 && world().audio().backend().isPlaying(channel_);
}

}  // namespace engine
