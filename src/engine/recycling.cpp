#include "engine/recycling.h"

#include <new>

namespace engine::detail {

namespace {

// Sizes are rounded up to the allocator's alignment; larger blocks than the last class go to the
// heap each time (no object or routine frame of the game is near it).
constexpr std::size_t kGrain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr std::size_t kClasses = 4096 / kGrain;

// Address sanitizer builds hand every block back to the heap, so that a use after removal is
// still caught there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeep = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeep = false;
#else
constexpr bool kKeep = true;
#endif
#else
constexpr bool kKeep = true;
#endif

struct FreeBlock {
  FreeBlock* next;
};

// Per thread, so that no lock is needed; objects and routines live on the frame's thread. A
// block freed on another thread simply joins that thread's lists.
thread_local FreeBlock* tKept[kClasses] = {};

std::size_t classOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }

}  // namespace

void* takeBlock(std::size_t size) {
  const std::size_t c = classOf(size == 0 ? 1 : size);
  if (!kKeep || c >= kClasses) return ::operator new(size);
  if (FreeBlock* b = tKept[c]) {
    tKept[c] = b->next;
    return b;
  }
  return ::operator new(c * kGrain);
}

void giveBlock(void* block, std::size_t size) noexcept {
  if (!block) return;
  const std::size_t c = classOf(size == 0 ? 1 : size);
  if (!kKeep || c >= kClasses) {
    ::operator delete(block);
    return;
  }
  auto* b = static_cast<FreeBlock*>(block);
  b->next = tKept[c];
  tKept[c] = b;
}

}  // namespace engine::detail
