// The replay reader: a .qvr file as `quiver replay` reads it (file, checksum, header, stored
// settings and deployment values), then every frame played out of it.
//
// The checksum at the end is made right before reading, or nearly every input would stop at it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tools/replay.h"
#include "engine/replay.h"

namespace {
// A file read back through its path, as the game reads one: an in-memory file.
int memoryFile() {
  static int fd = memfd_create("fuzz.qvr", 0);
  return fd;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() >= 4) {
    const std::uint32_t crc = engine::Replay::checksum(std::string_view(bytes).substr(0, bytes.size() - 4));
    std::memcpy(bytes.data() + bytes.size() - 4, &crc, 4);
  }
  const int fd = memoryFile();
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()))
    return 0;
  try {
    app::LoadedReplay r = app::loadReplay("/proc/self/fd/" + std::to_string(fd));
    engine::ReplayReader reader(r.file);
    engine::ReplayFrame frame;
    // Idle frames cost nothing to code: a file may hold a great many, all alike.
    for (int n = 0; n < 100000 && reader.next(frame); ++n) {
    }
  } catch (const app::ReplayError&) {
  }
  return 0;
}
