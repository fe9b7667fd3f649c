#include "engine/browser.h"

#include <cstdio>

#include "engine/web.h"

namespace engine {

namespace {

/// The address as a log can show it: control characters escaped, long ones cut.
std::string printable(std::string_view s) {
  std::string out;
  for (char c : s.substr(0, 200)) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  if (s.size() > 200) out += "...";
  return out;
}

}  // namespace

bool Browser::open(std::string_view url) {
  if (!isWebAddress(url)) {
    if (log_) log_->warning("browser: refused to open '" + printable(url) + "': not an http or https address");
    return false;
  }
  return launch(std::string(url));
}

}  // namespace engine
