#include "engine/browser.h"

#include <cstdio>

#include "engine/web.h"

namespace engine {

namespace {

/// The address as a log can show it: control and format characters escaped (\u202e), bytes
/// that are not UTF-8 escaped (\xff), long ones cut.
std::string printable(std::string_view s) {
  std::string out;
  std::string_view head = s.substr(0, 200);
  for (std::size_t at = 0; at < head.size();) {
    const std::size_t from = at;
    std::optional<char32_t> c = nextUtf8(head, at);
    char buf[16];
    if (!c) {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(head[at++]));
      out += buf;
    } else if (isControlOrFormat(*c)) {
      std::snprintf(buf, sizeof buf, *c < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(*c));
      out += buf;
    } else {
      out += head.substr(from, at - from);
    }
  }
  if (s.size() > 200) out += "...";
  return out;
}

/// Why isWebAddress refused `url`, in a few words.
std::string refusal(std::string_view url) {
  for (std::size_t at = 0; at < url.size();) {
    std::optional<char32_t> c = nextUtf8(url, at);
    if (!c) return "it is not valid UTF-8";
    if (isControlOrFormat(*c)) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "it holds the control or format character U+%04X", static_cast<unsigned>(*c));
      return buf;
    }
  }
  return "not an http or https address";
}

}  // namespace

bool Browser::open(std::string_view url) {
  if (!isWebAddress(url)) {
    if (log_) log_->warning("browser: refused to open '" + printable(url) + "': " + refusal(url));
    return false;
  }
  return launch(std::string(url));
}

}  // namespace engine
