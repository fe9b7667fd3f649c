// Named resources: records of the app's content loaded by name (settings records of the
// services around the game), the way a released app ships data files beside its code.
#pragma once

#include <any>
#include <map>
#include <string>
#include <string_view>

namespace engine {

class Resources {
 public:
  /// Stores (or replaces) a resource under a name.
  template <class T>
  void put(std::string name, T value) {
    items_[std::move(name)] = std::move(value);
  }
  /// The resource of that name and type, or nullptr when there is none.
  template <class T>
  T* find(std::string_view name) {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  void remove(std::string_view name) {
    if (auto it = items_.find(name); it != items_.end()) items_.erase(it);
  }

 private:
  std::map<std::string, std::any, std::less<>> items_;
};

}  // namespace engine
