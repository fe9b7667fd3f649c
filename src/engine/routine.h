// Delayed routines: C++20 coroutines owned by an object.
//
//   engine::Routine Manage::Logo() {
//     co_await engine::seconds(3);
//     world().loadScene("Play");
//   }
//   ... startRoutine(Logo());
//
// Contract:
// - A routine started during a frame first runs at step (e) of the next frame.
// - seconds(s) waits s seconds of game time (frozen while the time scale is 0);
//   unscaledSeconds(s) waits real time; nextFrame() resumes in the next frame; until(f) resumes in
//   the first frame in which f() is true (checked at step (e)).
// - Waits keep their overshoot: each routine has its own clock that starts at the game time of
//   the frame that started it, and a wait of s seconds ends at clock + s, whatever frame the
//   routine actually resumed in. So two waits of 0.2 s end 0.4 s after the start, not later.
// - A routine is resumed at most once per frame.
// - A routine ends when its owning object is removed (its frame is destroyed at step (f)), or when
//   it returns.
#pragma once

#include <coroutine>
#include <functional>
#include <utility>

#include <cstdint>
#include <vector>

#include "engine/handle.h"
#include "engine/recycling.h"
#include "engine/time.h"

namespace engine {

class Scheduler;

/// What a suspended routine is waiting for.
struct WaitState {
  enum class Kind { Start, Seconds, UnscaledSeconds, NextFrame, Until } kind = Kind::Start;
  double deadline = 0;               // Seconds: on the routine's game clock; Unscaled: real clock
  std::uint64_t frame = 0;           // NextFrame: the frame in which it was asked for
  std::function<bool()> condition;   // Until
};

class Routine {
 public:
  struct promise_type {
    WaitState wait;
    double clock = 0;           // game time the last wait ended at (see the overshoot rule)
    double unscaledClock = 0;   // the same on the unscaled clock
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Routine frames (one per timed removal, per shot...) reuse kept memory.
    static void* operator new(std::size_t size) { return detail::takeBlock(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { detail::giveBlock(frame, size); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  /// Gives up ownership of the coroutine frame (the scheduler takes it).
  Handle release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

namespace detail {
struct WaitAwaiter {
  WaitState state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().wait = std::move(state); }
  void await_resume() const noexcept {}
};
}  // namespace detail

/// Wait s seconds of game time.
inline detail::WaitAwaiter seconds(double s) {
  return {{WaitState::Kind::Seconds, s, 0, {}}};
}
/// Wait s seconds of real time (UI and pop-ups that run while the game is frozen).
inline detail::WaitAwaiter unscaledSeconds(double s) {
  return {{WaitState::Kind::UnscaledSeconds, s, 0, {}}};
}
/// Resume in the next frame.
inline detail::WaitAwaiter nextFrame() { return {{WaitState::Kind::NextFrame, 0, 0, {}}}; }
/// Resume in the first frame in which condition() holds.
inline detail::WaitAwaiter until(std::function<bool()> condition) {
  return {{WaitState::Kind::Until, 0, 0, std::move(condition)}};
}

/// Runs the routines of a world (step (e)). Owned by the World.
class Scheduler {
 public:
  ~Scheduler();
  /// Takes a routine over for its owner; it first runs in the next frame.
  void start(ObjectRef owner, Routine r, const Time& time);
  /// Resumes every routine whose wait is over, in the order they were started.
  void run(const Time& time);
  /// Destroys the routines whose owner no longer exists (after the removal flush).
  void dropOrphans();
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    ObjectRef owner;
    Routine::Handle handle;
    std::uint64_t startFrame = 0;
  };
  std::vector<Entry> entries_;
};

}  // namespace engine
