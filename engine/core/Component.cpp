/*
 * Turns changes of the enabled flag and of the object's active state into wake, enable and disable
 * calls, and passes routine, time and by-name operation calls on to the engine or the type's
 * reflection data.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace pl {

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->engine(); }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  syncState();
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

void Component::syncState() {
  // Nothing is notified while the component is unattached, its object is under construction or a
  // template, or after destruction.
  if (!object_ || object_->constructing_ || object_->isTemplate() || destroyed_) return;
  const bool active = object_->activeInHierarchy();
  if (active && !woken_) {
    // Set before the call, so a setEnabled() inside wake() that comes back here cannot wake it
    // twice.
    woken_ = true;
    wake();
  }
  // enabled_ is read after wake(), so a component that disables itself there gets no onEnable().
  const bool shouldBeEnabled = active && enabled_;
  if (shouldBeEnabled && !notifiedEnabled_) {
    notifiedEnabled_ = true;
    onEnable();
  } else if (!shouldBeEnabled && notifiedEnabled_) {
    notifiedEnabled_ = false;
    onDisable();
  }
  if (!active) stopAllRoutines();  // routines end when their object is deactivated
}

RoutineState* Component::startRoutine(Routine routine) { return engine().routines().start(this, std::move(routine)); }

void Component::stopRoutine(RoutineState* routine) { engine().routines().stop(routine); }

void Component::stopAllRoutines() { engine().routines().stopAll(this); }

float Component::dt() const { return engine().time().dt; }

float Component::clock() const { return engine().time().now(); }

bool Component::invoke(const std::string& operation, const std::any& argument) {
  const OpInfo* op = typeInfo().findOp(operation);
  if (!op) return false;
  op->invoke(reflectedSelf(), argument);
  return true;
}

}  // namespace pl
