// Deployment settings: the values that belong to a particular release rather than to the game
// (ad-unit identifiers, web addresses), read from the file named by --config.
//
// The file holds `key = value` lines. Blank lines and lines whose first non-blank character is
// `#` are ignored; a `#` anywhere else is part of the value, so addresses with fragments survive.
// Keys are letters, digits and `_ . -`; values are taken as they stand, trimmed of surrounding
// blanks, and may be empty. A key given twice is an error, since one of the two would be lost
// silently, and so is a key the game does not know (kKnownKeys), since a typo would otherwise
// turn a service off in silence. A UTF-8 byte-order mark at the start is skipped.
//
// Values are checked by kind; an empty value means "not set" and is never checked. The switch
// `promo.enabled` is `true` or `false`, and every address (`*.url`, `promo.url.*`) an http or
// https address: anything else is an error at its line. The ad units and the test device are
// checked against the ad SDK's forms, and a value of another form is a warning naming the key.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// Every key a deployment file may set. A service whose keys are not set is off.
inline constexpr std::string_view kKnownKeys[] = {
    "geolocation.url",   "privacy_policy.url", "ads.banner",      "ads.interstitial",
    "ads.rewarded",      "ads.rewarded_interstitial",            "ads.app_open",
    "ads.test_device",   "promo.enabled",      "promo.url.other", "promo.url.us",
    "promo.url.tr",
};

class AppConfig {
 public:
  /// Reads a configuration file. Throws FileLineError ("FILE:LINE: reason") for a bad line and
  /// UsageError naming the file when it cannot be read.
  static AppConfig load(const std::string& path);
  /// Parses configuration text; `source` names it in errors. Throws FileLineError.
  static AppConfig parse(std::string_view text, const std::string& source);

  /// The value of a key, or nullopt when the file did not set it.
  std::optional<std::string> get(std::string_view key) const;
  /// The value of a key, or `fallback`.
  std::string get(std::string_view key, std::string_view fallback) const;
  /// A switch: true for "true", false for "false" or an empty value; nullopt when not set.
  std::optional<bool> flag(std::string_view key) const;
  const std::map<std::string, std::string, std::less<>>& values() const { return values_; }
  /// Lines about values of doubtful form ("FILE:LINE: key 'value' is not ..."), in file order.
  const std::vector<std::string>& warnings() const { return warnings_; }
  /// Sets a key as the app itself decides (the demo services point the addresses at themselves).
  void set(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }

 private:
  std::map<std::string, std::string, std::less<>> values_;
  std::vector<std::string> warnings_;
};

}  // namespace app
