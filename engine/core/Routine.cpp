/*
 * Steps coroutines once per frame, with one RoutineState per started routine that the routines it
 * awaits share. start() takes the frame over from the Routine and runs its first step; each wait
 * then records its kind, its frame and the handle to resume. resumeAll() passes the due ones to
 * resume(), which also carries control up from finished nested routines. stop() and stopAll() set
 * a flag and call sweep() only while resumingDepth_ is zero, since no frame may be destroyed while
 * it executes.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace pl {

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (handle_) handle_.destroy();
    handle_ = o.handle_;
    parent_ = o.parent_;
    o.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// Returns false when the child ended within its first step, so the parent goes on without
// suspending. State and leaf are set before resume() because a wait inside that step reads the
// state and may move the leaf deeper.
bool Routine::await_suspend(Handle parent) {
  parent_ = parent;
  auto& child = handle_.promise();
  child.state = parent.promise().state;
  child.continuation = parent;
  if (child.state) child.state->leaf = handle_;
  handle_.resume();  // the child's first step, at once
  return !handle_.done();
}

void Routine::await_resume() {
  if (!handle_) return;
  auto& child = handle_.promise();
  // If the child ended at once, resume() never saw it finish, so the leaf returns to the parent
  // here. parent_ is empty when await_suspend() was skipped.
  if (child.state && parent_) child.state->leaf = parent_;
  if (child.error) std::rethrow_exception(child.error);
}

void WaitNextFrame::await_suspend(Routine::Handle h) const noexcept {
  RoutineState* s = h.promise().state;
  if (!s) return;
  s->wait = RoutineState::Wait::NextFrame;
  s->suspendFrame = s->scheduler->frame();
  s->leaf = h;
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  RoutineState* s = h.promise().state;
  if (!s) return;
  s->wait = RoutineState::Wait::Seconds;
  s->suspendFrame = s->scheduler->frame();
  // With the clock at 12.0 and seconds at 0.5, the routine is due from 12.5 on. Zero still waits
  // for a later frame, because resumeAll() tests suspendFrame first.
  s->wakeTime = s->scheduler->clock() + static_cast<double>(seconds);
  s->leaf = h;
}

void WaitUntil::await_suspend(Routine::Handle h) const {
  RoutineState* s = h.promise().state;
  if (!s) return;
  s->wait = RoutineState::Wait::Until;
  s->suspendFrame = s->scheduler->frame();
  s->condition = condition;
  s->leaf = h;
}

RoutineScheduler::~RoutineScheduler() {
  for (auto& s : states_)
    if (s->top) s->top.destroy();
}

RoutineState* RoutineScheduler::start(Component* owner, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return nullptr;
  auto state = std::make_unique<RoutineState>();
  state->scheduler = this;
  state->owner = owner;
  state->top = h;
  state->leaf = h;
  h.promise().state = state.get();
  RoutineState* raw = state.get();
  // Listed before the first step runs, so a stop from inside that step finds it. The unique_ptr
  // keeps raw valid when the vector grows.
  states_.push_back(std::move(state));
  ++resumingDepth_;  // keep the state alive until the answer is read
  resume(*raw);
  RoutineState* result = raw->finished || raw->cancelled ? nullptr : raw;
  --resumingDepth_;
  if (resumingDepth_ == 0) sweep();
  return result;
}

void RoutineScheduler::resume(RoutineState& s) {
  // Cleared before the step, which may set a wait of its own.
  s.wait = RoutineState::Wait::None;
  s.condition = nullptr;
  s.running = true;
  ++resumingDepth_;
  s.leaf.resume();
  // A nested routine that finished hands control back to the routine awaiting it, up the chain.
  while (!s.cancelled) {
    auto leaf = Routine::Handle::from_address(s.leaf.address());
    if (!leaf.done() || !leaf.promise().continuation) break;
    s.leaf = leaf.promise().continuation;
    s.leaf.resume();
  }
  --resumingDepth_;
  s.running = false;
  // A nested routine's error is rethrown into its parent by await_resume(), so only one that
  // reached the top is reported here.
  if (s.top.done()) {
    s.finished = true;
    auto& p = Routine::Handle::from_address(s.top.address()).promise();
    if (p.error) {
      try {
        std::rethrow_exception(p.error);
      } catch (const std::exception& e) {
        warn("a routine of " +
             (s.owner ? s.owner->typeName() + " on '" + s.owner->object().name() + "'" : std::string("?")) +
             " failed: " + e.what());
      } catch (...) { warn("a routine failed with an unknown error"); }
    }
  }
}

void RoutineScheduler::stop(RoutineState* state) {
  if (!state) return;
  for (auto& s : states_)
    if (s.get() == state) s->cancelled = true;
  if (resumingDepth_ == 0) sweep();
}

void RoutineScheduler::stopAll(Component* owner) {
  for (auto& s : states_)
    if (s->owner == owner) s->cancelled = true;
  if (resumingDepth_ == 0) sweep();
}

void RoutineScheduler::resumeAll() {
  // Routines started while resuming wait for the next pass, so take the count first.
  const std::size_t count = states_.size();
  ++resumingDepth_;
  for (std::size_t i = 0; i < count && i < states_.size(); ++i) {
    RoutineState& s = *states_[i];
    if (s.cancelled || s.finished || s.running) continue;
    if (s.suspendFrame >= frame()) continue;  // waits always end on a later frame
    bool ready = false;
    switch (s.wait) {
      case RoutineState::Wait::None:
      case RoutineState::Wait::NextFrame: ready = true; break;
      case RoutineState::Wait::Seconds: ready = clock() >= s.wakeTime; break;
      // An empty condition counts as met, and one that throws a std::exception cancels its
      // routine. The condition may also stop the routine itself, hence the second test of
      // cancelled below.
      case RoutineState::Wait::Until: {
        try {
          ready = !s.condition || s.condition();
        } catch (const std::exception& e) {
          warn(std::string("a routine's wait condition failed: ") + e.what());
          s.cancelled = true;
        }
        break;
      }
    }
    if (ready && !s.cancelled) resume(s);
  }
  --resumingDepth_;
  sweep();
}

void RoutineScheduler::sweep() {
  // Frames are destroyed only here, never while one of them is executing.
  auto dead = [](const std::unique_ptr<RoutineState>& s) { return (s->finished || s->cancelled) && !s->running; };
  for (auto& s : states_)
    if (dead(s) && s->top) {
      // The handle does not own the frame, so erasing the state alone would leak it. Destroying
      // the top frame also destroys the Routine objects held in it, and with them the frames they
      // own.
      s->top.destroy();
      s->top = {};
    }
  states_.erase(std::remove_if(states_.begin(), states_.end(), dead), states_.end());
}

std::size_t RoutineScheduler::runningCount() const {
  return static_cast<std::size_t>(
      std::count_if(states_.begin(), states_.end(), [](const auto& s) { return !s->finished && !s->cancelled; }));
}

std::size_t RoutineScheduler::countFor(const Component* owner) const {
  return static_cast<std::size_t>(std::count_if(states_.begin(), states_.end(), [owner](const auto& s) {
    return s->owner == owner && !s->finished && !s->cancelled;
  }));
}

}  // namespace pl
