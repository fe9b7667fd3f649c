// Replays: everything that enters the frames from outside, recorded so that a run can be made
// again exactly. The game is deterministic (same seed, same input, same game), so a replay holds
// only what the game cannot compute itself: each frame's real dt, the finger's events, the
// pause changes, and the answers of services that come from outside (web, ads, video, a device).
//
// The World owns one Replay (World::replay()). It is Off unless the app starts recording (window
// sessions) or playing (`quiver replay`). The World itself records dt, input and pause at step
// (a) of each frame; a player feeds those back through the same calls the window uses
// (Input::push..., World::postPause, World::frame(dt)).
//
// How a service uses it: a service whose answers arrive from outside (another thread, the
// network, a device) hands them over at one fixed point of the frame. At that point:
//
//   engine::Replay& r = world().replay();
//   if (r.playing()) {
//     for (const std::string& payload : r.take("web")) deliver(decode(payload));
//   } else {
//     for (Answer& a : collectFinished()) {
//       r.record("web", encode(a));   // does nothing unless recording
//       deliver(a);
//     }
//   }
//
// While playing, the live source is never asked (no request is sent, no thread is started for
// an answer): the recorded answers of this frame are the answers. The channel is a short name
// of the service's own ("web", "ads", "video"); the payload is opaque bytes, usually a line of
// JSON. Answers are kept in the order they were recorded, per channel and frame.
//
// The services that record (kRecordedServices; the app names them in a file's header):
// - "web" (engine::ReplayedWeb, at Web::poll in step (a)): each response handed over, with its
//   request's ordinal among the run's requests, its outcome, status, error text and body; a
//   picture as the file bytes that arrived (decoded again at playback), or as pixels when the
//   backend kept no file. While playing no request is sent.
// - "video" (engine::ReplayedVideo, at VideoStream::advance in step (d)): each stream's state
//   (prepared, ended, error, duration) in the frames it changes. While playing no stream is
//   opened and the pictures stay blank; the players' events come from the recorded states.
// - "files" (engine::DataFolder, wherever the game asks): what exists() and read() found in
//   the data folder, which holds what earlier sessions left (a promo picture).
// - "keys" (the World, at step (a)): the keys of the frame (Input::pushKeys), when there are any.
// What is secret or personal goes in as a stand-in (see "privacy" below).
// A file whose header does not name a service's channel (one from a build that did not record
// it) plays that service as a run with no network: web requests get a connection error at the
// next poll, streams fail to open. The test-mode ad SDK needs no channel: its work falls due on
// the app's unscaled clock and runs at a fixed point of the frame (test_ads.h), so the recorded
// frame times bring its ads back at the same frames, provided the replay runs it at the pace
// the session did (the app names the pace in the header: a window session's is the live one).
//
// File format (version kVersion): the magic "QVRP", one version byte, the header (a varint length
// and one JSON object, written by the app: seed, options, stored settings at launch), then the
// body, a stream of varint tokens (below), and a CRC-32 of everything before it. Values are on a
// grid where they can be (dt in 1/960 s, positions in 1/256 world units), delta-coded against
// the previous one, and a run of frames with nothing new is one token, so a five-minute
// session takes a few kilobytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input.h"

namespace engine {

/// The service channels every session records (the app writes them into a replay's header).
/// A file names the ones it was recorded with; while playing one, a service whose channel it
/// does not name (an older file) behaves as it does with no network: web requests fail with a
/// connection error at the next poll, videos fail to prepare. Its live source is still not asked.
inline constexpr const char* kRecordedServices[] = {"web", "video", "files"};

/// Everything that entered one frame from outside.
struct ReplayFrame {
  struct Answer {
    std::string channel;
    std::string payload;
  };
  double dt = 0;                      // real seconds (World::frame's argument)
  std::vector<Input::Event> input;    // in order; moves that a later event overrides left out
  std::vector<bool> pauses;           // World::postPause values, in order
  std::vector<Answer> answers;        // service answers handed over during the frame
};

/// A replay file read back: the app's header (JSON text) and the coded frames.
struct ReplayFile {
  std::string header;
  std::string body;
  std::uint64_t frames = 0;
  bool finished = false;  // the session ended normally (false: saved while it ran, or cut off)
};

/// Gives the frames of a file one by one (a long run of idle frames costs no memory).
class ReplayReader {
 public:
  explicit ReplayReader(const ReplayFile& file) : body_(file.body) {}
  /// The next frame; false at the end.
  bool next(ReplayFrame& frame);

