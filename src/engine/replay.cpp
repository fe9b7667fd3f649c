#include "engine/replay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <cstring>
#include <random>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'R', 'P'};
// Largest run the reader accepts, so a damaged count cannot make a player spin for ever
// (about 19 days at 60 frames a second).
constexpr std::uint64_t kMaxFrames = 100'000'000;
// Channel indexes are accepted from 0 to 255; readGroup refuses a larger one before it adds a name
// to its list.
constexpr std::size_t kMaxChannels = 256;

// Token kinds: the low three bits of each token; the rest is its value.
enum Kind : int {
  kFrames = 0,   // value: frames that run now; the events before it enter the first of them
  kDt = 1,       // value: zigzag change of dt, in grid ticks
  kPress = 2,    // value: zigzag change of x in grid steps; then a varint: change of y
  kMove = 3,
  kRelease = 4,
  kPause = 5,    // value: 1 to the background, 0 back
  kAnswer = 6,   // value: channel index (a new index is followed by the name); then the payload
  kExt = 7,      // value: one of Ext
};
// The three kind bits are all used up, so these records share kExt and tell themselves apart by
// value. The raw ones carry plain floating-point bytes for numbers that do not fall on a grid.
enum Ext : int { kEnd = 0, kRawDt = 1, kRawPress = 2, kRawMove = 3, kRawRelease = 4 };

// Folds the sign into the lowest bit so that small changes either way stay short as varints: 0,
// -1, 1, -2 become 0, 1, 2, 3. A plain negative number would take ten bytes.
std::uint64_t zigzag(std::int64_t v) { return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63); }
std::int64_t unzigzag(std::uint64_t v) { return std::int64_t(v >> 1) ^ -std::int64_t(v & 1); }

// Seven bits a byte, lowest first, with the top bit set while more follow. 300 gives AC 02: the
// low seven bits, 2C, with the top bit added, then 300 >> 7 = 2.
void putVarint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(char(v | 0x80));
    v >>= 7;
  }
  out.push_back(char(v));
}

void putBytes(std::string& out, std::string_view s) {
  putVarint(out, s.size());
  out.append(s);
}

template <class T>
void putRaw(std::string& out, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.append(reinterpret_cast<const char*>(b), sizeof(T));  // little-endian machines only
}

// The common reflected CRC-32, as zlib computes it: "123456789" gives CBF43926. The table is built
// at the first call and shared by later ones.
std::uint32_t crc32(std::string_view s) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char ch : s) c = table[(c ^ ch) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

/// Bounds-checked reading of a byte string.
struct Cursor {
  std::string_view s;
  // A reference to the caller's position, so each read moves the caller on. It must not lie beyond
  // the end of s, since the checks below subtract it from the size without a sign.
  std::size_t& pos;
  // Takes at most ten bytes (shifts 0 to 63). False when the text ends inside the number or the
  // tenth byte still asks for more; pos has then moved past the bytes read.
  bool varint(std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos >= s.size()) return false;
      unsigned char b = static_cast<unsigned char>(s[pos++]);
      v |= std::uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  bool bytes(std::string& out, std::size_t cap) {
    std::uint64_t n = 0;
    // The length is compared with what is left rather than added to pos, so a huge damaged length
    // cannot wrap round and pass.
    if (!varint(n) || n > cap || n > s.size() - pos) return false;
    out.assign(s.substr(pos, n));
    pos += n;
    return true;
  }
  template <class T>
  bool raw(T& v) {
    if (s.size() - pos < sizeof(T)) return false;
    // Copied bytewise because a value in the stream can start at an address not aligned for its
    // type.
    std::memcpy(&v, s.data() + pos, sizeof(T));
    pos += sizeof(T);
    return true;
  }
};

// True when v is exactly a whole number of grid steps, given in q, so that dividing q again
// returns the very same float. Infinite, NaN or far-off positions are refused and beginFrame
// writes them raw.
bool onGrid(float v, std::int32_t& q) {
  if (!std::isfinite(v) || std::abs(v) > 1.0e6f) return false;
  q = static_cast<std::int32_t>(std::lround(v * Replay::kPositionSteps));
  // -0 would come back as +0, and the sign of a zero can matter (atan2): it goes raw.
  return static_cast<float>(q) / Replay::kPositionSteps == v && !(q == 0 && std::signbit(v));
}

}  // namespace

