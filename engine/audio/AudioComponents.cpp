/*
 * Puts MusicPlayer into the component registry while a Module object labelled engine/audio is
 * alive.
 */
#include "engine/audio/AudioComponents.h"

#include "engine/audio/MusicPlayer.h"
#include "engine/core/ComponentRegistry.h"

namespace pl {

void registerAudioComponents() {
  auto& r = ComponentRegistry::instance();
  const ComponentRegistry::Module module(r, "engine/audio");
  r.add<MusicPlayer>();
}

}  // namespace pl