 private:
  friend class Replay;
  struct Group;
  bool readGroup(Group& g, std::string* error);
  std::string_view body_;
  std::size_t pos_ = 0;
  std::uint64_t idleLeft_ = 0;
  std::vector<ReplayFrame::Answer> lastAnswers_;
  double dt_ = 0;
  std::int64_t dtTicks_ = 0;
  std::int32_t x_ = 0, y_ = 0;
  std::vector<std::string> channels_;
  bool finished_ = false;
};

class Replay {
 public:
  enum class Mode { Off, Recording, Playing };
  static constexpr int kVersion = 1;
  /// Grids that the window puts its values on, so that they code in few bits.
  static constexpr double kDtTicksPerSecond = 960.0;
  static constexpr float kPositionSteps = 256.0f;
  /// Largest file read or played. A session's file holds a few kilobytes a minute and the
  /// pictures its services sent (each within the web's cap of 8 MiB), so this is far beyond
  /// any real one, and a reader never holds more.
  static constexpr std::size_t kMaxFileBytes = std::size_t(64) << 20;

  Mode mode() const { return mode_; }
  bool recording() const { return mode_ == Mode::Recording; }
  bool playing() const { return mode_ == Mode::Playing; }

  // --- services --------------------------------------------------------------------------
  /// While recording: keeps an answer that entered the current frame. Otherwise does nothing.
  void record(std::string_view channel, std::string_view payload);
  /// While playing: the answers recorded on `channel` in the current frame, oldest first; each
  /// is given out once. Empty otherwise.
  std::vector<std::string> take(std::string_view channel);
  /// While playing: the oldest answer on `channel` in the current frame not given out yet (for
  /// a service asked several times a frame, in the order it was asked). nullopt when none is left.
  std::optional<std::string> takeOne(std::string_view channel);

  // --- privacy ---------------------------------------------------------------------------
  // A replay is made to be shared, so what is secret or personal never goes into it: each such
  // value is written as a stand-in of the same form (letters for letters in the same case,
  // digits for digits, every other character and an address's "scheme://" kept), drawn from a
  // key that only this session holds, so two values never share a stand-in and none can be
  // worked back. The game plays the stand-ins back as it played the values; the state a session
  // saves is compared with its values put through redact() as well (the app's fingerprint).
  // Values shorter than kMinPrivate bytes are left as they are: they tell nothing, and are
  // too common to replace without touching unrelated text.
  static constexpr std::size_t kMinPrivate = 3;
  /// While recording: from now on `value` is written as its stand-in. Call after
  /// startRecording(), which forgets what was registered before.
  void keepPrivate(std::string_view value);
  /// While recording: the answers from `address` (a JSON object) are personal but for the
  /// values under the top-level keys `kept`: every other string and number in them is
  /// registered (keepPrivate) and written as its stand-in.
  void keepPrivateFields(std::string address, std::vector<std::string> kept);
  /// `text` with every registered value in it replaced by its stand-in: a value registered
  /// with keepPrivate() of 8 bytes or more wherever it occurs, any other when it is the whole
  /// text. (An answer's fields are registered as they arrive, after texts written before them:
  /// replaced only as whole texts, they are replaced alike in what was written and in the
  /// state.) The text itself when nothing is registered (while playing, always).
  std::string redact(std::string_view text) const;
  /// What a service writes of an answer from `address`: redact(), and for an address with
  /// private fields, those fields replaced as well.
  std::string redactAnswer(std::string_view address, std::string_view text);

