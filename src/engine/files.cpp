/*
 * Looks up, reads and replaces files in one folder. While a replay plays, exists() and read() take
 * their answer from its "files" channel if a fitting record is there; otherwise they ask the disk
 * and hand the finding to the replay. write() leaves the replay out and fills a temporary file,
 * which takes the real name only when complete.
 */
#include "engine/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/replay.h"

namespace engine {

// A name must be a single path component. A NUL is refused because the C calls in write() would
// end the path there.
bool DataFolder::validName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string DataFolder::pathOf(std::string_view name) const { return path_.string() + "/" + std::string(name); }

namespace {
constexpr const char* kFilesChannel = "files";
}

// A finding is recorded as "e NAME\n" and one byte '0' or '1' (exists), or "r NAME\n" and
// '0' (none) or '1' followed by the bytes (read).
bool DataFolder::exists(std::string_view name) const {
  const std::string head = "e " + std::string(name) + "\n";
  if (replay_ && replay_->playing() && replay_->hasRecord(kFilesChannel)) {
    // The record must match in head and exact length: for the name "a" the head is 4 bytes and the
    // record 5. Anything else falls through to the disk.
    if (std::optional<std::string> p = replay_->takeOne(kFilesChannel);
        p && p->size() == head.size() + 1 && p->compare(0, head.size(), head) == 0)
      return p->back() == '1';
  }
  const bool found = onDisk(name);
  if (replay_) replay_->record(kFilesChannel, head + (found ? '1' : '0'));
  return found;
}

std::optional<std::vector<std::uint8_t>> DataFolder::read(std::string_view name, std::size_t maxBytes) const {
  const std::string head = "r " + std::string(name) + "\n";
  if (replay_ && replay_->playing() && replay_->hasRecord(kFilesChannel)) {
    if (std::optional<std::string> p = replay_->takeOne(kFilesChannel);
        p && p->size() > head.size() && p->compare(0, head.size(), head) == 0) {
      // The caller's limit holds for replayed bytes too; the subtraction leaves out the head and
      // the flag byte.
      if ((*p)[head.size()] != '1' || p->size() - head.size() - 1 > maxBytes) return std::nullopt;
      return std::vector<std::uint8_t>(p->begin() + static_cast<std::ptrdiff_t>(head.size() + 1), p->end());
    }
  }
  std::optional<std::vector<std::uint8_t>> bytes = readDisk(name, maxBytes);
  if (replay_ && replay_->recording()) {
    // Missing, unreadable and too large all become '0', while an empty file is '1' with nothing
    // after it.
    std::string payload = head + (bytes ? '1' : '0');
    if (bytes) payload.append(bytes->begin(), bytes->end());
    replay_->record(kFilesChannel, payload);
  }
  return bytes;
}

bool DataFolder::onDisk(std::string_view name) const {
  std::error_code ec;
  return !path_.empty() && validName(name) && std::filesystem::is_regular_file(path_ / name, ec);
}

std::optional<std::vector<std::uint8_t>> DataFolder::readDisk(std::string_view name, std::size_t maxBytes) const {
  if (!onDisk(name)) return std::nullopt;
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  char buf[65536];
  // The last, short read sets the stream's fail state but still delivers its bytes, so gcount()
  // decides. A 70000-byte file comes as 65536 and then 4464.
  while (in) {
    in.read(buf, sizeof buf);
    std::streamsize n = in.gcount();
    if (n <= 0) break;
    // A file of exactly maxBytes passes; a longer one gives nothing rather than a cut copy.
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) return std::nullopt;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  return bytes;
}

bool DataFolder::write(std::string_view name, std::span<const std::uint8_t> bytes, std::string* why) const {
  auto failed = [&](const std::string& w) {
    if (why) *why = w;
    return false;
  };
  if (path_.empty()) return failed("no data folder");
  if (!validName(name)) return failed("not a file name: \"" + std::string(name) + "\"");
  // Made in the same folder because rename() cannot cross file systems; mkstemp() writes the
  // chosen name back into tmp.
  std::string tmp = (path_ / ("." + std::string(name) + ".XXXXXX")).string();
  int fd = mkstemp(tmp.data());
  if (fd < 0) return failed(std::string("cannot create a file in the data folder: ") + std::strerror(errno));
  std::size_t done = 0;
  // One write may take only part of the bytes, so the loop goes on from done.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Copied first, since close() and unlink() may change errno.
      std::string w = std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return failed("cannot write " + std::string(name) + ": " + w);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string w = std::strerror(errno);
    ::unlink(tmp.c_str());
    return failed("cannot write " + std::string(name) + ": " + w);
  }
  // Readers of this name see the old file or the new one, never a half-written mix.
  if (::rename(tmp.c_str(), (path_ / name).c_str()) != 0) {
    std::string w = std::strerror(errno);
    ::unlink(tmp.c_str());
    return failed("cannot replace " + std::string(name) + ": " + w);
  }
  // The rename itself is made durable with the folder.
  if (int dir = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace engine
