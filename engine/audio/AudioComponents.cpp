#include "engine/audio/AudioComponents.h"

#include "engine/audio/MusicPlayer.h"
#include "engine/core/ComponentRegistry.h"

namespace pl {

void registerAudioComponents() { ComponentRegistry::instance().add<MusicPlayer>(); }

}  // namespace pl
