/*
 * Keeps typed settings in a map; a read never converts, so a key stored as the other type gives
 * the default, just like a missing one.
 */
#include "engine/settings.h"

namespace engine {

int MemorySettings::getInt(std::string_view key, int def) {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : def;
}

std::string MemorySettings::getText(std::string_view key, std::string_view def) {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(def);
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(def);
}

void MemorySettings::remove(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

bool MemorySettings::has(std::string_view key) { return values_.find(key) != values_.end(); }

// The range constructor is needed because values_ has a different comparator type, std::less<>,
// which allows lookup by string_view.
std::map<std::string, Settings::Value> MemorySettings::all() {
  return {values_.begin(), values_.end()};
}

}  // namespace engine
