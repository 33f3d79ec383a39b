/*
 * Holds the per-frame work of Spinner and QuitAfter and registers both, with the sibling-name
 * check, under one module.
 */
#include "engine/core/components/CoreComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneCheck.h"
#include "engine/core/components/QuitAfter.h"
#include "engine/core/components/Spinner.h"

namespace pl {

void Spinner::update() {
  const float len = glm::length(axis);
  // A zero axis has no direction, and dividing by its length below would give NaN.
  if (len <= 0.0f) return;
  object().setLocalRotation(glm::angleAxis(glm::radians(degreesPerSecond * dt()), axis / len) *
                            object().localRotation());
}

// Fixed once: created at clock 5 with 3 seconds, it quits at the first update with the clock at 8
// or later.
void QuitAfter::create() { quitTime = clock() + seconds; }

void QuitAfter::update() {
  if (clock() >= quitTime) engine().app().quit();
}

void registerCoreComponents() {
  auto& r = ComponentRegistry::instance();
  const ComponentRegistry::Module module(r, "engine/core");
  r.add<Spinner>();
  r.add<QuitAfter>();
  r.addCheck("sibling names", checkSiblingNames);
}

}  // namespace pl
