/*
 * Turns sound clips into checked binary files and back, tied to the build id of the running
 * program. The id is read from the program's own ELF notes and handed to the store, which writes
 * it into each file's header and compares it on every load. Saving and loading must handle the
 * same fields in the same order, through the same fixed byte order. Failures are quiet: a load
 * answers null, a save just returns.
 */
#include "platform/clip_files.h"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

constexpr char kMagic[8] = {'Q', 'V', 'C', 'L', 'I', 'P', '1', '\n'};
// Checked before any sample memory is asked for, so a damaged count cannot cause a huge
// allocation.
constexpr std::uint64_t kMaxSamples = std::uint64_t(1) << 26;  // far beyond any clip of the game

std::uint64_t hashSamples(const std::int16_t* s, std::size_t n) {
  std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a over the samples' bytes, low byte first
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned first, so that the shift brings in no sign bits: -2 becomes 0xFFFE and is hashed as
    // FE, then FF.
    const auto v = static_cast<std::uint16_t>(s[i]);
    h = (h ^ (v & 0xFF)) * 0x100000001b3ull;
    h = (h ^ (v >> 8)) * 0x100000001b3ull;
  }
  return h;
}

/// Clip names are the game's own ("HeadShot-Audio"); anything else is not kept.
bool plainName(const std::string& name) {
  // The name becomes part of a path, so dots and slashes must fail: "../x" is refused at its first
  // character.
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
      return false;
  return true;
}

// Low byte first on any machine: a 32-bit 300 is written as 2C 01 00 00. The argument's type sets
// how many bytes go out, hence the callers' casts to fixed widths.
template <typename T>
void put(std::string& out, T v) {
  for (std::size_t i = 0; i < sizeof v; ++i) out.push_back(char((std::uint64_t(v) >> (8 * i)) & 0xFF));
}

// The inverse of put; on a short read v is left as it was.
template <typename T>
bool get(std::ifstream& in, T& v) {
  unsigned char b[sizeof(T)];
  if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
  std::uint64_t x = 0;
  for (std::size_t i = 0; i < sizeof b; ++i) x |= std::uint64_t(b[i]) << (8 * i);
  v = static_cast<T>(x);
  return true;
}

bool getText(std::ifstream& in, std::string& s) {
  std::uint32_t n = 0;
  if (!get(in, n) || n > 256) return false;
  s.resize(n);
  return n == 0 || static_cast<bool>(in.read(s.data(), n));
}

class ClipFiles : public engine::ClipStore {
 public:
  ClipFiles(std::filesystem::path folder, std::string build) : folder_(std::move(folder)), build_(std::move(build)) {}

  engine::ClipRef load(const std::string& name) override {
    if (!plainName(name)) return nullptr;
    std::ifstream in(folder_ / (name + ".clip"), std::ios::binary);
    char magic[sizeof kMagic];
    std::string build, stored;
    std::uint32_t rate = 0;
    std::uint64_t count = 0, hash = 0;
    // The chain reads the header in file order and stops at the first mismatch. A file that does
    // not exist fails at the first read.
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || !getText(in, build) ||
        build != build_ || !getText(in, stored) || stored != name || !get(in, rate) || !get(in, count) ||
        !get(in, hash) || rate == 0 || rate > 384000 || count == 0 || count > kMaxSamples)
      return nullptr;
    auto clip = std::make_shared<engine::Clip>();
    clip->name = name;
    clip->sampleRate = static_cast<int>(rate);
    clip->samples.resize(count);
    std::string bytes(count * 2, '\0');
    // The samples must end the file exactly: with a count of 3, six bytes and then the end.
    // Trailing bytes refuse it.
    if (!in.read(bytes.data(), std::streamsize(bytes.size())) || in.peek() != std::ifstream::traits_type::eof())
      return nullptr;
    for (std::size_t i = 0; i < count; ++i)
      clip->samples[i] = static_cast<std::int16_t>(std::uint16_t(std::uint8_t(bytes[2 * i])) |
                                                   std::uint16_t(std::uint8_t(bytes[2 * i + 1])) << 8);
    if (hashSamples(clip->samples.data(), count) != hash) return nullptr;
    return clip;
  }

  void save(const engine::Clip& clip) override {
    if (!plainName(clip.name) || clip.samples.empty() || clip.sampleRate <= 0) return;
    // Errors go into ec rather than being thrown; a folder that could not be made shows up as a
    // failed write below.
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::string out(kMagic, sizeof kMagic);
    put(out, std::uint32_t(build_.size()));
    out += build_;
    put(out, std::uint32_t(clip.name.size()));
    out += clip.name;
    put(out, std::uint32_t(clip.sampleRate));
    put(out, std::uint64_t(clip.samples.size()));
    put(out, hashSamples(clip.samples.data(), clip.samples.size()));
    for (std::int16_t s : clip.samples) put(out, static_cast<std::uint16_t>(s));
    // Written whole beside it, then put in place: a launch never reads half a file.
    const std::filesystem::path file = folder_ / (clip.name + ".clip"), part = folder_ / (clip.name + ".clip.new");
    {
      std::ofstream f(part, std::ios::binary | std::ios::trunc);
      // Flushed here so that a full disk is noticed before the rename replaces a good file.
      if (!f.write(out.data(), std::streamsize(out.size())) || !f.flush()) {
        f.close();
        std::filesystem::remove(part, ec);
        return;
      }
    }
    std::filesystem::rename(part, file, ec);
    if (ec) std::filesystem::remove(part, ec);
  }

 private:
  std::filesystem::path folder_;
  std::string build_;
};

// A nonzero return ends dl_iterate_phdr's walk, so this runs for one object only.
int findBuildId(dl_phdr_info* info, std::size_t, void* data) {
  auto* out = static_cast<std::string*>(data);
  // The first object is the program itself.
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_NOTE) continue;
    const auto* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
    const auto* end = p + ph.p_memsz;
    while (p + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
      const unsigned char* name = p + sizeof(ElfW(Nhdr));
      // Name and descriptor are each padded to four bytes: a size of 5 takes up 8.
      const unsigned char* desc = name + ((note->n_namesz + 3) & ~3u);
      if (desc + note->n_descsz > end) break;
      // The size of 4 counts the terminating zero of "GNU".
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
        static const char* kHex = "0123456789abcdef";
        for (std::uint32_t k = 0; k < note->n_descsz; ++k) {
          out->push_back(kHex[desc[k] >> 4]);
          out->push_back(kHex[desc[k] & 15]);
        }
        return 1;
      }
      p = desc + ((note->n_descsz + 3) & ~3u);
    }
  }
  return 1;  // only the program is looked at
}

}  // namespace

std::string programBuildId() {
  static const std::string id = [] {
    std::string s;
    dl_iterate_phdr(findBuildId, &s);
    return s;
  }();
  return id;
}

std::unique_ptr<engine::ClipStore> openClipFiles(const std::string& folder) {
  std::string build = programBuildId();
  if (build.empty() || folder.empty()) return nullptr;
  return std::make_unique<ClipFiles>(folder, std::move(build));
}

}  // namespace platform
