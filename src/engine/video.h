// Video: a player component that streams a video from an address, draws its frames through a
// RawImage and sends its sound to a sound source; the service that opens streams (backend: FFmpeg
// in src/platform) and its headless twin.
//
// Contract:
// - Every call is on the main thread. A backend decodes elsewhere and hands its state over in
//   VideoStream::advance, which the player calls once a frame at step (d): what another thread
//   did enters the frame there and nowhere else.
// - prepare() opens the stream; isPrepared() turns true in the first frame in which the backend
//   has the first picture. play() starts playback at once when prepared, else when preparation
//   ends. isPlaying() is true from the frame playback starts until the end or an error.
// - The playback clock is the runtime's unscaled time: time() is the unscaled seconds since
//   playback started, so a frozen game (time scale 0) does not stop a video.
// - The end (loopPointReached) comes in the first frame whose playback time reaches the end of
//   the last picture. A stream that cannot be opened, has no video, does not decode, stalls past
//   its bound or is cut short (its last picture ends before the duration it announced) reports
//   errorReceived with a reason instead, and the player stops.
// - The output picture (texture()) changes in place: a painter keeps one texture per player and
//   updates it when the version changes, with no upload for frames that did not change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio.h"
#include "engine/component.h"
#include "engine/render.h"
#include "engine/picture.h"

namespace engine {

/// What a player draws: the picture due now and a number that changes whenever it does.
struct VideoTexture {
  PictureRef picture;
  std::uint64_t version = 0;
};

/// A number never handed out before in this process (thread-safe): the version of a picture's
/// content, so painters can tell new pixels from pixels they already have.
std::uint64_t nextPictureVersion();

/// A list of handlers that can be added and removed while it is being called.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  /// Returns a token for remove().
  int add(Handler h) {
    handlers_.emplace_back(++next_, std::move(h));
    return next_;
  }
  void remove(int token) {
    for (auto& [t, h] : handlers_)
      if (t == token) h = nullptr;
  }
  bool empty() const {
    for (const auto& [t, h] : handlers_)
      if (h) return false;
    return true;
  }
  void operator()(Args... args) {
    // Handlers added while calling wait for the next call; removed ones are skipped.
    std::size_t n = handlers_.size();
    for (std::size_t i = 0; i < n; ++i) {
      Handler h = handlers_[i].second;  // a copy: the handler may remove itself
      if (h) h(args...);
    }
    std::erase_if(handlers_, [](const auto& p) { return !p.second; });
  }

 private:
  std::vector<std::pair<int, Handler>> handlers_;
  int next_ = 0;
};

/// One opened stream, driven by its player on the main thread.
class VideoStream {
 public:
  struct State {
    bool prepared = false;  // the first picture is there
    bool ended = false;     // playback reached the end of the last picture
    std::string error;      // not empty: the stream failed, for this reason
    double duration = 0;    // seconds, once prepared (0 when unknown)
  };
  virtual ~VideoStream() = default;
  /// Brings the stream to playback time `t` (seconds since playback began; negative while not
  /// playing): updates `out` with the newest picture due and `state` with what happened.
  virtual void advance(double t, VideoTexture& out, State& state) = 0;
  /// The stream's sound, mono 16-bit at the device rate, or null when it has none or the run is
  /// silent.
  virtual std::shared_ptr<SampleStream> audio() { return nullptr; }
};

/// The bounds of every backend's streams: a stream that brings nothing for kVideoStallSeconds
/// while it is waited for fails, and so does one whose first picture has not come
/// kVideoPrepareSeconds after it was opened.
inline constexpr double kVideoStallSeconds = 8;
inline constexpr double kVideoPrepareSeconds = 15;

/// A stream that reports `why` as its error at the first advance.
std::unique_ptr<VideoStream> failedVideoStream(std::string why);

/// Opens streams (backend: FFmpeg). Addresses are checked by the backend.
class VideoService {
 public:
  virtual ~VideoService() = default;
  virtual std::unique_ptr<VideoStream> open(const std::string& url) = 0;
};

class Replay;

