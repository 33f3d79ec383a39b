#pragma once
// [SECTION] Frame-stepped routines
// A routine is a coroutine returning pl::Routine, started by its component:
//
//   pl::Routine Panel::fadeOut() {
//     co_await seconds(0.5f);            // game time
//     while (alpha > 0) { alpha -= dt(); co_await nextFrame(); }
//     co_await otherRoutine();           // runs at once; continues here when it ends
//   }
//   startRoutine(fadeOut());
//
// When each step runs:
// - startRoutine() runs the first step at once, inside the caller, up to the first wait.
// - A wait (nextFrame, seconds, until) always ends on a later frame: the host resumes waiting
//   routines once per frame, after the per-frame steps and before the late steps. seconds(t)
//   resumes on the first such pass where the clock has reached start + t; until(cond) on the
//   first pass where cond() holds.
// - Awaiting a Routine runs it at once as part of the caller; its waits are the caller's waits.
// - stopAllRoutines() cancels every routine of the component; they also end when the component
//   or its object is destroyed, and when the object is deactivated. A cancelled routine never
//   runs another step; its frame is freed once it is not executing.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Coroutine.h"

namespace pl {

class Component;
class RoutineScheduler;

// The scheduler's record of one started routine (shared by the routines it awaits).
struct RoutineState {
  enum class Wait : std::uint8_t { None, NextFrame, Seconds, Until };
  RoutineScheduler* scheduler = nullptr;
  Component* owner = nullptr;
  coro::coroutine_handle<> top;   // the started routine
  coro::coroutine_handle<> leaf;  // the innermost routine, resumed next
  Wait wait = Wait::None;
  std::uint64_t suspendFrame = 0;
  double wakeTime = 0.0;
  std::function<bool()> condition;
  bool cancelled = false;
  bool finished = false;
  bool running = false;
};

class Routine {
 public:
  struct promise_type {
    RoutineState* state = nullptr;
    coro::coroutine_handle<> continuation;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    // A finished routine stays suspended; whoever runs it (the awaiting routine, or the
    // scheduler for a routine that ended on a later frame) continues its caller. No symmetric
    // transfer: the web toolchain cannot compile it without WebAssembly tail calls.
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(o.handle_), parent_(o.parent_) { o.handle_ = {}; }
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  // Awaiting a routine from another routine: runs its first step now; the caller goes on at once
  // when that already finished it, else when the scheduler sees it finish.
  bool await_ready() const noexcept { return !handle_ || handle_.done(); }
  bool await_suspend(Handle parent);
  void await_resume();

  Handle release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }

 private:
  Handle handle_;
  Handle parent_;
};

// Awaitables; use them through Component::nextFrame(), seconds() and until().
struct WaitNextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Owns every running routine of a host and resumes them once per frame.
class RoutineScheduler {
 public:
  RoutineScheduler(const std::uint64_t* frame, const double* clock) : frame_(frame), clock_(clock) {}
  ~RoutineScheduler();

  // Runs the first step now; returns the state (valid until the routine ends or is stopped).
  RoutineState* start(Component* owner, Routine routine);
  void stop(RoutineState* state);
  void stopAll(Component* owner);
  void resumeAll();
  std::size_t runningCount() const;
  std::size_t countFor(const Component* owner) const;

  std::uint64_t frame() const { return *frame_; }
  double clock() const { return *clock_; }

 private:
  void resume(RoutineState& s);
  void sweep();

  const std::uint64_t* frame_;
  const double* clock_;
  std::vector<std::unique_ptr<RoutineState>> states_;
  int resumingDepth_ = 0;
};

}  // namespace pl