// --- services -------------------------------------------------------------------------------

void Replay::record(std::string_view channel, std::string_view payload) {
  // An answer belongs to a frame, so one that arrives before the first beginFrame is dropped;
  // readGroup would refuse a file that began with it.
  if (mode_ != Mode::Recording || frames_ == 0) return;
  // The first answer in a frame closes the run, which makes this frame the last one counted. The
  // reader relies on that: it gives a group's answers to the group's last frame. Later answers of
  // the same frame just follow on.
  if (!answersOpen_) {
    flushRun();
    answersOpen_ = true;
  }
  // Taken before channelIndex, which may add the channel: a grown list is the sign that the name
  // has to be written after the token.
  const std::size_t known = channels_.size();
  std::uint32_t index = channelIndex(channel);
  putToken(index, kAnswer);
  if (channels_.size() > known) putBytes(body_, channel);  // a channel's first answer names it
  putBytes(body_, payload);
}

// Hands over all answers of the channel not yet taken in this frame, in recorded order, and marks
// them so that a second call does not return them again. Empty when not playing.
std::vector<std::string> Replay::take(std::string_view channel) {
  std::vector<std::string> out;
  if (mode_ != Mode::Playing) return out;
  for (std::size_t i = 0; i < current_.size(); ++i) {
    if (current_[i].channel == channel && !taken_[i]) {
      taken_[i] = true;
      out.push_back(current_[i].payload);
    }
  }
  return out;
}

std::optional<std::string> Replay::takeOne(std::string_view channel) {
  if (mode_ != Mode::Playing) return std::nullopt;
  for (std::size_t i = 0; i < current_.size(); ++i)
    if (current_[i].channel == channel && !taken_[i]) {
      taken_[i] = true;
      return current_[i].payload;
    }
  return std::nullopt;
}

// Indexes are given out in order of first use. The reader rebuilds the same list from the names in
// the stream, so the order must not change during a recording.
std::uint32_t Replay::channelIndex(std::string_view channel) {
  for (std::size_t i = 0; i < channels_.size(); ++i)
    if (channels_[i] == channel) return static_cast<std::uint32_t>(i);
  channels_.emplace_back(channel);
  return static_cast<std::uint32_t>(channels_.size() - 1);
}

// --- privacy --------------------------------------------------------------------------------

namespace {

std::uint64_t mix(std::uint64_t x) {  // splitmix64's finaliser
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Bytes from 0x80 up, parts of non-ASCII UTF-8 characters, count as letters. Text with neither
// letters nor digits, such as "---", would come out of standIn unchanged, so callers leave it
// alone.
bool hasLetterOrDigit(std::string_view s) {
  for (unsigned char c : s)
    if (std::isalnum(c) || c >= 0x80) return true;
  return false;
}

/// Calls `value(begin, end, isString)` for every string and number of a JSON text that is not
/// under one of the top-level keys `kept` (keys themselves are not values). Reads the text as
/// it stands, with no document built and no recursion, so any depth or size costs only a pass;
/// a text that is not JSON is read as far as it goes.
template <class F>
void forEachPrivateValue(std::string_view t, const std::vector<std::string>& kept, F&& value) {
  // Its depth tells top-level keys apart: only at depth 1 is a key compared with `kept`, and
  // keptValue then holds through everything nested in that value until the next comma at depth 1
  // or the end of the outermost bracket.
  std::vector<char> stack;  // '{' or '['
  bool expectKey = false, keptValue = false;
  std::size_t i = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '{' || c == '[') {
      stack.push_back(c);
      expectKey = c == '{';
      ++i;
    } else if (c == '}' || c == ']') {
      if (!stack.empty()) stack.pop_back();
      if (stack.empty()) keptValue = false;
      expectKey = false;
      ++i;
    } else if (c == ',') {
      expectKey = !stack.empty() && stack.back() == '{';
      if (stack.size() == 1) keptValue = false;
      ++i;
    } else if (c == '"') {
      // A backslash skips the character after it as well, so an escaped quote does not end the
      // string. A backslash at the very end can carry j past the text, hence the min below.
      std::size_t j = i + 1;
      while (j < t.size() && t[j] != '"') j += t[j] == '\\' ? 2 : 1;
      const std::size_t end = std::min(j, t.size());
      if (expectKey) {
        if (stack.size() == 1) {
          std::string_view key = t.substr(i + 1, end - i - 1);
          keptValue = std::find(kept.begin(), kept.end(), key) != kept.end();
        }
        expectKey = false;
      } else if (!keptValue) {
        value(i + 1, end, true);
      }
      i = end + 1;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t j = i;
      while (j < t.size() && (std::isdigit(static_cast<unsigned char>(t[j])) || std::strchr("+-.eE", t[j]))) ++j;
      if (!keptValue && !expectKey) value(i, j, false);
      i = j;
    } else {
      ++i;  // white space, ':', literals
    }
  }
}

}  // namespace

