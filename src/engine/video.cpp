/*
 * Drives video playback on the main thread: a player opens one stream through the world's video
 * service, advances it in each update and turns the returned state into a start, an end or an
 * error. Between player and backend sits a recording layer that numbers the streams, writes their
 * state changes while a live backend runs and feeds them back by number during a replay. The
 * scripted service replaces the decoder with pictures computed from playback time. Drawing takes
 * only the player's current picture and its version, which changes whenever the pixels do.
 */
#include "engine/video.h"

#include <atomic>
#include <charconv>
#include <cmath>

#include "engine/replay.h"
#include "engine/world.h"

namespace engine {

// Counts from 1, so the 0 in a fresh VideoTexture never equals a version given out here. Relaxed
// order is enough because only the uniqueness of the number matters; it publishes no other data.
std::uint64_t nextPictureVersion() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

bool isVideoAddress(const std::string& url) {
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return false;
  std::size_t colon = url.find("://");
  if (colon == std::string::npos || colon + 3 >= url.size()) return false;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i)
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
  return scheme == "http" || scheme == "https" || scheme == "tcp" || scheme == "tls";
}

// --- the scripted twin --------------------------------------------------------------------

namespace {

class ScriptedStream : public VideoStream {
 public:
  explicit ScriptedStream(ScriptedVideo::Script s) : s_(std::move(s)) {}

  // Failure and end are final: once either is set, later calls change nothing. The call that
  // completes preparation ignores t and shows second 0, so playback errors and the end can only
  // come from a later call.
  void advance(double t, VideoTexture& out, State& state) override {
    if (!state.error.empty() || state.ended) return;
    if (!state.prepared) {
      // With prepareFrames 3, the first two calls return here and the third prepares the stream or
      // reports the preparation error. Values of 1 or less prepare on the first call.
      if (++advances_ < s_.prepareFrames) return;
      if (!s_.error.empty() && s_.errorAt < 0) {
        state.error = s_.error;
        return;
      }
      state.prepared = true;
      state.duration = s_.duration;
      show(0, out);
      return;
    }
    // Prepared but not yet playing: the first picture stays up.
    if (t < 0) return;
    if (!s_.error.empty() && t >= s_.errorAt) {
      state.error = s_.error;
      return;
    }
    show(static_cast<int>(std::floor(t)), out);
    if (t >= s_.duration) state.ended = true;
  }

 private:
  /// A plain picture whose colour changes each whole second, so a change of frame is visible.
  void show(int second, VideoTexture& out) {
    // Advancing runs every frame, but a new picture and version are made only when the whole
    // second changes. shown_ starts at -1 so that second 0 counts as a change.
    if (second == shown_) return;
    shown_ = second;
    auto p = std::make_shared<Picture>();
    p->width = s_.width;
    p->height = s_.height;
    p->rgba.assign(static_cast<std::size_t>(p->width) * p->height * 4, 255);
    // Only the first byte of each pixel varies, modulo 256: second 3 gives 120, second 7 gives
    // 280, stored as 24. Neighbouring seconds therefore always differ.
    for (std::size_t i = 0; i < p->rgba.size(); i += 4) p->rgba[i] = static_cast<std::uint8_t>(40 * second);
    out.picture = std::move(p);
    out.version = nextPictureVersion();
  }

  ScriptedVideo::Script s_;
  int advances_ = 0;
  int shown_ = -1;
};

// Carries a failure to open into the first advance, so the player handles it in update() like a
// failure during playback, and open() never has to return null for it.
class FailedStream : public VideoStream {
 public:
  explicit FailedStream(std::string why) : why_(std::move(why)) {}
  void advance(double, VideoTexture&, State& state) override {
    if (state.error.empty()) state.error = why_;
  }

 private:
  std::string why_;
};

}  // namespace

std::unique_ptr<VideoStream> failedVideoStream(std::string why) {
  return std::make_unique<FailedStream>(std::move(why));
}

std::unique_ptr<VideoStream> ScriptedVideo::open(const std::string& url) {
  if (!isVideoAddress(url)) return std::make_unique<FailedStream>("refused: not a network address");
  auto it = scripts_.find(url);
  if (it == scripts_.end()) return std::make_unique<FailedStream>("cannot open it: no network");
  // The stream gets its own copy of the script, so replacing the script later does not affect
  // streams already open.
  return std::make_unique<ScriptedStream>(it->second);
}

// --- the player ---------------------------------------------------------------------------

void VideoPlayer::enableAudioTrack(int track, bool enabled) {
  if (track == 0) audioTrack_ = enabled;
  routeAudio();
}

void VideoPlayer::setTargetAudioSource(int track, engine::AudioSource* s) {
  if (track == 0) target_ = Ref<engine::AudioSource>(s);
  routeAudio();
}

