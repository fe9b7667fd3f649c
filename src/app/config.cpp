#include "app/config.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/options.h"
#include "app/parse.h"
#include "engine/web.h"

namespace app {

namespace {

constexpr std::size_t kMaxFileBytes = 1 << 20;  // a deployment file is a few lines

std::string_view trim(std::string_view s) {
  // The '\r' makes files with CRLF line ends work: the parser cuts at '\n' and the rest of the
  // line end is trimmed here.
  const char* blanks = " \t\r";
  std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

bool validKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

// What a key's value must look like. An empty value is "not set" whatever the kind.
enum class Kind { Text, Flag, Address, AdUnit, TestDevice };

Kind kindOf(std::string_view key) {
  if (key == "promo.enabled") return Kind::Flag;
  if (key == "ads.test_device") return Kind::TestDevice;
  if (key.substr(0, 4) == "ads.") return Kind::AdUnit;
  if (key.size() > 4 && key.substr(key.size() - 4) == ".url") return Kind::Address;
  if (key.substr(0, 10) == "promo.url.") return Kind::Address;
  return Kind::Text;
}

bool digits(std::string_view s, std::size_t n) {
  if (s.size() != n) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The ad SDK's form: a 16-digit account, a slash and a 10-digit unit.
bool isAdUnit(std::string_view v) {
  std::size_t slash = v.find('/');
  return slash != std::string_view::npos && digits(v.substr(0, slash), 16) && digits(v.substr(slash + 1), 10);
}

// 16 upper-case letters and digits.
bool isTestDevice(std::string_view v) {
  if (v.size() != 16) return false;
  for (char c : v)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// The value as an error line can show it: at most 60 bytes.
std::string shown(std::string_view v) {
  return "'" + std::string(v.substr(0, 60)) + (v.size() > 60 ? "...'" : "'");
}

}  // namespace

AppConfig AppConfig::parse(std::string_view text, const std::string& source) {
  AppConfig config;
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;  // a byte-order mark some editors write
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos
                                                                           : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    auto fail = [&](const std::string& reason) {
      return FileLineError(source + ":" + std::to_string(lineNo) + ": " + reason);
    };
    std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#') continue;
    if (line.find('\0') != std::string_view::npos) throw fail("a NUL byte in the line");
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) throw fail("expected `key = value`");
    std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    if (key.empty()) throw fail("missing key before '='");
    for (char c : key)
      if (!validKeyChar(c))
        throw fail("bad key '" + std::string(key) + "': use letters, digits, '_', '.' and '-'");
    for (char c : value)
      if (static_cast<unsigned char>(c) < 0x20 && c != '\t') throw fail("a control character in the value");
    bool known = false;
    for (std::string_view k : kKnownKeys) known = known || k == key;
    if (!known) throw fail("unknown key '" + std::string(key) + "'");
    if (config.values_.count(key)) throw fail("key '" + std::string(key) + "' is set twice");
    // Values by kind. One that can never work (a switch that is neither on nor off, an address
    // the web and the browser refuse) stops the launch; an identifier of another form than the
    // ad SDK's may still be one it takes, so it is only warned about.
    const std::string k(key);
    if (!value.empty()) {
      switch (kindOf(key)) {
        case Kind::Flag:
          if (!parseBool(value)) throw fail(k + " must be true or false, not " + shown(value));
          break;
        case Kind::Address:
          if (!engine::isWebAddress(value))
            throw fail(k + " must be an http or https address (with no control or format character), not " +
                       shown(value));
          break;
        case Kind::AdUnit:
          if (!isAdUnit(value))
            config.warnings_.push_back(source + ":" + std::to_string(lineNo) + ": " + k + " " + shown(value) +
                                       " is not an ad unit identifier (16 digits, '/', 10 digits)");
          break;
        case Kind::TestDevice:
          if (!isTestDevice(value))
            config.warnings_.push_back(source + ":" + std::to_string(lineNo) + ": " + k + " " + shown(value) +
                                       " is not a test device identifier (16 upper-case letters and digits)");
          break;
        case Kind::Text:
          break;
      }
    }
    config.values_.emplace(k, std::string(value));
  }
  return config;
}

AppConfig AppConfig::load(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
    throw UsageError("config '" + path + "' is not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw UsageError("cannot read config file '" + path + "': " + std::strerror(errno));
  std::string text;
  char buf[4096];
  // The last read usually comes up short and fails, yet its bytes count: a 5000-byte file arrives
  // as 4096 and then 904, and the next pass gets 0 and stops.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes)
      throw UsageError("config file '" + path + "' is larger than 1 MiB");
  }
  if (in.bad()) throw UsageError("cannot read config file '" + path + "'");
  return parse(text, path);
}

std::optional<std::string> AppConfig::get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::string AppConfig::get(std::string_view key, std::string_view fallback) const {
  // A key set to an empty value returns that empty value; the fallback is for absent keys.
  auto it = values_.find(key);
  return it == values_.end() ? std::string(fallback) : it->second;
}

std::optional<bool> AppConfig::flag(std::string_view key) const {
  std::optional<std::string> v = get(key);
  if (!v) return std::nullopt;
  return parseBool(*v).value_or(false);  // true or false, checked when read; empty is off
}

}  // namespace app
