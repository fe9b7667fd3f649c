// A shared reference that one thread may replace while others read it: every load and store is
// one indivisible step, so a reader gets either the old object or the new one, whole and alive.
//
// Used for the few fields that an SDK thread writes and the main thread reads. The standard
// library's atomic<shared_ptr> of this toolchain releases its internal lock too weakly after a
// load for ThreadSanitizer (and the memory model) to order that load before a later store; this
// one takes a short spin lock with acquire and release on both sides.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace engine {

template <class T>
class AtomicShared {
 public:
  AtomicShared() = default;
  AtomicShared(const AtomicShared&) = delete;
  AtomicShared& operator=(const AtomicShared&) = delete;

  std::shared_ptr<T> load() const {
    lock();
    std::shared_ptr<T> copy = value_;
    unlock();
    return copy;
  }
  void store(std::shared_ptr<T> v) {
    lock();
    value_.swap(v);
    unlock();
    // The previous object, if this was its last reference, goes here, outside the lock.
  }

 private:
  void lock() const {
    while (busy_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  void unlock() const { busy_.clear(std::memory_order_release); }

  mutable std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
  std::shared_ptr<T> value_;
};

}  // namespace engine
