#include "platform/ffmpeg_video.h"

#include "platform/ffmpeg_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kAhead = 4;             // pictures decoded ahead of the playback time
constexpr int kAudioRate = 44100;
constexpr std::size_t kAudioRing = kAudioRate * 2;  // two seconds
constexpr double kCutShortTolerance = 0.5;    // seconds a stream may end before its duration
constexpr int kMaxBadPackets = 64;            // undecodable packets in a row before giving up

std::string avError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  ff().av_strerror(code, buf, sizeof buf);
  return buf;
}

/// The sound of one stream: the worker writes, the audio device reads. When nothing reads (or
/// reads too slowly), the oldest samples are dropped, so the decoder never waits on the sound.
class AudioRing : public engine::SampleStream {
 public:
  // Returns fewer than n samples when the ring holds less, and 0 when it is empty; the rest of
  // `out` is left untouched, so the caller must go by the returned count.
  int read(std::int16_t* out, int n) override {
    std::lock_guard lock(m_);
    int k = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), size_));
    for (int i = 0; i < k; ++i) {
      out[i] = ring_[head_];
      head_ = (head_ + 1) % kAudioRing;
    }
    size_ -= static_cast<std::size_t>(k);
    return k;
  }
  void write(const std::int16_t* in, int n) {
    std::lock_guard lock(m_);
    for (int i = 0; i < n; ++i) {
      // In a full ring this slot is the oldest sample's, so head_ must then move on. With head_ at
      // 10 and 88200 samples held, the new sample lands in slot 10 and head_ becomes 11.
      ring_[(head_ + size_) % kAudioRing] = in[i];
      if (size_ < kAudioRing) ++size_;
      else head_ = (head_ + 1) % kAudioRing;
    }
  }

 private:
  std::mutex m_;
  std::vector<std::int16_t> ring_ = std::vector<std::int16_t>(kAudioRing);
  std::size_t head_ = 0, size_ = 0;
};

class FfmpegStream : public engine::VideoStream {
 public:
  FfmpegStream(std::string url, const FfmpegVideoOptions& o) : url_(std::move(url)), o_(o) {
    if (o_.audio) audio_ = std::make_shared<AudioRing>();
    // Started in the body rather than the initialiser list: worker_ is declared before the mutex,
    // queue and flags that run() uses, and by now all of them are constructed.
    worker_ = std::thread([this] { run(); });
  }

  ~FfmpegStream() override {
    {
      // Under the lock: the worker checks the flag under it just before it waits for room in
      // the queue, so the flag cannot be set (and the wake-up sent) between its check and its wait.
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    worker_.join();
  }

  /// The ring exists from the start (it stays silent for a video without sound), so a sound
  /// source can be given it before the stream is even open.
  std::shared_ptr<engine::SampleStream> audio() override { return audio_; }

  void advance(double t, engine::VideoTexture& out, State& state) override {
    std::unique_lock lock(m_);
    const auto patience = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(o_.stallSeconds + 1));
    const Clock::time_point bound = Clock::now() + patience;
    for (;;) {
      if (prepared_ && t >= 0) takeDue(t, out);
      bool caughtUp = !error_.empty() || finished_ ||
                      (prepared_ && (t < 0 || (!queue_.empty() && queue_.back().pts > t)));
      if (caughtUp || !o_.lockstep || Clock::now() >= bound) break;
      // A stream that comes slower than it plays would hold the run up as long as its download
      // takes: all its waits together get the bound of one.
      if (waited_ >= patience) {
        error_ = "it does not keep up with playback (the run waited " +
                 std::to_string(std::lround(o_.stallSeconds + 1)) + " s for it)";
        stop_ = true;  // and its download ends
        cv_.notify_all();
        break;
      }
      const auto before = Clock::now();
      cv_.wait_until(lock, std::min(bound, before + (patience - waited_)));
      waited_ += Clock::now() - before;
    }
    if (prepared_ && !state.prepared) {
      state.prepared = true;
      state.duration = duration_ > 0 ? duration_ : lastEnd_;
      if (!shown_ && !queue_.empty()) show(queue_.front().picture, out);  // the first picture
    }
    if (!error_.empty()) {
      state.error = error_;
      return;
    }
    if (finished_ && queue_.empty() && t >= lastEnd_) {
      state.ended = true;
      if (state.duration <= 0) state.duration = lastEnd_;
    }
    cv_.notify_all();
  }

 private:
  struct Frame {
    std::shared_ptr<engine::Picture> picture;
    double pts = 0;
  };