// Letters become letters of the same case and digits become digits, while ASCII punctuation stays.
// The result has as many bytes as the value, which redactAnswer needs to write it in place.
std::string Replay::standIn(std::string_view value) const {
  std::string out(value);
  // An address keeps its scheme and its host and port (which name a service, not a person, and
  // keep the address one that parses); a user name and password before the host, the path, the
  // query and the fragment are replaced.
  std::size_t schemeEnd = 0, hostFrom = 0, hostTo = 0;
  // With a scheme ending at 8, an '@' at 12 and a '/' at 17, bytes 0 to 7 and 13 to 16 are kept.
  // The last '@' before the path counts, so one inside a password does not end the replaced part
  // early.
  if (std::size_t sep = value.find("://"); sep != std::string_view::npos && sep < 16) {
    schemeEnd = sep + 3;
    hostTo = std::min(value.find_first_of("/?#", schemeEnd), value.size());
    std::size_t at = value.rfind('@', hostTo);
    hostFrom = at != std::string_view::npos && at >= schemeEnd ? at + 1 : schemeEnd;
  }
  std::uint64_t h = privacyKey_;
  for (unsigned char c : value) h = mix(h ^ c);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i < schemeEnd || (i >= hostFrom && i < hostTo)) continue;
    h = mix(h + i);
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'a' && c <= 'z') out[i] = char('a' + h % 26);
    else if (c >= 'A' && c <= 'Z') out[i] = char('A' + h % 26);
    else if (c >= '0' && c <= '9') out[i] = char('0' + h % 10);
    else if (c >= 0x80) out[i] = char('a' + h % 26);  // a letter of another script: ASCII ones, as many as its bytes
  }
  return out;
}

void Replay::keepPrivate(std::string_view value) {
  if (mode_ != Mode::Recording || value.size() < kMinPrivate || !hasLetterOrDigit(value)) return;
  for (const Private& p : private_)
    if (p.value == value) return;
  std::string s = standIn(value);
  for (int tries = 0; s == value && tries < 8; ++tries) s = standIn(s);
  // From 8 bytes on, redact replaces the value wherever it occurs inside a text; a shorter one
  // only when it is the whole text, since it could turn up in unrelated words.
  private_.push_back({std::string(value), std::move(s), value.size() >= 8});
  // Longest first: if "abcdefgh" were replaced before "abcdefgh12", the longer value would no
  // longer be found and its "12" would stay.
  std::stable_sort(private_.begin(), private_.end(),
                   [](const Private& a, const Private& b) { return a.value.size() > b.value.size(); });
}

void Replay::keepPrivateFields(std::string address, std::vector<std::string> kept) {
  if (mode_ != Mode::Recording || address.empty()) return;
  privateFields_.emplace_back(std::move(address), std::move(kept));
}

std::string Replay::redact(std::string_view text) const {
  std::string out(text);
  for (const Private& p : private_) {
    if (!p.anywhere) {
      if (out == p.value) return p.standIn;
      continue;
    }
    for (std::size_t at = out.find(p.value); at != std::string::npos; at = out.find(p.value, at + p.standIn.size()))
      out.replace(at, p.value.size(), p.standIn);
  }
  return out;
}

