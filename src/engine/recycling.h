// Memory for what a level makes and removes again and again: objects, components and the frames
// of delayed routines. A freed block is kept in a list by its size and handed out again for the
// next block of that size, so a level that keeps spawning arrows, coins and effects settles into
// frames that take nothing from the heap once its busiest moment has been seen.
//
// Only the memory is reused: every object still gets a new id and a new handle generation, and
// is built from its template exactly as the first copy was.
#pragma once

#include <cstddef>

namespace engine::detail {

/// A block of at least `size` bytes, aligned as operator new aligns; from the kept blocks of its
/// size when there is one.
void* takeBlock(std::size_t size);
/// Keeps a block from takeBlock(size) for the next one of that size.
void giveBlock(void* block, std::size_t size) noexcept;

}  // namespace engine::detail

/// Class-level allocation through the kept blocks; inherited by every derived class (the
/// deleting destructor passes the size of the most derived one).
#define QV_RECYCLED_ALLOCATION                                                              \
  static void* operator new(std::size_t size) { return ::engine::detail::takeBlock(size); } \
  static void operator delete(void* block, std::size_t size) noexcept {                     \
    ::engine::detail::giveBlock(block, size);                                               \
  }
