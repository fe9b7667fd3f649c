// Deployment settings as the game's components see them: the values that belong to a release
// rather than to the game (web addresses, ad-unit identifiers), by key. The app fills them from
// its deployment file before the first scene is built; a key that is not set means that the
// service it belongs to is off.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Deployment {
 public:
  void set(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }
  /// The value of a key, or nullopt when it is not set.
  std::optional<std::string> get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  /// The value of a key, or "" when it is not set.
  std::string text(std::string_view key) const { return get(key).value_or(std::string()); }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace engine