// Called after every change of track, target or stream, because these may come in any order;
// nothing is connected until both a target and a stream exist. A disabled track or another output
// mode clears the target's stream.
void VideoPlayer::routeAudio() {
  engine::AudioSource* t = target_.get();
  if (!t || !stream_) return;
  t->stream = audioTrack_ && audioOutputMode == AudioOutput::AudioSource ? stream_->audio() : nullptr;
}

// Opens at most one stream in the player's life until removal, and none after a failure, so a
// later change of url has no effect. A failed open shows up at the next update(), not here.
void VideoPlayer::prepare() {
  if (stream_ || failed_) return;
  if (source == Source::Url) {
    stream_ = world().video().open(url);
  } else {
    // Clips are scene content played from memory; this runtime has none to decode.
    stream_ = std::make_unique<FailedStream>(clip ? "the clip \"" + clip->name + "\" cannot be played"
                                                  : "the player has no clip");
  }
  routeAudio();
}

void VideoPlayer::play() {
  // Remembered so that update() can begin playback once a stream still preparing becomes ready.
  wantPlay_ = true;
  if (!stream_) prepare();
  if (isPrepared() && !playing_ && !done_) begin();
}

void VideoPlayer::begin() {
  playing_ = true;
  // Playback time is measured from this moment, so time spent preparing does not count and the
  // first picture is not skipped.
  startedAt_ = world().time().unscaledNow();
  time_ = 0;
  if (engine::AudioSource* t = target_.get(); t && t->stream && !t->isPlaying()) t->play();
}

void VideoPlayer::start() {
  if (playOnAwake) play();
}

void VideoPlayer::update() {
  if (!stream_ || failed_ || done_) return;
  // -1 tells the stream that playback has not begun, while still letting it prepare.
  double t = playing_ ? world().time().unscaledNow() - startedAt_ : -1;
  stream_->advance(t, texture_, state_);
  if (!state_.error.empty()) return fail(state_.error);
  if (!playing_) {
    if (wantPlay_ && state_.prepared) begin();
    return;
  }
  // A late frame can overshoot the end: 10.02 s into a 10 s video reads as 10. With an unknown
  // duration of 0 there is nothing to clamp to.
  time_ = state_.duration > 0 ? std::min(t, state_.duration) : t;
  if (state_.ended) {
    // Both flags are set before the handlers run, so they see a stopped player. done_ also keeps a
    // play() called from a handler from starting the finished stream again.
    playing_ = false;
    done_ = true;
    loopPointReached(this);
  }
}

// The state is settled before errorReceived so that handlers see a player neither playing nor
// prepared. The reason passed by update() is a reference to state_.error, so that string must not
// be cleared before the handlers return.
void VideoPlayer::fail(const std::string& reason) {
  // Once per stream: a failed player stops advancing it.
  const std::string from = source != Source::Url ? "a clip" : url.empty() ? "no address" : logSafe(url);
  world().log().warning("video failed (" + from + "): " + reason);
  failed_ = true;
  playing_ = false;
  state_.prepared = false;
  if (engine::AudioSource* t = target_.get(); t && t->stream) t->stop();
  errorReceived(this, reason);
}

void VideoPlayer::onRemove() {
  // A source that has since been given a different stream is left alone. The comparison needs
  // stream_, so it has to come before the reset.
  if (engine::AudioSource* t = target_.get(); t && stream_ && t->stream == stream_->audio()) {
    t->stop();
    t->stream = nullptr;
  }
  stream_.reset();
}

// --- drawing ------------------------------------------------------------------------------

void RawImage::draw(Context& ctx) {
  if (color.a == 0) return;
  const Picture* p = nullptr;
  std::uint64_t version = 0;
  if (VideoPlayer* vp = player.get()) {
    p = vp->texture().picture.get();
    version = vp->texture().version;
  } else if (picture) {
    // Compares pointers, not pixels. Keeping a reference in shown_ also stops a new picture from
    // being allocated at the old one's address and passing for it.
    if (picture != shown_) {
      shown_ = picture;
      shownVersion_ = nextPictureVersion();
    }
    p = picture.get();
    version = shownVersion_;
  }
  if (!p || !p->valid()) return;
  float hx = size.x * 0.5f, hy = size.y * 0.5f;
  if (preserveAspect && size.x > 0 && size.y > 0) {
    float pictureAspect = float(p->width) / float(p->height);
    // Shrinks the side that would overflow: a 16:9 picture in 100×100 keeps hx 50 and gets hy
    // 28.1, while a square one in 200×100 keeps hy 50 and gets hx 50.
    if (pictureAspect > size.x / size.y) hy = hx / pictureAspect;
    else hx = hy * pictureAspect;
  }
  Vec2 quad[4] = {ctx.localToScreen(object(), {-hx, hy}), ctx.localToScreen(object(), {hx, hy}),
                  ctx.localToScreen(object(), {hx, -hy}), ctx.localToScreen(object(), {-hx, -hy})};
  ctx.flush();  // on top of what was batched before it
  ctx.painter.picture(object().id(), *p, version, quad, color);
}

