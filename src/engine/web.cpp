/*
 * Checks web addresses and carries requests from start() to a finished response, which arrives
 * only in poll(). A scripted service answers from a table by address, for runs without a network.
 * A second layer wraps a live service: it numbers the requests, writes finished responses as text
 * payloads while live, and in a replay finishes the request with the same number from the payload
 * instead of sending anything. The UTF-8 reader and character test here serve the address check.
 */
#include "engine/web.h"

#include <algorithm>
#include <charconv>

#include "engine/replay.h"

namespace engine {

const char* webOutcomeName(WebOutcome o) {
  switch (o) {
    case WebOutcome::Success: return "success";
    case WebOutcome::ConnectionError: return "connection error";
    case WebOutcome::ProtocolError: return "protocol error";
    case WebOutcome::DataProcessingError: return "data-processing error";
  }
  // Reached only by a value cast from outside the four outcomes.
  return "?";
}

namespace {

// Unicode's format characters (category Cf, Unicode 15), as closed ranges in order.
constexpr char32_t kFormat[][2] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

}  // namespace

// The caller must ensure at < text.size(). On success at moves past the character; on failure it
// stays put, so a caller that wants to go on must step over the bad byte itself.
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  int extra;
  char32_t c;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return std::nullopt;  // a continuation byte, an overlong lead, or beyond U+10FFFF
  }
  // Refuses a sequence cut off by the end of the text: a two-byte lead in the last position leaves
  // 1 byte, and 1 <= 1.
  if (text.size() - at <= static_cast<std::size_t>(extra)) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const unsigned char b = byte(at + i);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E2 80 AE starts as 2, becomes 0x80 and then 0x202E.
    c = (c << 6) | (b & 0x3F);
  }
  // Overlong forms, UTF-16 surrogates and values beyond Unicode are not UTF-8.
  if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
    return std::nullopt;
  at += static_cast<std::size_t>(extra) + 1;
  return c;
}

// The early exit relies on kFormat being sorted with no overlaps. 0x2010 lies past the range
// ending at 0x200F and below the next start, 0x202A, so the search ends there with false.
bool isControlOrFormat(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // Cc
  if (c == 0x2028 || c == 0x2029) return true;             // Zl, Zp
  for (const auto& r : kFormat) {
    if (c < r[0]) return false;
    if (c <= r[1]) return true;
  }
  return false;
}

bool isWebAddress(std::string_view url) {
  // Nothing that can hide or reorder what the player would read: an address is valid UTF-8 with
  // no control, format (a right-to-left override, say) or separator character.
  for (std::size_t at = 0; at < url.size();) {
    // nextUtf8 advances at only when it succeeds, and a failure returns, so the loop always ends.
    std::optional<char32_t> c = nextUtf8(url, at);
    if (!c || isControlOrFormat(*c)) return false;
  }
  // ASCII only, so the result does not depend on the locale; "HTTPS" matches "https".
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::size_t sep = url.find("://");
  if (sep == std::string_view::npos) return false;
  std::string scheme;
  for (char c : url.substr(0, sep)) scheme += lower(c);
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest = url.substr(sep + 3);
  return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

// --- the headless twin ----------------------------------------------------------------------

void ScriptedWeb::answer(std::string url, WebResponse r) { answers_[std::move(url)] = std::move(r); }

// A status of 400 or more makes the answer a protocol error but keeps the body: 404 gives the
// error "HTTP status 404" along with the text.
void ScriptedWeb::answerText(std::string url, std::string body, long status) {
  WebResponse r;
  r.status = status;
  r.text = std::move(body);
  r.result = status >= 400 ? WebOutcome::ProtocolError : WebOutcome::Success;
  if (status >= 400) r.error = "HTTP status " + std::to_string(status);
  answer(std::move(url), std::move(r));
}

void ScriptedWeb::fail(std::string url, WebOutcome outcome, long status) {
  WebResponse r;
  r.result = outcome;
  r.status = status;
  r.error = webOutcomeName(outcome);
  answer(std::move(url), std::move(r));
}

// Requests for a held address stay pending through each poll(), even if an answer is set. After
// release() the next poll() finishes them.
void ScriptedWeb::hold(std::string url) { held_[std::move(url)] = true; }

void ScriptedWeb::release(std::string_view url) {
  auto it = held_.find(url);
  if (it != held_.end()) held_.erase(it);
}

WebRequestRef ScriptedWeb::start(std::string url, WebKind kind) {
  // The address is copied to the log before it is moved into the request. It is not checked here;
  // an unusable one without a scripted answer gets its error in poll().
  requested_.push_back(url);
  auto r = std::make_shared<WebRequest>(std::move(url), kind);
  pending_.push_back(r);
  return r;
}

void ScriptedWeb::poll() {
  std::vector<WebRequestRef> still;
  for (WebRequestRef& r : pending_) {
    if (held_.count(r->url())) {
      // pending_ owns one reference, so a count of 1 means the caller has let go and the request
      // is dropped unfinished.
      if (r.use_count() > 1) still.push_back(std::move(r));  // nobody waits: cancelled
      continue;
    }
    auto it = answers_.find(r->url());
    if (it != answers_.end()) {
      // The answer stays in the table, so later requests for the same address receive it again.
      r->finish(it->second);
    } else {
      WebResponse none;
      none.error = isWebAddress(r->url()) ? "no network in this run" : "not an http or https address";
      r->finish(std::move(none));
    }
  }
  pending_ = std::move(still);
}

// --- the web seen through the replay --------------------------------------------------------

namespace {
constexpr const char* kChannel = "web";

// Skips leading spaces and takes the number off the front of s. Signs, a missing number and values
// too large for 64 bits are refused.
bool readNumber(std::string_view& s, std::uint64_t& v) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end == s.data()) return false;
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  return true;
}
}  // namespace