std::string Replay::redactAnswer(std::string_view address, std::string_view text) {
  if (mode_ != Mode::Recording) return std::string(text);
  // The first entry registered for the address decides which keys are kept; later entries for the
  // same address are not reached.
  for (const auto& [a, kept] : privateFields_) {
    if (a != address) continue;
    // Register the values first (a string as the game reads it, escapes decoded), then write
    // the text with each in place: escapes are kept as they stand, so the stand-in decodes to
    // the stand-in of the decoded value.
    std::string out(text);
    forEachPrivateValue(text, kept, [&](std::size_t b, std::size_t e, bool isString) {
      std::string_view raw = text.substr(b, e - b);
      if (raw.size() < kMinPrivate || !hasLetterOrDigit(raw)) return;
      std::string stand = standIn(raw);
      for (std::size_t i = 0; i + 1 < raw.size(); ++i)  // escapes stay as they are
        if (raw[i] == '\\') {
          const std::size_t n = raw[i + 1] == 'u' ? 6 : 2;
          for (std::size_t k = i; k < std::min(i + n, raw.size()); ++k) stand[k] = raw[k];
          i += n - 1;
        }
      if (isString) {
        // Quotes are put round the raw text so the parser decodes its escapes. Parsing does not
        // throw here; a string that fails to decode is still replaced in the text but not
        // registered.
        nlohmann::json v = nlohmann::json::parse("\"" + std::string(raw) + "\"", nullptr, false);
        nlohmann::json sv = nlohmann::json::parse("\"" + stand + "\"", nullptr, false);
        if (v.is_string() && sv.is_string() && v.get<std::string>().size() >= kMinPrivate)
          private_.push_back({v.get<std::string>(), sv.get<std::string>(), false});
      } else {
        // A number stays a number: only its digits change, and a first digit keeps being
        // zero or not.
        std::size_t first = raw.find_first_of("0123456789");
        for (std::size_t i = 0; i < raw.size(); ++i)
          if (!std::isdigit(static_cast<unsigned char>(raw[i]))) stand[i] = raw[i];
        if (first != std::string_view::npos && (raw[first] == '0') != (stand[first] == '0'))
          stand[first] = raw[first] == '0' ? '0' : char('1' + (stand[first] - '0') % 9);
        private_.push_back({std::string(raw), stand, false});
      }
      out.replace(b, e - b, stand);
    });
    std::stable_sort(private_.begin(), private_.end(),
                     [](const Private& x, const Private& y) { return x.value.size() > y.value.size(); });
    // The same value met twice keeps its first stand-in.
    std::vector<Private> unique;
    for (Private& p : private_)
      if (std::none_of(unique.begin(), unique.end(), [&](const Private& u) { return u.value == p.value; }))
        unique.push_back(std::move(p));
    private_ = std::move(unique);
    // Values registered through keepPrivate may sit under keys that were kept, so the text goes
    // through the general replacement as well.
    return redact(out);
  }
  return redact(text);
}

// --- recording ------------------------------------------------------------------------------

void Replay::startRecording() {
  *this = Replay();
  // Must follow the reset above, which also clears the mode, the channels and the registered
  // private values.
  mode_ = Mode::Recording;
  body_.reserve(16 * 1024);
  std::random_device rd;
  privacyKey_ = (std::uint64_t(rd()) << 32) ^ rd();
}

// A run of 60 frames is 60 << 3 | 0 = 480, the two bytes E0 03. The value must fit in 61 bits.
void Replay::putToken(std::uint64_t value, int kind) { putVarint(body_, (value << 3) | std::uint64_t(kind)); }

void Replay::flushRun() {
  // A count of zero is refused by the reader, so an empty run writes nothing.
  if (run_ == 0) return;
  putToken(run_, kFrames);
  run_ = 0;
}

