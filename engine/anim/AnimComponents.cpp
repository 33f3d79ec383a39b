/*
 * Registers the two components that play timelines, with the module label set up before the types
 * are added.
 */
#include "engine/anim/AnimComponents.h"

#include "engine/anim/Animator.h"
#include "engine/anim/TimelinePlayer.h"
#include "engine/core/ComponentRegistry.h"

namespace pl {

void registerAnimComponents() {
  auto& r = ComponentRegistry::instance();
  const ComponentRegistry::Module module(r, "engine/anim");
  r.add<TimelinePlayer>();
  r.add<Animator>();
}

}  // namespace pl