  /// Main thread, locked: hands over the newest picture whose time has come.
  void takeDue(double t, engine::VideoTexture& out) {
    std::shared_ptr<engine::Picture> due;
    // With 0.00, 0.04, 0.08 and 0.12 queued and t = 0.09, three are popped: 0.08 is shown and the
    // two before it are recycled unseen. The shown_ test keeps a picture still on screen out of
    // free_, where the worker would draw over it.
    while (!queue_.empty() && queue_.front().pts <= t) {
      if (due && due != shown_) free_.push_back(std::move(due));
      due = std::move(queue_.front().picture);
      queue_.pop_front();
    }
    if (due) show(std::move(due), out);
  }

  void show(std::shared_ptr<engine::Picture> p, engine::VideoTexture& out) {
    // The first picture is shown while it is still in the queue, so it arrives here again once it
    // falls due.
    if (p == shown_) return;
    std::shared_ptr<engine::Picture> old = std::move(shown_);
    shown_ = std::move(p);
    out.picture = shown_;
    // A recycled buffer can return at the same address with other pixels, so the pointer alone
    // cannot tell that the picture changed.
    out.version = engine::nextPictureVersion();
    // Nobody else holds the picture shown before: its buffer goes back to the decoder.
    if (old && old.use_count() == 1) free_.push_back(std::move(old));
  }

  // --- the worker ------------------------------------------------------------------------

  static int interrupted(void* self) {
    auto* s = static_cast<FfmpegStream*>(self);
    if (s->stop_) return 1;
    if (!s->cut_.empty()) return 1;
    if (s->o_.maxBytes > 0 && s->bytesRead() > s->o_.maxBytes) {
      s->cut_ = "it is larger than its cap of " + std::to_string(s->o_.maxBytes) + " bytes";
      return 1;
    }
    const std::int64_t now = Clock::now().time_since_epoch().count();
    if (!s->pictured_ && s->firstPictureBy_ != 0 && now > s->firstPictureBy_) {
      s->cut_ = "no picture within " + std::to_string(std::lround(s->o_.prepareSeconds)) + " s";
      return 1;
    }
    std::int64_t d = s->deadline_.load();
    return d != 0 && now > d;
  }
  // What a playlist opens besides the address is closed through this, so its bytes count too.
  static int closeInput(AVFormatContext* s, AVIOContext* pb) {
    auto* self = static_cast<FfmpegStream*>(s->opaque);
    if (pb) self->closedBytes_ += pb->bytes_read;
    return self->defaultClose_(s, pb);
  }
  /// Worker, while the input is open: the bytes read so far.
  std::int64_t bytesRead() const {
    std::int64_t n = closedBytes_;
    if (watched_ && watched_->pb) n += watched_->pb->bytes_read;
    return n;
  }
  /// The reason a blocking call failed with `r`.
  std::string failure(const std::string& what, int r) const {
    if (!cut_.empty()) return cut_;
    if (stop_) return "stopped";
    return what + ": " + avError(r);
  }