void Replay::beginFrame(double dt, const std::vector<Input::Event>& input, const std::vector<bool>& pauses) {
  if (mode_ != Mode::Recording) return;
  ++frames_;
  answersOpen_ = false;

  // What is new in this frame, coded only when something is.
  std::int64_t ticks = std::llround(dt * kDtTicksPerSecond);
  const bool dtOnGrid = std::isfinite(dt) && std::abs(dt) < 1.0e6 && !std::signbit(dt) &&
                        double(ticks) / kDtTicksPerSecond == dt;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &dt, sizeof bits);
  // A raw dt is compared by its bits, so a repeated one costs nothing. After a raw dt an on-grid
  // one counts as new even if its ticks equal the last on-grid ticks; it is then written as a
  // change of 0, which switches the reader back.
  const bool dtNew = dtOnGrid ? (dtRaw_ || ticks != dtTicks_) : (!dtRaw_ || bits != dtBits_);

  // A move only sets the pointer, and every later event sets it again: only moves that are last
  // in the frame count.
  coalesced_.clear();
  // Move, Press, Move, Move leaves Press and the last Move.
  for (std::size_t i = 0; i < input.size(); ++i)
    if (input[i].kind != Input::Event::Move || i + 1 == input.size()) coalesced_.push_back(input[i]);

  if (!dtNew && coalesced_.empty() && pauses.empty()) {
    ++run_;
    return;
  }
  // Frames counted so far ran with the old state, so their count has to be written before the news
  // of this frame.
  flushRun();
  if (dtNew) {
    if (dtOnGrid) {
      putToken(zigzag(ticks - dtTicks_), kDt);
      dtTicks_ = ticks;
      dtRaw_ = false;
    } else {
      putToken(kRawDt, kExt);
      putRaw(body_, dt);
      dtBits_ = bits;
      dtRaw_ = true;
    }
  }
  for (const Input::Event& e : coalesced_) {
    std::int32_t qx = 0, qy = 0;
    const int kind = e.kind == Input::Event::Press ? kPress : e.kind == Input::Event::Move ? kMove : kRelease;
    // Both coordinates must be on the grid, or both go raw. A raw event leaves lastX_ and lastY_
    // alone, as the reader does with x_ and y_, so the next change is taken from the same point on
    // both sides.
    if (onGrid(e.at.x, qx) && onGrid(e.at.y, qy)) {
      putToken(zigzag(std::int64_t(qx) - lastX_), kind);
      putVarint(body_, zigzag(std::int64_t(qy) - lastY_));
      lastX_ = qx;
      lastY_ = qy;
    } else {
      putToken(kind - kPress + kRawPress, kExt);
      putRaw(body_, e.at.x);
      putRaw(body_, e.at.y);
    }
  }
  for (bool p : pauses) putToken(p ? 1 : 0, kPause);
  // This frame opens the next run: its events are already in the body and its count follows when
  // the run is flushed.
  run_ = 1;
}

std::string Replay::save(std::string_view header, bool finished) const {
  std::string out(kMagic, sizeof kMagic);
  out.push_back(char(kVersion));
  putBytes(out, header);
  out.append(body_);
  // The open run is added to the copy only. body_ and run_ stay as they are, so a recording can be
  // saved midway and carried on.
  if (run_ > 0) putVarint(out, (run_ << 3) | kFrames);
  if (finished) putVarint(out, (std::uint64_t(kEnd) << 3) | kExt);
  // The checksum covers everything before it, from the magic bytes on, and is computed before its
  // own four bytes are appended.
  putRaw(out, crc32(out));
  return out;
}

// --- playing --------------------------------------------------------------------------------

void Replay::playFrame(const ReplayFrame& frame) {
  // Replaces the last frame's answers, so those not taken by then are gone. taken_ runs parallel
  // to current_ and must keep its length.
  current_ = frame.answers;
  taken_.assign(current_.size(), false);
}

// One stretch of the stream: events, then a count of frames, then answers. The events belong to
// the first of those frames, the answers to the last.
struct ReplayReader::Group {
  std::vector<Input::Event> input;
  std::vector<bool> pauses;
  std::uint64_t frames = 0;
  std::vector<ReplayFrame::Answer> answers;
};

