/*
 * Encodes a short generated clip, and on request its tune, into a Matroska file. writeDemoVideo
 * sets up the muxer and encoders, then loops over the pictures: draw paints each one into a frame,
 * and Writer::send encodes it and muxes the packets that come out. Sound is made inside the same
 * loop, up to the end of the current picture, so both streams advance together. One frame and one
 * packet, held by Writer, serve both encoders in turn. The order is fixed: encoders opened, header
 * written, frames sent, encoders flushed, trailer written.
 */
#include "platform/demo_video.h"

#include "platform/ffmpeg_library.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

// Owns everything one run allocates, so each early return frees it through the destructor. The two
// streams belong to fmt and go with it. The output file has to be closed before fmt is freed,
// because pb is reached through it.
struct Writer {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* v = nullptr;
  AVCodecContext* a = nullptr;
  AVStream* vs = nullptr;
  AVStream* as = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* pkt = nullptr;
  std::string why;

  ~Writer() {
    ff().av_packet_free(&pkt);
    ff().av_frame_free(&frame);
    ff().avcodec_free_context(&v);
    ff().avcodec_free_context(&a);
    if (fmt) {
      if (fmt->pb) ff().avio_closep(&fmt->pb);
      ff().avformat_free_context(fmt);
    }
  }
  // Returns false so that a caller can record the reason and fail in one expression.
  bool fail(const std::string& w) {
    why = w;
    return false;
  }
  // Feeds one frame and writes every packet the encoder has ready, which may be none or several. A
  // null frame starts the flush, which brings out the packets the encoder still holds.
  bool send(AVCodecContext* c, AVStream* s, AVFrame* f) {
    if (ff().avcodec_send_frame(c, f) < 0) return fail("the encoder refused a frame");
    while (ff().avcodec_receive_packet(c, pkt) == 0) {
      // Writing the header may change a stream's time base, so times are converted here rather
      // than assumed equal. With a 1/30 encoder base and a 1/1000 stream base, pts 45 becomes
      // 1500.
      ff().av_packet_rescale_ts(pkt, c->time_base, s->time_base);
      pkt->stream_index = s->index;
      if (ff().av_interleaved_write_frame(fmt, pkt) < 0) return fail("the video file cannot be written");
    }
    return true;
  }
};

/// One picture of the demo at time t, drawn straight into the planes of a YUV 4:2:0 frame.
void draw(AVFrame* f, int w, int h, double t, double total) {
  const double dusk = t / total;
  const double sunX = 0.1 + 0.8 * dusk, sunY = 0.25 + 0.2 * dusk * dusk;
  // The range runs from -0.15 to 1.15, so the arrow enters and leaves out of view; one flight
  // takes 1.3 / 0.35, about 3.7 seconds.
  const double arrowX = std::fmod(t * 0.35, 1.3) - 0.15;
  // The height goes from 0.55 at either edge up to 0.20 in the middle, as y grows downwards. The
  // clamp keeps it level beyond the edges.
  const double arrowY = 0.55 - 0.35 * std::sin(M_PI * std::clamp(arrowX, 0.0, 1.0));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double u = double(x) / w, vv = double(y) / h;
      double r, g, b;
      if (vv > 0.78) {  // ground
        r = 70, g = 140 - 40 * dusk, b = 60;
      } else {  // sky from blue to orange with the hour
        r = 90 + 140 * dusk * vv + 40 * vv;
        g = 150 + 40 * vv - 60 * dusk;
        b = 230 - 120 * dusk;
      }
      // Scaling by w / h measures both offsets in picture heights, which keeps the sun round;
      // 0.0064 is a radius of 0.08 squared. Later shapes overwrite earlier ones, so the arrow
      // passes in front of the sun.
      double sx = (u - sunX) * w / h, sy = vv - sunY;
      if (sx * sx + sy * sy < 0.0064) r = 255, g = 220 - 60 * dusk, b = 90;
      double dx = u - arrowX, dy = vv - arrowY;
      if (std::fabs(dy) < 0.008 && dx > -0.12 && dx < 0) r = 120, g = 80, b = 40;        // shaft
      if (dx >= 0 && dx < 0.03 && std::fabs(dy) < 0.02 * (1 - dx / 0.03)) r = g = b = 220;  // head
      // Rows are addressed through linesize, which may be wider than the picture because of
      // padding.
      f->data[0][y * f->linesize[0] + x] = static_cast<std::uint8_t>(std::clamp(0.257 * r + 0.504 * g + 0.098 * b + 16, 0.0, 255.0));
      // Each chroma plane has half the width and height, so one sample covers a 2 by 2 block and
      // takes the colour of its top left pixel.
      if ((x & 1) == 0 && (y & 1) == 0) {
        f->data[1][(y / 2) * f->linesize[1] + x / 2] =
            static_cast<std::uint8_t>(std::clamp(-0.148 * r - 0.291 * g + 0.439 * b + 128, 0.0, 255.0));
        f->data[2][(y / 2) * f->linesize[2] + x / 2] =
            static_cast<std::uint8_t>(std::clamp(0.439 * r - 0.368 * g - 0.071 * b + 128, 0.0, 255.0));
      }
    }
  }
}

}  // namespace