// A payload is one line "ORDINAL OUTCOME STATUS ERRORLEN TEXTLEN PICTURE" and then the error,
// the text and the picture's bytes. PICTURE is "-" (none), "e" (the file as it arrived) or
// "r W H" (the pixels, when the backend did not keep the file).
std::string ReplayedWeb::encode(std::uint64_t ordinal, const WebResponse& r) {
  // Writing the lengths ahead of the texts lets error and text hold newlines, spaces or digits
  // without escaping, since decode() cuts by count and not by a separator.
  std::string out = std::to_string(ordinal) + ' ' + std::to_string(static_cast<int>(r.result)) + ' ' +
                    std::to_string(r.status) + ' ' + std::to_string(r.error.size()) + ' ' +
                    std::to_string(r.text.size()) + ' ';
  if (!r.picture) out += '-';
  else if (r.encoded) out += 'e';
  else out += "r " + std::to_string(r.picture->width) + ' ' + std::to_string(r.picture->height);
  out += '\n';
  out += r.error;
  out += r.text;
  if (r.picture && r.encoded) out += *r.encoded;
  else if (r.picture) out.append(reinterpret_cast<const char*>(r.picture->rgba.data()), r.picture->rgba.size());
  return out;
}

// Returns false for any payload that does not fit the format. By then ordinal, and for a pixel
// size mismatch also r, may already be written, so callers must ignore both.
bool ReplayedWeb::decode(std::string_view s, std::uint64_t& ordinal, WebResponse& r, PictureCodec* pictures) {
  std::uint64_t outcome = 0, status = 0, errorLen = 0, textLen = 0;
  // The bound of 3 keeps the later cast within the four outcomes.
  if (!readNumber(s, ordinal) || !readNumber(s, outcome) || !readNumber(s, status) ||
      !readNumber(s, errorLen) || !readNumber(s, textLen) || outcome > 3 || status > 999)
    return false;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  if (s.empty()) return false;
  const char picture = s.front();
  s.remove_prefix(1);
  std::uint64_t w = 0, h = 0;
  // No session's web took a picture larger than its cap, so neither does a replay's.
  const std::uint64_t maxSide = static_cast<std::uint64_t>(WebLimits{}.pictureMaxSide);
  // Capping both sides here also keeps w * h * 4 small enough not to overflow in the size check
  // below.
  if (picture == 'r' && (!readNumber(s, w) || !readNumber(s, h) || w == 0 || h == 0 || w > maxSide || h > maxSide))
    return false;
  if (s.empty() || s.front() != '\n') return false;
  s.remove_prefix(1);
  // The second test subtracts only after the first has shown that errorLen fits, so it cannot
  // wrap. Adding the two lengths first could overflow with hostile or damaged numbers.
  if (errorLen > s.size() || textLen > s.size() - errorLen) return false;
  r = WebResponse();
  r.result = static_cast<WebOutcome>(outcome);
  r.status = static_cast<long>(status);
  r.error = std::string(s.substr(0, errorLen));
  r.text = std::string(s.substr(errorLen, textLen));
  std::string_view bytes = s.substr(errorLen + textLen);
  if (picture == 'e') {
    // The bytes get an owner of their own because s is only a view of the payload. Moving the
    // pointer into r.encoded later keeps the same buffer, so the file lives as long as the
    // response.
    auto file = std::make_shared<const std::string>(bytes);
    auto span = std::span(reinterpret_cast<const std::uint8_t*>(file->data()), file->size());
    r.picture = pictures ? pictures->decode(span, static_cast<int>(maxSide)) : nullptr;
    if (!r.picture) {  // a build that cannot decode what the session could
      r.result = WebOutcome::DataProcessingError;
      r.error = "the picture does not decode";
    }
    r.encoded = std::move(file);
  } else if (picture == 'r') {
    // Four bytes per pixel, exactly: a 2×3 picture needs 24, and a shorter or longer rest is
    // refused.
    if (bytes.size() != w * h * 4) return false;
    auto p = std::make_shared<Picture>();
    p->width = static_cast<int>(w);
    p->height = static_cast<int>(h);
    p->rgba.assign(bytes.begin(), bytes.end());
    r.picture = std::move(p);
  } else if (picture != '-' || !bytes.empty()) {
    return false;
  }
  return true;
}