// Reads one group from pos_ on. False means either the end of the body, with `error` left
// untouched, or damage, with the reason put there; parse tells the two apart by that.
bool ReplayReader::readGroup(Group& g, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  Cursor c{body_, pos_};
  g = Group();
  bool any = false;
  while (pos_ < body_.size()) {
    const std::size_t at = pos_;
    std::uint64_t token = 0;
    if (!c.varint(token)) return fail("a record is cut short");
    const int kind = int(token & 7);
    const std::uint64_t value = token >> 3;
    if (kind == kAnswer) {
      if (g.frames == 0) return fail("a service answer comes before any frame");
      ReplayFrame::Answer a;
      // An index equal to the list's size introduces the next channel; a larger one would skip
      // some and is refused.
      if (value > channels_.size() || value >= kMaxChannels) return fail("a service answer names no known channel");
      if (value == channels_.size()) {
        std::string name;
        if (!c.bytes(name, 64) || name.empty()) return fail("a channel name is damaged");
        channels_.push_back(std::move(name));
      }
      a.channel = channels_[value];
      if (!c.bytes(a.payload, body_.size())) return fail("a service answer is cut short");
      g.answers.push_back(std::move(a));
      continue;
    }
    if (g.frames > 0) {  // the group ends where the next one's first record begins
      // Steps back so that the next call reads this token again as the start of its own group.
      pos_ = at;
      return true;
    }
    any = true;
    switch (kind) {
      case kFrames:
        if (value == 0 || value > kMaxFrames) return fail("a count of frames is out of range");
        g.frames = value;
        break;
      case kDt:
        // Deltas are checked before they are added, so a damaged one cannot overflow the sum.
        if (const std::int64_t d = unzigzag(value), most = 3600 * std::int64_t(Replay::kDtTicksPerSecond);
            d < -most || d > most)
          return fail("a frame time is out of range");
        dtTicks_ += unzigzag(value);
        if (dtTicks_ < 0 || dtTicks_ > 3600 * std::int64_t(Replay::kDtTicksPerSecond))
          return fail("a frame time is out of range");
        dt_ = double(dtTicks_) / Replay::kDtTicksPerSecond;
        break;
      case kPress:
      case kMove:
      case kRelease: {
        std::uint64_t dy = 0;
        if (!c.varint(dy)) return fail("a pointer event is cut short");
        const std::int64_t ddx = unzigzag(value), ddy = unzigzag(dy);
        // Positions are held within 2^30 either way, so two of them are at most 2^31 apart.
        constexpr std::int64_t kMostStep = std::int64_t(1) << 31;  // (no std::abs: INT64_MIN has none)
        if (ddx < -kMostStep || ddx > kMostStep || ddy < -kMostStep || ddy > kMostStep)
          return fail("a pointer event is out of range");
        std::int64_t x = x_ + ddx, y = y_ + ddy;
        if (std::abs(x) > (1 << 30) || std::abs(y) > (1 << 30)) return fail("a pointer event is out of range");
        x_ = std::int32_t(x);
        y_ = std::int32_t(y);
        Input::Event e{kind == kPress ? Input::Event::Press : kind == kMove ? Input::Event::Move : Input::Event::Release,
                       {float(x_) / Replay::kPositionSteps, float(y_) / Replay::kPositionSteps}};
        g.input.push_back(e);
        break;
      }
      case kPause:
        if (value > 1) return fail("a pause change is damaged");
        g.pauses.push_back(value == 1);
        break;
      case kExt:
        if (value == kEnd) {
          if (pos_ != body_.size()) return fail("records follow the end of the session");
          finished_ = true;
          // The end mark needs no frame after it; without this line it would be reported as events
          // after the last frame.
          any = false;
          break;
        }
        if (value == kRawDt) {
          double dt = 0;
          if (!c.raw(dt)) return fail("a frame time is cut short");
          if (!std::isfinite(dt) || dt < 0 || dt > 3600) return fail("a frame time is out of range");
          dt_ = dt;
        } else if (value >= kRawPress && value <= kRawRelease) {
          float x = 0, y = 0;
          if (!c.raw(x) || !c.raw(y)) return fail("a pointer event is cut short");
          if (!std::isfinite(x) || !std::isfinite(y)) return fail("a pointer event is out of range");
          Input::Event e{value == kRawPress ? Input::Event::Press
                         : value == kRawMove ? Input::Event::Move
                                             : Input::Event::Release,
                         {x, y}};
          g.input.push_back(e);
        } else {
          return fail("a record of an unknown kind");
        }
        break;
      default:
        break;
    }
  }
  if (g.frames > 0) return true;
  if (any) return fail("events after the last frame");
  return false;
}