  static std::int64_t after(double seconds) {
    return (Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)))
        .time_since_epoch()
        .count();
  }

  /// Bounds the next blocking call by the stall time.
  void arm() { deadline_ = after(o_.stallSeconds); }

  // Takes m_ itself, so it must not be called with the lock held. The first error is kept and
  // later ones are dropped.
  void fail(std::string why) {
    std::lock_guard lock(m_);
    if (error_.empty()) error_ = std::move(why);
    cv_.notify_all();
  }

  void run() {
    if (!ff().error.empty()) return fail(ff().error);
    AVFormatContext* fmt = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* pkt = ff().av_packet_alloc();
    AVFrame* frame = ff().av_frame_alloc();
    decode(fmt, video, sound, sws, swr, pkt, frame);
    watched_ = nullptr;
    ff().av_frame_free(&frame);
    ff().av_packet_free(&pkt);
    ff().swr_free(&swr);
    ff().sws_freeContext(sws);
    ff().avcodec_free_context(&sound);
    ff().avcodec_free_context(&video);
    ff().avformat_close_input(&fmt);
  }

  static AVCodecContext* openDecoder(AVStream* st, std::string& why) {
    const AVCodec* codec = ff().avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
      why = "no decoder for its format";
      return nullptr;
    }
    AVCodecContext* c = ff().avcodec_alloc_context3(codec);
    if (!c || ff().avcodec_parameters_to_context(c, st->codecpar) < 0 || ff().avcodec_open2(c, codec, nullptr) < 0) {
      ff().avcodec_free_context(&c);
      why = "its decoder cannot be opened";
      return nullptr;
    }
    return c;
  }

  void decode(AVFormatContext*& fmt, AVCodecContext*& video, AVCodecContext*& sound, SwsContext*& sws,
              SwrContext*& swr, AVPacket* pkt, AVFrame* frame) {
    if (!pkt || !frame) return fail("out of memory");
    if (!engine::isVideoAddress(url_)) return fail("refused: not a network address");
    fmt = ff().avformat_alloc_context();
    if (!fmt) return fail("out of memory");
    fmt->interrupt_callback = {&FfmpegStream::interrupted, this};
    fmt->opaque = this;
    defaultClose_ = fmt->io_close2;
    fmt->io_close2 = &FfmpegStream::closeInput;
    AVDictionary* opts = nullptr;
    ff().av_dict_set(&opts, "protocol_whitelist", "http,https,tcp,tls", 0);
    ff().av_dict_set_int(&opts, "rw_timeout", static_cast<std::int64_t>(o_.stallSeconds * 1e6), 0);
    ff().av_dict_set_int(&opts, "timeout", static_cast<std::int64_t>(o_.stallSeconds * 1e6), 0);
    if (o_.prepareSeconds > 0) firstPictureBy_ = after(o_.prepareSeconds);
    arm();
    int r = ff().avformat_open_input(&fmt, url_.c_str(), nullptr, &opts);
    ff().av_dict_free(&opts);
    if (r < 0) {
      fmt = nullptr;  // freed by the failed open
      return fail(failure("cannot open it", r));
    }
    watched_ = fmt;
    arm();
    if ((r = ff().avformat_find_stream_info(fmt, nullptr)) < 0)
      return fail(failure("cannot read it", r));
    int vi = ff().av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vi < 0) return fail("it has no video stream");
    std::string why;
    if (!(video = openDecoder(fmt->streams[vi], why))) return fail("cannot play it: " + why);
    int ai = o_.audio ? ff().av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, vi, nullptr, 0) : -1;
    if (ai >= 0) sound = openDecoder(fmt->streams[ai], why);  // a video plays on without its sound
    if (sound) {
      AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
      if (ff().swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, kAudioRate, &sound->ch_layout,
                              sound->sample_fmt, sound->sample_rate, 0, nullptr) < 0 ||
          ff().swr_init(swr) < 0) {
        ff().swr_free(&swr);
        ff().avcodec_free_context(&sound);
      }
    }
    {
      std::lock_guard lock(m_);
      if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        duration_ = double(fmt->duration) / AV_TIME_BASE;
    }
    AVStream* vs = fmt->streams[vi];
    const double tb = av_q2d(vs->time_base);
    AVRational rate = ff().av_guess_frame_rate(fmt, vs, nullptr);
    const double frameSeconds = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30;
    double origin = NAN;
    int bad = 0;
    long pictures = 0;

    auto drainVideo = [&]() -> bool {
      while (ff().avcodec_receive_frame(video, frame) == 0) {
        std::int64_t ts = frame->best_effort_timestamp;
        double pts = ts == AV_NOPTS_VALUE ? pictures * frameSeconds : ts * tb;
        if (std::isnan(origin)) origin = pts;
        pts -= origin;
        double dur = frame->pkt_duration > 0 ? frame->pkt_duration * tb : frameSeconds;
        if (!convert(frame, sws, pts, pts + dur)) return false;
        ++pictures;
      }
      return true;
    };
    auto drainSound = [&] {
      std::int16_t out[4096];
      while (ff().avcodec_receive_frame(sound, frame) == 0) {
        std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(out)};
        int n = ff().swr_convert(swr, planes, 4096, const_cast<const std::uint8_t**>(frame->extended_data),
                            frame->nb_samples);
        if (n > 0) audio_->write(out, n);
      }
    };

    while (!stop_) {
      arm();
      r = ff().av_read_frame(fmt, pkt);
      deadline_ = 0;
      // A read ended by the cap may look like the end of the input.
      if (r == AVERROR_EOF && cut_.empty()) break;
      if (r < 0) return fail(failure("the stream failed", r));
      if (pkt->stream_index == vi) {
        int s = ff().avcodec_send_packet(video, pkt);
        ff().av_packet_unref(pkt);
        if (s < 0 && s != AVERROR(EAGAIN)) {
          if (++bad > kMaxBadPackets) return fail("the video cannot be decoded: " + avError(s));
          continue;
        }
        bad = 0;
        if (!drainVideo()) return;
      } else if (sound && pkt->stream_index == ai) {
        if (ff().avcodec_send_packet(sound, pkt) == 0) drainSound();
        ff().av_packet_unref(pkt);
      } else {
        ff().av_packet_unref(pkt);
      }
    }
    if (stop_) return;
    ff().avcodec_send_packet(video, nullptr);  // the pictures the decoder still holds
    if (!drainVideo()) return;
    std::lock_guard lock(m_);
    if (pictures == 0) {
      error_ = "the video cannot be decoded: no picture in it";
    } else if (duration_ > 0 && lastEnd_ < duration_ - kCutShortTolerance) {
      // A server that closes a chunked answer early looks like a clean end: the timestamps tell.
      error_ = "the video stream was cut short at " + std::to_string(lastEnd_) + " s of " +
               std::to_string(duration_) + " s";
    } else {
      finished_ = true;
      prepared_ = true;  // a video of a single picture
    }
    cv_.notify_all();
  }

  /// Worker: scales a decoded picture into a free RGBA buffer and queues it. Waits while enough
  /// pictures are queued ahead. False when the stream is to stop.
  bool convert(AVFrame* f, SwsContext*& sws, double pts, double end) {
    double k = std::min({1.0, double(o_.maxWidth) / f->width, double(o_.maxHeight) / f->height});
    int w = std::max(1, int(f->width * k)), h = std::max(1, int(f->height * k));
    sws = ff().sws_getCachedContext(sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), w, h,
                               AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) {
      fail("the video's pictures cannot be converted");
      return false;
    }
    std::shared_ptr<engine::Picture> p;
    {
      std::unique_lock lock(m_);
      cv_.wait(lock, [&] { return stop_ || queue_.size() < kAhead; });
      if (stop_) return false;
      if (!free_.empty()) {
        p = std::move(free_.back());
        free_.pop_back();
      }
    }
    pictured_ = true;
    if (!p) p = std::make_shared<engine::Picture>();
    p->width = w;
    p->height = h;
    p->rgba.resize(static_cast<std::size_t>(w) * h * 4);
    std::uint8_t* dst[1] = {p->rgba.data()};
    int stride[1] = {w * 4};
    ff().sws_scale(sws, f->data, f->linesize, 0, f->height, dst, stride);
    std::lock_guard lock(m_);
    queue_.push_back({std::move(p), pts});
    lastEnd_ = std::max(lastEnd_, end);
    prepared_ = true;
    cv_.notify_all();
    return true;
  }

  const std::string url_;
  const FfmpegVideoOptions o_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::atomic<std::int64_t> deadline_{0};
  // The worker's alone. The input is watched (its bytes counted against the cap) from the
  // moment it is open until it is closed; reading while opening is bounded by the probe size.
  AVFormatContext* watched_ = nullptr;
  std::int64_t closedBytes_ = 0;
  std::int64_t firstPictureBy_ = 0;  // clock ticks; 0: no bound
  bool pictured_ = false;            // a picture was decoded
  std::string cut_;                  // why reading was cut off: over the cap, or no picture in time
  decltype(AVFormatContext::io_close2) defaultClose_ = nullptr;
  std::shared_ptr<AudioRing> audio_;

  std::mutex m_;  // guards everything below
  std::condition_variable cv_;
  std::deque<Frame> queue_;
  std::vector<std::shared_ptr<engine::Picture>> free_;
  std::shared_ptr<engine::Picture> shown_;  // main thread
  bool prepared_ = false, finished_ = false;
  std::string error_;
  Clock::duration waited_{0};  // lockstep: how long advances have waited for the decoder
  // duration_ is what the container declares, 0 if unknown; lastEnd_ is the latest end time among
  // the pictures decoded so far.
  double duration_ = 0, lastEnd_ = 0;
};

class FfmpegVideo : public engine::VideoService {
 public:
  explicit FfmpegVideo(FfmpegVideoOptions o) : o_(o) {}
  std::unique_ptr<engine::VideoStream> open(const std::string& url) override {
    if (url.empty()) return engine::failedVideoStream("no video address");
    if (!engine::isVideoAddress(url)) return engine::failedVideoStream("refused: not a network address");
    return std::make_unique<FfmpegStream>(url, o_);
  }

 private:
  FfmpegVideoOptions o_;
};

}  // namespace

std::unique_ptr<engine::VideoService> makeFfmpegVideo(FfmpegVideoOptions options) {
  return std::make_unique<FfmpegVideo>(options);
}

}  // namespace platform
