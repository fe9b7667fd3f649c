// Sound through SDL_mixer: 44100 Hz, 16-bit, mono, 32 channels.
//
// Each clip becomes one mixer chunk the first time it plays, converted to whatever format the
// device actually opened with, and is kept for the run. The ids handed out are not bare mixer
// channels: a channel is reused once its sound ends, so each id also carries a serial number,
// and stop() or isPlaying() on an id whose sound has ended never touches the sound that now
// plays on the same channel.
#include "platform/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 32;
constexpr int kChannelBits = 5;  // 2^5 = kChannels
static_assert((1 << kChannelBits) == kChannels);

class SdlAudio : public engine::AudioBackend {
 public:
  SdlAudio(int frequency, Uint16 format, int channels)
      : frequency_(frequency), format_(format), deviceChannels_(channels) {
    serial_.assign(kChannels, 0);
  }

  ~SdlAudio() override {
    Mix_HaltChannel(-1);
    for (auto& [key, c] : chunks_) Mix_FreeChunk(c.chunk);
    if (silence_) Mix_FreeChunk(silence_);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  int play(const engine::Clip& clip, bool loop, float volume) override {
    Mix_Chunk* chunk = chunkFor(clip);
    if (!chunk) return -1;
    // A free channel gets its volume before the sound starts on it, so no sample plays at the
    // volume of the sound before.
    int ch = -1;
    for (int i = 0; i < kChannels && ch < 0; ++i)
      if (!Mix_Playing(i)) ch = i;
    if (ch < 0) return -1;  // every channel is busy
    Mix_Volume(ch, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) != ch) return -1;
    serial_[ch] = (serial_[ch] & 0xFFFFFF) + 1;  // never 0: no id names a channel before it plays
    return (serial_[ch] << kChannelBits) | ch;
  }

  void stop(int id) override {
    if (int ch = current(id); ch >= 0) {
      Mix_HaltChannel(ch);  // also removes a stream's effect from the channel
      streams_[ch].reset();
    }
  }

  /// A stream plays as an effect on a channel that loops silence: the effect replaces the
  /// silence with the stream's samples, so the mixer's volume and channel handling apply.
  int playStream(std::shared_ptr<engine::SampleStream> stream, float volume) override {
    if (!stream || format_ != AUDIO_S16SYS || deviceChannels_ < 1 || deviceChannels_ > 2) return -1;
    if (!silence_) {
      silenceData_.assign(4096, 0);
      silence_ = Mix_QuickLoad_RAW(silenceData_.data(), static_cast<Uint32>(silenceData_.size()));
      if (!silence_) return -1;
    }
    int ch = -1;
    for (int i = 0; i < kChannels && ch < 0; ++i)
      if (!Mix_Playing(i)) ch = i;
    if (ch < 0) return -1;
    streams_[ch] = std::move(stream);
    Mix_Volume(ch, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (!Mix_RegisterEffect(ch, &SdlAudio::streamEffect, nullptr, this)) return -1;
    if (Mix_PlayChannel(ch, silence_, -1) != ch) {
      Mix_UnregisterAllEffects(ch);
      return -1;
    }
    serial_[ch] = (serial_[ch] & 0xFFFFFF) + 1;
    return (serial_[ch] << kChannelBits) | ch;
  }

  bool isPlaying(int id) const override {
    int ch = current(id);
    return ch >= 0 && Mix_Playing(ch) != 0;
  }

 private:
  /// Runs on the audio thread with the device locked, so streams_[chan] cannot change meanwhile.
  static void streamEffect(int chan, void* buffer, int len, void* self) {
    auto* a = static_cast<SdlAudio*>(self);
    auto* out = static_cast<std::int16_t*>(buffer);
    int frames = len / int(sizeof(std::int16_t)) / a->deviceChannels_;
    engine::SampleStream* s = a->streams_[chan].get();
    int got = 0;
    if (s) {
      a->scratch_.resize(static_cast<std::size_t>(frames));
      got = s->read(a->scratch_.data(), frames);
    }
    for (int i = 0; i < frames; ++i) {
      std::int16_t v = i < got ? a->scratch_[i] : 0;
      for (int c = 0; c < a->deviceChannels_; ++c) out[i * a->deviceChannels_ + c] = v;
    }
  }

  struct Cached {
    Mix_Chunk* chunk = nullptr;
    std::vector<Uint8> data;  // the chunk points into this
  };
  /// Clips are identified by their address and their sample buffer, so a clip that is rebuilt
  /// (new samples) gets a new chunk.
  struct Key {
    const engine::Clip* clip;
    const std::int16_t* samples;
    std::size_t count;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<const void*>{}(k.clip) ^ (std::hash<const void*>{}(k.samples) << 1) ^ k.count;
    }
  };

  /// The mixer channel an id still owns, or -1.
  int current(int id) const {
    if (id < 0) return -1;
    int ch = id & (kChannels - 1);
    return serial_[ch] != 0 && serial_[ch] == (id >> kChannelBits) ? ch : -1;
  }

  Mix_Chunk* chunkFor(const engine::Clip& clip) {
    if (clip.samples.empty() || clip.sampleRate <= 0) return nullptr;
    Key key{&clip, clip.samples.data(), clip.samples.size()};
    if (auto it = chunks_.find(key); it != chunks_.end()) return it->second.chunk;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip.sampleRate, format_,
                          static_cast<Uint8>(deviceChannels_), frequency_) < 0)
      return nullptr;
    Cached c;
    std::size_t bytes = clip.samples.size() * sizeof(std::int16_t);
    c.data.resize(bytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(c.data.data(), clip.samples.data(), bytes);
    std::size_t length = bytes;
    if (cvt.needed) {
      cvt.buf = c.data.data();
      cvt.len = static_cast<int>(bytes);
      if (SDL_ConvertAudio(&cvt) != 0) return nullptr;
      length = static_cast<std::size_t>(cvt.len_cvt);
    }
    c.chunk = Mix_QuickLoad_RAW(c.data.data(), static_cast<Uint32>(length));
    if (!c.chunk) return nullptr;
    return chunks_.emplace(key, std::move(c)).first->second.chunk;
  }

  int frequency_;
  Uint16 format_;
  int deviceChannels_;
  std::vector<int> serial_;
  std::unordered_map<Key, Cached, KeyHash> chunks_;
  std::vector<std::shared_ptr<engine::SampleStream>> streams_ = std::vector<std::shared_ptr<engine::SampleStream>>(kChannels);
  std::vector<std::int16_t> scratch_;  // audio thread only
  std::vector<Uint8> silenceData_;
  Mix_Chunk* silence_ = nullptr;
};

}  // namespace

std::unique_ptr<engine::AudioBackend> openSdlAudio(engine::Log& log) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log.warning(std::string("no sound: ") + SDL_GetError());
    return nullptr;
  }
  if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 1, 1024) != 0) {
    log.warning(std::string("no sound: ") + Mix_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&frequency, &format, &channels) == 0) {
    log.warning(std::string("no sound: ") + Mix_GetError());
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(kChannels);
  return std::make_unique<SdlAudio>(frequency, format, channels);
}

}  // namespace platform