// --- video seen through the replay ----------------------------------------------------------

namespace {
constexpr const char* kVideoChannel = "video";

// "ORDINAL PREPARED ENDED DURATION\nERROR"
std::string encodeVideoState(std::uint64_t ordinal, const VideoStream::State& s) {
  // 64 characters are ample: the shortest form that reads back to the same double takes at most
  // 24. The error goes last, after the first newline, so it may contain newlines itself.
  char d[64];
  auto [end, ec] = std::to_chars(d, d + sizeof d, s.duration);
  std::string out = std::to_string(ordinal) + ' ' + (s.prepared ? '1' : '0') + ' ' + (s.ended ? '1' : '0') + ' ' +
                    std::string(d, ec == std::errc() ? end : d) + '\n' + s.error;
  return out;
}

bool decodeVideoState(std::string_view p, std::uint64_t& ordinal, VideoStream::State& s) {
  std::size_t nl = p.find('\n');
  if (nl == std::string_view::npos) return false;
  std::string_view head = p.substr(0, nl);
  const char* b = head.data();
  const char* e = b + head.size();
  auto r = std::from_chars(b, e, ordinal);
  // After the ordinal there must be at least the five characters " P E ", which makes the fixed
  // indexes 0 to 4 valid. The duration must then fill the rest of the line exactly. Outputs may be
  // partly written when this returns false.
  if (r.ec != std::errc() || e - r.ptr < 5 || r.ptr[0] != ' ' || r.ptr[2] != ' ' || r.ptr[4] != ' ') return false;
  s.prepared = r.ptr[1] == '1';
  s.ended = r.ptr[3] == '1';
  auto d = std::from_chars(r.ptr + 5, e, s.duration);
  if (d.ec != std::errc() || d.ptr != e) return false;
  s.error = std::string(p.substr(nl + 1));
  return true;
}

bool sameState(const VideoStream::State& a, const VideoStream::State& b) {
  return a.prepared == b.prepared && a.ended == b.ended && a.error == b.error && a.duration == b.duration;
}
}  // namespace

class ReplayedStream : public VideoStream {
 public:
  ReplayedStream(ReplayedVideo& service, std::uint64_t ordinal, std::unique_ptr<VideoStream> live)
      : service_(service), ordinal_(ordinal), live_(std::move(live)) {}
  // Removes the stream's queue from the service, which must therefore outlive its streams.
  ~ReplayedStream() override { service_.pending_.erase(ordinal_); }

  void advance(double t, VideoTexture& out, State& state) override {
    if (live_) {
      live_->advance(t, out, state);
      // Only changes are written, compared with the state before redaction; comparing with the
      // redacted copy would record again every frame whenever redaction altered the error.
      if (!sameState(state, last_)) {
        last_ = state;
        State shared = state;
        shared.error = service_.replay_.redact(shared.error);
        service_.replay_.record(kVideoChannel, encodeVideoState(ordinal_, shared));
      }
      return;
    }
    // The first stream to advance in a frame collects the changes for all streams; the others find
    // theirs already queued.
    service_.pull();
    auto it = service_.pending_.find(ordinal_);
    if (it == service_.pending_.end()) return;
    // The entry stays while the stream lives: later changes of its state come to it too.
    for (State& s : it->second) state = std::move(s);
    it->second.clear();
  }
  std::shared_ptr<SampleStream> audio() override { return live_ ? live_->audio() : nullptr; }

 private:
  ReplayedVideo& service_;
  std::uint64_t ordinal_;
  std::unique_ptr<VideoStream> live_;  // null while playing
  State last_;
};

std::unique_ptr<VideoStream> ReplayedVideo::open(const std::string& url) {
  // Taken before any branch, so each open uses up a number in both modes. Streams must be opened
  // in the same order during a replay for the recorded changes to reach the right one.
  const std::uint64_t ordinal = next_++;
  if (!replay_.playing()) return std::make_unique<ReplayedStream>(*this, ordinal, live_->open(url));
  if (!replay_.hasRecord(kVideoChannel)) return failedVideoStream("cannot open it: no network");
  // Creates the empty queue now, since pull() drops changes for an ordinal that has no entry.
  pending_[ordinal];
  return std::make_unique<ReplayedStream>(*this, ordinal, nullptr);
}

void ReplayedVideo::pull() {
  for (const std::string& payload : replay_.take(kVideoChannel)) {
    std::uint64_t ordinal = 0;
    VideoStream::State s;
    if (!decodeVideoState(payload, ordinal, s)) continue;
    auto it = pending_.find(ordinal);
    if (it != pending_.end()) it->second.push_back(std::move(s));
  }
}

}  // namespace engine