bool writeDemoVideo(const std::string& path, const DemoVideoOptions& options, std::string* why) {
  // This has to come before Writer exists, since its destructor calls through function pointers
  // that may be null when loading failed.
  if (!ff().error.empty()) {
    if (why) *why = ff().error;
    return false;
  }
  Writer wr;
  auto done = [&](bool ok) {
    if (!ok && why) *why = wr.why;
    return ok;
  };
  if (ff().avformat_alloc_output_context2(&wr.fmt, nullptr, "matroska", path.c_str()) < 0 || !wr.fmt)
    return done(wr.fail("no Matroska writer"));
  const AVCodec* vc = ff().avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!vc) return done(wr.fail("no MPEG-4 encoder"));
  wr.vs = ff().avformat_new_stream(wr.fmt, nullptr);
  wr.v = ff().avcodec_alloc_context3(vc);
  if (!wr.vs || !wr.v) return done(wr.fail("out of memory"));
  // Clearing the lowest bit makes the size even, as the halved chroma planes need: 641 becomes
  // 640.
  wr.v->width = options.width & ~1;
  wr.v->height = options.height & ~1;
  wr.v->time_base = {1, options.fps};
  wr.v->framerate = {options.fps, 1};
  wr.v->pix_fmt = AV_PIX_FMT_YUV420P;
  wr.v->gop_size = options.fps;
  wr.v->bit_rate = 900000;
  // The container wants the codec's setup data in its own header, and the flag only works if set
  // before the encoder is opened. The parameters are copied to the stream after opening, when that
  // data exists.
  if (wr.fmt->oformat->flags & AVFMT_GLOBALHEADER) wr.v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (ff().avcodec_open2(wr.v, vc, nullptr) < 0) return done(wr.fail("the MPEG-4 encoder cannot be opened"));
  ff().avcodec_parameters_from_context(wr.vs->codecpar, wr.v);
  wr.vs->time_base = wr.v->time_base;

  if (options.sound) {
    const AVCodec* ac = ff().avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!ac) return done(wr.fail("no MPEG audio encoder"));
    wr.as = ff().avformat_new_stream(wr.fmt, nullptr);
    wr.a = ff().avcodec_alloc_context3(ac);
    if (!wr.as || !wr.a) return done(wr.fail("out of memory"));
    wr.a->sample_rate = 44100;
    wr.a->sample_fmt = AV_SAMPLE_FMT_S16;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    ff().av_channel_layout_copy(&wr.a->ch_layout, &mono);
    wr.a->bit_rate = 96000;
    wr.a->time_base = {1, 44100};
    if (wr.fmt->oformat->flags & AVFMT_GLOBALHEADER) wr.a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (ff().avcodec_open2(wr.a, ac, nullptr) < 0) return done(wr.fail("the MPEG audio encoder cannot be opened"));
    ff().avcodec_parameters_from_context(wr.as->codecpar, wr.a);
    wr.as->time_base = wr.a->time_base;
  }

  if (ff().avio_open(&wr.fmt->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
    return done(wr.fail("cannot write " + path));
  if (ff().avformat_write_header(wr.fmt, nullptr) < 0) return done(wr.fail("cannot start " + path));
  wr.frame = ff().av_frame_alloc();
  wr.pkt = ff().av_packet_alloc();
  if (!wr.frame || !wr.pkt) return done(wr.fail("out of memory"));

  const int pictures = static_cast<int>(std::lround(options.seconds * options.fps));
  const int samplesTotal = static_cast<int>(std::lround(options.seconds * 44100));
  int sample = 0;
  for (int i = 0; i < pictures; ++i) {
    // The encoder may still hold a reference to the last buffer, so the frame lets go of it and
    // gets a new one. Unref also resets the fields, which is why format and size are set again
    // each time.
    ff().av_frame_unref(wr.frame);
    wr.frame->format = wr.v->pix_fmt;
    wr.frame->width = wr.v->width;
    wr.frame->height = wr.v->height;
    if (ff().av_frame_get_buffer(wr.frame, 0) < 0) return done(wr.fail("out of memory"));
    draw(wr.frame, wr.v->width, wr.v->height, double(i) / options.fps, options.seconds);
    wr.frame->pts = i;
    if (!wr.send(wr.v, wr.vs, wr.frame)) return done(false);
    // The sound up to this picture's end: a note every half second, climbing a pentatonic scale.
    const int upTo = std::min(samplesTotal, static_cast<int>(std::lround(double(i + 1) / options.fps * 44100)));
    // Only whole encoder frames are sent. At 30 pictures a second and 1152 samples a frame, the
    // first picture allows 1470 samples and one frame goes out; the second allows 2940, and the
    // next frame ends at 2304.
    while (wr.a && sample + wr.a->frame_size <= upTo) {
      ff().av_frame_unref(wr.frame);
      wr.frame->format = AV_SAMPLE_FMT_S16;
      wr.frame->nb_samples = wr.a->frame_size;
      ff().av_channel_layout_copy(&wr.frame->ch_layout, &wr.a->ch_layout);
      wr.frame->sample_rate = 44100;
      if (ff().av_frame_get_buffer(wr.frame, 0) < 0) return done(wr.fail("out of memory"));
      auto* out = reinterpret_cast<std::int16_t*>(wr.frame->data[0]);
      static const double kScale[5] = {1.0, 9.0 / 8, 5.0 / 4, 3.0 / 2, 5.0 / 3};
      for (int k = 0; k < wr.a->frame_size; ++k) {
        int s = sample + k;
        double t = s / 44100.0;
        int note = static_cast<int>(t * 2);
        // Every five notes the octave switches: note 4 is 550 Hz, note 5 at 2.5 seconds is 660 Hz,
        // and note 10 is back at 330 Hz.
        double f = 330 * kScale[note % 5] * (1 + (note / 5) % 2);
        // Each note fades to about 5 percent by its end, exp(-3), which softens the step to the
        // next.
        double env = std::exp(-6 * std::fmod(t, 0.5));
        out[k] = static_cast<std::int16_t>(9000 * env * std::sin(2 * M_PI * f * t));
      }
      wr.frame->pts = sample;
      sample += wr.a->frame_size;
      if (!wr.send(wr.a, wr.as, wr.frame)) return done(false);
    }
  }
  // Both encoders are flushed before the trailer, as no packet may follow it.
  if (!wr.send(wr.v, wr.vs, nullptr)) return done(false);
  if (wr.a && !wr.send(wr.a, wr.as, nullptr)) return done(false);
  if (ff().av_write_trailer(wr.fmt) < 0) return done(wr.fail("cannot finish " + path));
  return done(true);
}

}  // namespace platform
