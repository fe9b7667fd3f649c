/*
 * Runs suspended coroutines in one pass per frame. start() takes over the handle and stamps its
 * clocks, run() resumes what is due and turns the duration of the next timed wait into a deadline,
 * and dropOrphans() destroys coroutines whose owner is gone. An entry owns its coroutine frame, so
 * a handle destroyed during play is cleared at once and its entry erased after the loop. run()
 * merely skips a missing or removing owner.
 */
#include "engine/routine.h"

#include <cstdio>
#include <exception>

#include "engine/object.h"

namespace engine {

void Routine::promise_type::unhandled_exception() {
  // Exceptions never cross the frame loop: the routine ends here.
  try {
    // Rethrowing lets the handlers match the type. After this function returns the routine reaches
    // its final suspend point, so run() finds it done and destroys it.
    throw;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "a delayed routine failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "a delayed routine failed\n");
  }
}

Scheduler::~Scheduler() {
  for (auto& e : entries_)
    if (e.handle) e.handle.destroy();
}

void Scheduler::start(ObjectRef owner, Routine r, const Time& time) {
  Routine::Handle h = r.release();
  if (!h) return;
  h.promise().clock = time.now();
  h.promise().unscaledClock = time.unscaledNow();
  h.promise().wait = WaitState{};
  entries_.push_back({owner, h, time.frame()});
}

void Scheduler::run(const Time& time) {
  // Keeps rounding in summed frame times from delaying a due wait by a frame.
  constexpr double kEps = 1e-9;
  const std::size_t n = entries_.size();  // routines started during this pass wait a frame
  bool anyDone = false;
  for (std::size_t i = 0; i < n; ++i) {
    Routine::Handle h = entries_[i].handle;
    if (!h) continue;
    Object* owner = entries_[i].owner.get();
    if (!owner || owner->removing()) continue;  // ends at the removal flush
    if (entries_[i].startFrame == time.frame()) continue;
    auto& p = h.promise();
    bool due = false;
    switch (p.wait.kind) {
      case WaitState::Kind::Start: due = true; break;
      case WaitState::Kind::Seconds: due = time.now() + kEps >= p.wait.deadline; break;
      case WaitState::Kind::UnscaledSeconds: due = time.unscaledNow() + kEps >= p.wait.deadline; break;
      case WaitState::Kind::NextFrame: due = time.frame() > p.wait.frame; break;
      case WaitState::Kind::Until: due = !p.wait.condition || p.wait.condition(); break;
    }
    if (!due) continue;
    // Advance the routine's clocks. A timed wait ends exactly at its deadline (overshoot kept).
    switch (p.wait.kind) {
      // The clocks stay as start() set them, so a first wait counts from the starting frame.
      case WaitState::Kind::Start: break;
      case WaitState::Kind::Seconds:
        // Two waits of 0.2 from 10.0: resuming at 10.23 sets the clock to 10.2, so the next
        // deadline is 10.4, not 10.43.
        p.clock = p.wait.deadline;
        p.unscaledClock = time.unscaledNow();
        break;
      case WaitState::Kind::UnscaledSeconds:
        p.unscaledClock = p.wait.deadline;
        p.clock = time.now();
        break;
      default:
        p.clock = time.now();
        p.unscaledClock = time.unscaledNow();
        break;
    }
    // The body may call start() and reallocate entries_, hence the copied handle and access by
    // index.
    h.resume();
    if (h.done()) {
      h.destroy();
      entries_[i].handle = {};
      anyDone = true;
      continue;
    }
    // Arm the wait it suspended on: the awaiter left a duration in `deadline`.
    auto& w = h.promise().wait;
    switch (w.kind) {
      case WaitState::Kind::Seconds: w.deadline = h.promise().clock + w.deadline; break;
      case WaitState::Kind::UnscaledSeconds: w.deadline = h.promise().unscaledClock + w.deadline; break;
      case WaitState::Kind::NextFrame: w.frame = time.frame(); break;
      default: break;
    }
  }
  if (anyDone)
    std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

void Scheduler::dropOrphans() {
  bool any = false;
  for (auto& e : entries_) {
    if (e.handle && !e.owner) {
      e.handle.destroy();
      e.handle = {};
      any = true;
    }
  }
  if (any) std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

}  // namespace engine
