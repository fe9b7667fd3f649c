// Files in the app's persistent data folder (downloaded pictures, cached videos).
//
// Names are plain file names inside the folder: a name with a slash, a NUL, or that is "." or
// ".." is refused, so nothing read from the network can point a write elsewhere. Writes are
// atomic: the bytes go to a temporary file in the same folder, are flushed to the disk, and the
// file is then renamed over the name, so a kill at any moment leaves either the old file or the
// new one under that name, never a part of one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Replay;

/// Seen through the replay (engine/replay.h): while a session records, what exists() and read()
/// found is recorded on channel "files" (the folder holds what earlier sessions left, which the
/// replay's private folder does not); while a replay plays, the recorded findings are the
/// answers, in the same order. Writes go to the folder either way.
class DataFolder {
 public:
  /// The World's replay; null (the default) for a folder used on its own.
  void setReplay(Replay* replay) { replay_ = replay; }
  /// The folder; empty until the app sets it (then nothing can be written or read).
  const std::filesystem::path& path() const { return path_; }
  void setPath(std::filesystem::path p) { path_ = std::move(p); }
  /// The folder followed by "/" and the name (the form stored files are known by).
  std::string pathOf(std::string_view name) const;
  bool exists(std::string_view name) const;
  /// The file's bytes, or nullopt when it is missing, unreadable or larger than maxBytes.
  std::optional<std::vector<std::uint8_t>> read(std::string_view name, std::size_t maxBytes) const;
  /// Replaces the file atomically. False (with `why` set) when it could not be written; the old
  /// file is then untouched.
  bool write(std::string_view name, std::span<const std::uint8_t> bytes, std::string* why = nullptr) const;
  static bool validName(std::string_view name);

 private:
  bool onDisk(std::string_view name) const;
  std::optional<std::vector<std::uint8_t>> readDisk(std::string_view name, std::size_t maxBytes) const;
  std::filesystem::path path_;
  Replay* replay_ = nullptr;
};

}  // namespace engine