/// What the World's video() is: the backend, seen through the replay (engine/replay.h). While a
/// session records, each stream's state (prepared, ended, error, duration) is recorded on
/// channel "video" in the frame it changes, with the ordinal of the stream among the run's
/// streams. While a replay plays, no stream is opened: the recorded changes drive the players
/// in the same frames (their picture stays blank). A replay with no record of the video plays
/// as a run with no network: every stream fails to open.
class ReplayedVideo : public VideoService {
 public:
  ReplayedVideo(std::unique_ptr<VideoService> live, Replay& replay) : live_(std::move(live)), replay_(replay) {}
  std::unique_ptr<VideoStream> open(const std::string& url) override;
  VideoService& live() { return *live_; }

 private:
  friend class ReplayedStream;
  /// While playing: hands this frame's recorded changes to their streams.
  void pull();
  std::unique_ptr<VideoService> live_;
  Replay& replay_;
  std::uint64_t next_ = 0;
  std::map<std::uint64_t, std::vector<VideoStream::State>> pending_;  // by stream, while playing
};

/// True for an address the video reader accepts: http, https, tcp or tls, with something after
/// the scheme and no control characters. Everything else (file:, concat:, pipe: ...) is refused.
bool isVideoAddress(const std::string& url);

/// The headless twin: videos scripted by address. An address with no script fails to open, as
/// on a machine with no network.
class ScriptedVideo : public VideoService {
 public:
  struct Script {
    double duration = 10;     // seconds of pictures
    int prepareFrames = 1;    // advances before the first picture is there
    std::string error;        // not empty: fails with this reason ...
    double errorAt = -1;      // ... once playback reaches this time (negative: while preparing)
    int width = 16, height = 9;
  };
  void add(std::string url, Script s) { scripts_[std::move(url)] = std::move(s); }
  std::unique_ptr<VideoStream> open(const std::string& url) override;

 private:
  std::map<std::string, Script, std::less<>> scripts_;
};

/// A clip of scene content. The promo players stream from an address instead, and keep the
/// clip only because the scene gives one.
struct VideoClip {
  std::string name;
};
using VideoClipRef = std::shared_ptr<const VideoClip>;

class VideoPlayer : public Component {
  QV_COMPONENT(VideoPlayer)
 public:
  enum class Source { Clip, Url };
  enum class AudioOutput { None, AudioSource };

  bool playOnAwake = true;
  Source source = Source::Clip;
  std::string url;
  VideoClipRef clip;
  AudioOutput audioOutputMode = AudioOutput::AudioSource;
  QV_FIELDS(playOnAwake, url)

  /// Called with the player when playback reaches the end.
  Event<VideoPlayer*> loopPointReached;
  /// Called with the player and the reason when the stream fails.
  Event<VideoPlayer*, const std::string&> errorReceived;

  void enableAudioTrack(int track, bool enabled);
  void setTargetAudioSource(int track, engine::AudioSource* source);

  void prepare();
  bool isPrepared() const { return state_.prepared && error_.empty(); }
  bool isPlaying() const { return playing_; }
  /// Seconds of playback.
  double time() const { return time_; }
  double length() const { return state_.duration; }
  const VideoTexture& texture() const { return texture_; }
  void play();

  void start() override;
  void update() override;
  void onRemove() override;

 private:
  void fail(const std::string& reason);
  void begin();
  void routeAudio();
  std::unique_ptr<VideoStream> stream_;
  VideoStream::State state_;
  VideoTexture texture_;
  std::string error_;
  bool wantPlay_ = false, playing_ = false, done_ = false, failed_ = false, audioTrack_ = false;
  double startedAt_ = 0, time_ = 0;
  Ref<engine::AudioSource> target_;
};

/// Shows a picture (a downloaded one, or a video player's output) stretched over `size`.
class RawImage : public Drawable {
  QV_COMPONENT(RawImage)
 public:
  Vec2 size{100, 100};
  Color color = kWhite;
  /// A still picture; drawn when no player is set.
  PictureRef picture;
  /// A player whose output to draw.
  Ref<VideoPlayer> player;
  /// Keeps the picture's proportions inside `size` (letterboxed) instead of stretching it.
  bool preserveAspect = true;
  void draw(Context& ctx) override;

 private:
  PictureRef shown_;
  std::uint64_t shownVersion_ = 0;
};

}  // namespace engine