// A group of 3 frames gives its input with the first call, nothing but dt with the second, and its
// answers with the third. False comes at the end and on damage alike; a body accepted by parse has
// already been walked through once.
bool ReplayReader::next(ReplayFrame& frame) {
  frame.input.clear();
  frame.pauses.clear();
  frame.answers.clear();
  if (idleLeft_ > 0) {
    frame.dt = dt_;
    if (--idleLeft_ == 0) frame.answers = std::move(lastAnswers_);
    return true;
  }
  Group g;
  if (!readGroup(g, nullptr)) return false;
  frame.dt = dt_;
  frame.input = std::move(g.input);
  frame.pauses = std::move(g.pauses);
  if (g.frames == 1) {
    frame.answers = std::move(g.answers);
  } else {
    idleLeft_ = g.frames - 1;
    lastAnswers_ = std::move(g.answers);
  }
  return true;
}

// --- files ----------------------------------------------------------------------------------

std::optional<ReplayFile> Replay::parse(std::string_view bytes, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<ReplayFile> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (bytes.size() > kMaxFileBytes) return fail(tooLarge());
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return fail("not a replay file");
  if (bytes.size() < sizeof kMagic + 1) return fail("damaged replay: it is cut short");
  const int version = static_cast<unsigned char>(bytes[sizeof kMagic]);
  // Checked before the checksum, so a file of another version is named as such rather than called
  // damaged.
  if (version != kVersion)
    return fail("a replay of version " + std::to_string(version) + "; this quiver plays version " +
                std::to_string(kVersion));
  // The smallest possible file: magic, version, one byte of header length and four of checksum.
  if (bytes.size() < sizeof kMagic + 1 + 1 + 4) return fail("damaged replay: it is cut short");
  std::uint32_t stored = 0;
  std::memcpy(&stored, bytes.data() + bytes.size() - 4, 4);
  std::string_view content = bytes.substr(0, bytes.size() - 4);
  if (crc32(content) != stored) return fail("damaged replay: its checksum does not match");

  ReplayFile file;
  std::size_t pos = sizeof kMagic + 1;
  Cursor c{content, pos};
  if (!c.bytes(file.header, content.size())) return fail("damaged replay: its header is cut short");
  nlohmann::json header = nlohmann::json::parse(file.header, nullptr, false);
  if (header.is_discarded() || !header.is_object()) return fail("damaged replay: its header is not a JSON object");
  file.body.assign(content.substr(pos));

  ReplayReader reader(file);
  ReplayReader::Group g;
  std::string why;
  // Walks the whole body once, to count its frames and find damage before anything is played. A
  // group has at most kMaxFrames frames and the sum is checked after each, so it cannot overflow.
  while (reader.readGroup(g, &why)) {
    file.frames += g.frames;
    if (file.frames > kMaxFrames) return fail("damaged replay: it is longer than any session");
  }
  if (!why.empty()) return fail("damaged replay: " + why);
  file.finished = reader.finished_;
  return file;
}

std::string Replay::tooLarge() {
  return "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB, more than any session's replay";
}

std::uint32_t Replay::checksum(std::string_view bytes) { return crc32(bytes); }

// --- grids ----------------------------------------------------------------------------------

float Replay::snapPosition(float v) {
  if (!std::isfinite(v) || std::abs(v) > 1.0e6f) return v;
  return static_cast<float>(std::lround(v * kPositionSteps)) / kPositionSteps;
}

// Rounds real frame times to whole ticks while favouring the last result, because an unchanged dt
// costs beginFrame no token. What rounding adds or drops is carried to the next frame, so the sum
// keeps to real time.
double Replay::DtGrid::next(double realDt) {
  if (!std::isfinite(realDt) || realDt < 0) realDt = 0;
  const double real = realDt * kDtTicksPerSecond;
  // A negative rate_ means no frame has been seen yet; after that it is a running average that
  // moves a sixteenth of the way each frame.
  rate_ = rate_ < 0 ? real : rate_ + (real - rate_) / 16;
  const double want = real + carry_;
  // At a steady 10.2 real ticks with 10 last and 0.4 carried, `want` is 10.6 and plain rounding
  // would give 11. The average is only 0.2 off, so 10 is held as long as the gap of 0.6 is within
  // kHoldTicks.
  const bool hold = last_ > 0 && std::abs(rate_ - last_) <= 0.25 && std::abs(want - last_) <= kHoldTicks;
  const double ticks = hold ? last_ : std::max(0.0, std::round(want));
  carry_ = want - ticks;
  last_ = ticks;
  return ticks / kDtTicksPerSecond;
}

}  // namespace engine
