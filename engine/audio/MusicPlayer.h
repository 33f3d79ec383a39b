#pragma once
// [SECTION] Music player
// A level's music: tempo and pattern are scene data. The player only holds the state; the audio
// system (AudioSystem.h) pulls samples from the first playing MusicPlayer on an active object and
// streams them to the device. Without a device nothing is rendered and the music stays at 0.
#include <cstdint>
#include <memory>

#include "engine/audio/MusicSynth.h"
#include "engine/core/Component.h"

namespace pl {

class MusicPlayer : public Component {
  PL_COMPONENT(MusicPlayer)

 public:
  static void describe(Describe<MusicPlayer>& d);

  float bpm = 140;
  MusicPattern pattern;
  float volume = 0.8f;      // the music's own gain, 0 to 1, under the global volume
  bool playOnAwake = true;  // starts at creation
  bool isPlaying = false;
  float musicTime = 0;  // seconds of music rendered since the last start

  // From the top of the pattern.
  void Play();
  void Stop();

  // The next `frames` mono samples at `sampleRate`. A change of tempo or pattern carries on from
  // the same beat. Silence while stopped.
  void render(float* out, std::size_t frames, int sampleRate);
  // Bumped by every Play(): the audio system drops samples it queued before.
  std::uint64_t startCount() const { return startCount_; }

 protected:
  void create() override;

 private:
  std::unique_ptr<MusicSynth> synth_;
  MusicPattern builtPattern_;
  std::uint64_t startCount_ = 0;
};

}  // namespace pl