WebRequestRef ReplayedWeb::start(std::string url, WebKind kind) {
  // Every request uses up a number, live or replayed. Answers are matched by this number and not
  // by address, so a replay must start its requests in the same order.
  const std::uint64_t ordinal = next_++;
  WebRequestRef r;
  if (replay_.playing()) r = std::make_shared<WebRequest>(std::move(url), kind);  // never sent
  else r = live_->start(std::move(url), kind);
  // Kept as a weak reference: a strong one would hide from the live service that the caller has
  // dropped the request.
  tracked_.push_back({ordinal, r});
  return r;
}

void ReplayedWeb::poll() {
  if (replay_.playing()) {
    const bool recorded = replay_.hasRecord(kChannel);
    std::vector<std::string> answers = replay_.take(kChannel);
    if (!recorded) answers.clear();  // not the file's record of the web
    for (const std::string& payload : answers) {
      std::uint64_t ordinal = 0;
      WebResponse response;
      if (!decode(payload, ordinal, response, pictures_.get())) continue;
      for (Tracked& t : tracked_) {
        if (t.ordinal != ordinal) continue;
        // A request that was dropped or is already done is passed over, so none is finished twice.
        if (WebRequestRef r = t.request.lock(); r && !r->done()) r->finish(std::move(response));
        break;
      }
    }
    // With no web record in the replay, every open request fails here with the same messages
    // ScriptedWeb gives for an address it has no answer for.
    if (!recorded) {
      for (Tracked& t : tracked_) {
        WebRequestRef r = t.request.lock();
        if (!r || r->done()) continue;
        WebResponse none;
        none.error = isWebAddress(r->url()) ? "no network in this run" : "not an http or https address";
        r->finish(std::move(none));
      }
    }
  } else {
    // The live service goes first, so a response is recorded in the same poll that finishes it.
    live_->poll();
    for (Tracked& t : tracked_) {
      WebRequestRef r = t.request.lock();
      if (!r || !r->done()) continue;
      // Written as shared: secret and personal values in the texts become their stand-ins.
      WebResponse shared = r->response();
      // Redaction works on a copy; the caller's request keeps the response as it arrived.
      shared.error = replay_.redact(shared.error);
      shared.text = replay_.redactAnswer(r->url(), shared.text);
      replay_.record(kChannel, encode(t.ordinal, shared));
    }
  }
  // Must follow the recording above: removing finished requests here is what makes each response
  // recorded once, and removing them earlier would lose it.
  std::erase_if(tracked_, [](const Tracked& t) {
    WebRequestRef r = t.request.lock();
    return !r || r->done();
  });
}

// During a replay the live service never receives the requests, so the open ones are counted from
// tracked_.
std::size_t ReplayedWeb::inFlight() const {
  if (!replay_.playing()) return live_->inFlight();
  std::size_t n = 0;
  for (const Tracked& t : tracked_)
    if (WebRequestRef r = t.request.lock(); r && !r->done()) ++n;
  return n;
}

}  // namespace engine
