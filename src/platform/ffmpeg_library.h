// FFmpeg's libraries, opened when they are first needed rather than at launch: with the
// hundred-odd libraries they bring with them, loading them took half the time from launch to the
// first frame, and most sessions play no video. Their headers are used as usual; calls go
// through ff(), which holds each function the game uses.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace platform {

/// The functions used, by library.
#define QUIVER_FFMPEG_FUNCTIONS(X) \
  X(avutil, av_strerror) \
  X(avutil, av_frame_alloc) \
  X(avutil, av_frame_free) \
  X(avutil, av_frame_get_buffer) \
  X(avutil, av_frame_unref) \
  X(avutil, av_dict_free) \
  X(avutil, av_dict_set) \
  X(avutil, av_dict_set_int) \
  X(avutil, av_log_set_level) \
  X(avutil, av_channel_layout_copy) \
  X(avcodec, av_packet_alloc) \
  X(avcodec, av_packet_free) \
  X(avcodec, av_packet_unref) \
  X(avcodec, av_packet_rescale_ts) \
  X(avcodec, avcodec_alloc_context3) \
  X(avcodec, avcodec_find_decoder) \
  X(avcodec, avcodec_find_encoder) \
  X(avcodec, avcodec_free_context) \
  X(avcodec, avcodec_open2) \
  X(avcodec, avcodec_parameters_to_context) \
  X(avcodec, avcodec_parameters_from_context) \
  X(avcodec, avcodec_receive_frame) \
  X(avcodec, avcodec_send_packet) \
  X(avcodec, avcodec_receive_packet) \
  X(avcodec, avcodec_send_frame) \
  X(avformat, av_find_best_stream) \
  X(avformat, av_guess_frame_rate) \
  X(avformat, av_read_frame) \
  X(avformat, av_interleaved_write_frame) \
  X(avformat, av_write_trailer) \
  X(avformat, avformat_alloc_context) \
  X(avformat, avformat_close_input) \
  X(avformat, avformat_find_stream_info) \
  X(avformat, avformat_open_input) \
  X(avformat, avformat_alloc_output_context2) \
  X(avformat, avformat_free_context) \
  X(avformat, avformat_new_stream) \
  X(avformat, avformat_write_header) \
  X(avformat, avio_closep) \
  X(avformat, avio_open) \
  X(swresample, swr_alloc_set_opts2) \
  X(swresample, swr_convert) \
  X(swresample, swr_free) \
  X(swresample, swr_init) \
  X(swscale, sws_freeContext) \
  X(swscale, sws_getCachedContext) \
  X(swscale, sws_scale)

struct FfmpegLibrary {
#define QUIVER_FFMPEG_POINTER(lib, name) decltype(&::name) name = nullptr;
  QUIVER_FFMPEG_FUNCTIONS(QUIVER_FFMPEG_POINTER)
#undef QUIVER_FFMPEG_POINTER
  /// Why FFmpeg cannot be used (a library or a function missing); empty when it can.
  std::string error;
};

/// Loaded once per process, at the first call (from any thread); FFmpeg's own logging is off.
const FfmpegLibrary& ff();

}  // namespace platform
