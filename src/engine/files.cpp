/*
 * Reads and replaces whole files in one folder, with each name checked before it is joined to the
 * path. Reading goes through the existence check and gathers chunks up to the caller's limit.
 * Writing fills a temporary file, flushes and closes it, then renames it; that order keeps a
 * partly written file from appearing under the real name.
 */
#include "engine/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace engine {

bool DataFolder::validName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

std::string DataFolder::pathOf(std::string_view name) const { return path_.string() + "/" + std::string(name); }

bool DataFolder::exists(std::string_view name) const {
  std::error_code ec;
  // The error_code overload makes a failed lookup return false instead of throwing.
  return !path_.empty() && validName(name) && std::filesystem::is_regular_file(path_ / name, ec);
}

std::optional<std::vector<std::uint8_t>> DataFolder::read(std::string_view name, std::size_t maxBytes) const {
  if (!exists(name)) return std::nullopt;
  std::ifstream in(path_ / name, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  char buf[65536];
  while (in) {
    in.read(buf, sizeof buf);
    std::streamsize n = in.gcount();
    if (n <= 0) break;
    // Checked before appending, so the result never outgrows the limit: with maxBytes 100000, a
    // second full chunk would make 131072 and the read is refused.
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
  // The temporary file shares the folder because rename cannot cross file systems; mkstemp
  // replaces the X's in place, so tmp then holds the real name.
  std::string tmp = (path_ / ("." + std::string(name) + ".XXXXXX")).string();
  int fd = mkstemp(tmp.data());
  if (fd < 0) return failed(std::string("cannot create a file in the data folder: ") + std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal arrived before anything was written, so the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The message is copied first because close and unlink may overwrite errno.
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
