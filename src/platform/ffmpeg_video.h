// Video streams decoded by FFmpeg on a worker thread per stream.
//
// Input is read only through the protocols http, https, tcp and tls (FFmpeg's protocol white
// list, which nested inputs such as playlists inherit), so an address can never make the reader
// open a local file (file:, concat:) or run anything (pipe:). Every blocking read is bounded: a
// read that gets nothing for `stallSeconds` fails (rw_timeout, and an interrupt callback that
// also ends reads at once when the stream is dropped, as when the player closes the panel).
// What a stream downloads is capped (kMaxVideoBytes), and its first picture must come within
// a bound: past either it fails with a reason that says so, so a huge or endless body that
// never shows a picture holds up nothing (not even a headless run, which waits on the decoder).
//
// The worker decodes a few pictures ahead into RGBA buffers that are recycled, so steady playback
// allocates nothing; the main thread takes the picture due at each advance by handing pointers
// over, and the painter updates one texture from it. Sound is resampled to mono 16-bit at 44100 Hz
// into a ring of two seconds that the audio device reads; with no device it is not decoded.
//
// Lockstep (the headless runner): each advance waits for the decoder to reach the playback time
// (or to fail or end), bounded by the stall time, so a run gives the same frames and the same
// countdown every time. All the waits of one stream together get that same bound: a stream that
// comes slower than it plays fails then, rather than holding the run up for its whole download.
// In a window nothing waits: late pictures are skipped.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/log.h"
#include "engine/video.h"

namespace platform {

/// The most a video stream downloads: a promo trailer is far smaller.
inline constexpr std::int64_t kMaxVideoBytes = std::int64_t{64} << 20;

struct FfmpegVideoOptions {
  double stallSeconds = engine::kVideoStallSeconds;  // a read that gets nothing for this long fails the stream
  bool lockstep = false;    // each advance waits for the decoder (headless runs)
  bool audio = true;        // decode the sound (off when nothing can play it)
  int maxWidth = 1280, maxHeight = 720;  // pictures are scaled down to fit, never up
  std::int64_t maxBytes = kMaxVideoBytes;  // bytes downloaded before the stream fails (0: no cap)
  double prepareSeconds = engine::kVideoPrepareSeconds;  // the first picture must be decoded this soon after opening (0: no bound)
};

std::unique_ptr<engine::VideoService> makeFfmpegVideo(FfmpegVideoOptions options);

}  // namespace platform
