#pragma once

namespace pl {

// Adds MusicPlayer to the component registry (scene data names it).
void registerAudioComponents();

}  // namespace pl