  // --- recording -------------------------------------------------------------------------
  /// Starts recording from the next frame on; earlier recording is dropped.
  void startRecording();
  /// Frames recorded so far.
  std::uint64_t recordedFrames() const { return frames_; }
  /// The recording so far as a file image, with the app's header (one JSON object).
  /// `finished` marks a session that ended normally. Recording goes on.
  std::string save(std::string_view header, bool finished) const;

  // --- playing ---------------------------------------------------------------------------
  /// Switches to playing: take() serves `frame`'s answers until the next call. `recorded`
  /// names the service channels the file was recorded with (kRecordedServices of its build).
  void startPlaying(std::vector<std::string> recorded = {}) {
    mode_ = Mode::Playing;
    recordedServices_ = std::move(recorded);
  }
  /// While playing: whether the file holds a record of `channel` (a service whose channel has
  /// none plays as it does with no network: see kRecordedServices).
  bool hasRecord(std::string_view channel) const {
    for (const std::string& c : recordedServices_)
      if (c == channel) return true;
    return false;
  }
  void playFrame(const ReplayFrame& frame);
  void stop() { mode_ = Mode::Off; }

  // --- the frame loop (World::frame, step (a)) ----------------------------------------------
  void beginFrame(double dt, const std::vector<Input::Event>& input, const std::vector<bool>& pauses);

  // --- files -----------------------------------------------------------------------------
  /// Reads and checks a file image. nullopt with `error` set (one line, no file name) for a
  /// damaged file, one of another version, or one larger than kMaxFileBytes.
  static std::optional<ReplayFile> parse(std::string_view bytes, std::string* error);
  /// The reason given for a file larger than kMaxFileBytes.
  static std::string tooLarge();
  /// The CRC-32 that ends a file, of the bytes before it.
  static std::uint32_t checksum(std::string_view bytes);

  // --- grids -----------------------------------------------------------------------------
  /// A position on the grid (the nearest step).
  static float snapPosition(float v);
  /// Turns real frame times into whole ticks for the game. When frames come at a steady rate of
  /// a whole number of ticks (60 Hz is 16), each gets the same dt as the one before while the
  /// game's clock stays within kHoldTicks of the real one, however much each frame's measured
  /// time jitters: such a dt codes in nothing. Otherwise the dt is rounded. Either way what is
  /// rounded off is carried into the next frames, so the clocks never drift apart.
  class DtGrid {
   public:
    static constexpr double kHoldTicks = 4;  // about 4 ms
    double next(double realDt);

   private:
    double carry_ = 0;
    double last_ = -1;
    double rate_ = -1;  // the measured frame time, smoothed, in ticks
  };

 private:
  void flushRun();
  void putToken(std::uint64_t value, int kind);
  std::uint32_t channelIndex(std::string_view channel);

  Mode mode_ = Mode::Off;
  // Recording: the body so far and the coder's state.
  std::string body_;
  std::uint64_t frames_ = 0;
  std::uint64_t run_ = 0;        // frames with nothing new, not yet written
  bool answersOpen_ = false;     // the current frame's FRAMES token is written (answers follow it)
  std::int64_t dtTicks_ = 0;
  std::uint64_t dtBits_ = 0;     // the current dt when it is off the grid
  bool dtRaw_ = false;
  std::int32_t lastX_ = 0, lastY_ = 0;
  std::vector<std::string> channels_;
  std::vector<Input::Event> coalesced_;  // scratch, kept to avoid allocating per frame
  std::vector<std::string> recordedServices_;
  // Privacy (recording): registered values and their stand-ins, longest first; addresses
  // whose answers have private fields, with the keys kept.
  std::string standIn(std::string_view value) const;
  struct Private {
    std::string value, standIn;
    bool anywhere;  // replaced inside longer texts too, not only as a whole text
  };
  std::vector<Private> private_;
  std::vector<std::pair<std::string, std::vector<std::string>>> privateFields_;
  std::uint64_t privacyKey_ = 0;
  // Playing: the answers of the current frame.
  std::vector<ReplayFrame::Answer> current_;
  std::vector<bool> taken_;
};

}  // namespace engine
