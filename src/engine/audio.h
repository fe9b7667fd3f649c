// Sound: clips synthesised by the game, sound objects that play them, and the backend.
//
// A sound object is an object with an AudioSource, found by its name ("Arrow-Audio"). With no
// audio device the backend is silent, and is-playing still follows the clip's length in real
// time, so behaviour does not depend on the machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"

namespace engine {

/// Mono 16-bit PCM.
struct Clip {
  std::string name;
  int sampleRate = 44100;
  std::vector<std::int16_t> samples;
  double seconds() const { return sampleRate > 0 ? double(samples.size()) / sampleRate : 0; }
};
using ClipRef = std::shared_ptr<const Clip>;

/// Where clips made once are kept between launches, so a launch need not make them again. The
/// store hands back only what it was given, sample for sample, or nothing.
class ClipStore {
 public:
  virtual ~ClipStore() = default;
  /// The clip kept under `name`, or null when none is kept (or it no longer holds).
  virtual ClipRef load(const std::string& name) = 0;
  virtual void save(const Clip& clip) = 0;
};
/// The process's clip store; none (the default, and in headless runs) keeps nothing.
void setClipStore(std::unique_ptr<ClipStore> store);
ClipStore* clipStore();

/// Sound made while it plays (a video's track): mono 16-bit samples at the device's rate
/// (44100 Hz), read on the audio device's thread, so implementations lock what they share.
class SampleStream {
 public:
  virtual ~SampleStream() = default;
  /// Writes up to n samples; returns how many (0 when none are ready: the device plays silence).
  virtual int read(std::int16_t* out, int n) = 0;
};

/// The device side. play() returns a channel id (or -1 when nothing could be played).
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual int play(const Clip& clip, bool loop, float volume) = 0;
  virtual void stop(int channel) = 0;
  virtual bool isPlaying(int channel) const = 0;
  /// Plays a stream until stop(); -1 when the backend cannot (the silent one: nothing is read).
  virtual int playStream(std::shared_ptr<SampleStream> /*stream*/, float /*volume*/) { return -1; }
};

/// The runtime's sound service: wraps a backend and records what played, for dumps.
class Audio {
 public:
  explicit Audio(std::unique_ptr<AudioBackend> backend);
  AudioBackend& backend() { return *backend_; }
  /// Names of the sound objects played since the last take().
  std::vector<std::string> takePlayed();
  void notePlayed(const std::string& name) {
    if (played_.size() < 2000) played_.push_back(name);
  }
  /// Real time, for the silent backend's is-playing.
  void setClock(double unscaledNow) { clock_ = unscaledNow; }
  double clock() const { return clock_; }
  /// The player's volumes, 0 to 1: one for music, one for every other sound. A source's own
  /// volume is multiplied by its kind's when it starts playing.
  void setVolume(bool music, float volume) { (music ? music_ : effects_) = volume < 0 ? 0 : volume > 1 ? 1 : volume; }
  float volume(bool music) const { return music ? music_ : effects_; }

 private:
  std::unique_ptr<AudioBackend> backend_;
  std::vector<std::string> played_;
  double clock_ = 0;
  float music_ = 1, effects_ = 1;
};

/// A silent backend that tracks when each clip would end.
class SilentAudio : public AudioBackend {
 public:
  explicit SilentAudio(const Audio* clockSource = nullptr) : clock_(clockSource) {}
  void setClockSource(const Audio* a) { clock_ = a; }
  int play(const Clip& clip, bool loop, float volume) override;
  void stop(int channel) override;
  bool isPlaying(int channel) const override;

 private:
  const Audio* clock_;
  struct Ch {
    int id;  // never reused, so a stale id stops nothing
    double end;
    bool loop;
  };
  std::vector<Ch> channels_;
  int nextId_ = 1;
  Ch* find(int id);
  const Ch* find(int id) const;
};

class AudioSource : public Component {
  QV_COMPONENT(AudioSource)
 public:
  ClipRef clip;
  /// When set, play() plays this stream instead of the clip (a video routes its sound here).
  std::shared_ptr<SampleStream> stream;
  bool loop = false;
  float volume = 1;
  bool music = false;  // plays at the music volume rather than the effects volume
  void play();
  void stop();
  bool isPlaying() const;
  void onRemove() override { stop(); }

 private:
  int channel_ = -1;
};

}  // namespace engine
