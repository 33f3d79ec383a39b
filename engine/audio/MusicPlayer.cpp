#include "engine/audio/MusicPlayer.h"

#include <algorithm>
#include <cmath>

namespace pl {

void MusicPlayer::describe(Describe<MusicPlayer>& d) {
  d.field("bpm", &MusicPlayer::bpm);
  d.field("pattern", &MusicPlayer::pattern);
  d.field("volume", &MusicPlayer::volume);
  d.field("playOnAwake", &MusicPlayer::playOnAwake);
  d.field("isPlaying", &MusicPlayer::isPlaying).internal();
  d.field("musicTime", &MusicPlayer::musicTime).internal();
  d.op("Play", &MusicPlayer::Play);
  d.op("Stop", &MusicPlayer::Stop);
}

void MusicPlayer::create() {
  if (playOnAwake && !isPlaying) Play();
}

void MusicPlayer::Play() {
  isPlaying = true;
  musicTime = 0;
  ++startCount_;
  if (synth_) synth_->seek(0);
}

void MusicPlayer::Stop() {
  isPlaying = false;
  musicTime = 0;
  if (synth_) synth_->seek(0);
}

static bool samePattern(const MusicPattern& a, const MusicPattern& b) {
  return a.stepsPerBeat == b.stepsPerBeat && a.kick == b.kick && a.hat == b.hat && a.bass == b.bass && a.root == b.root;
}

void MusicPlayer::render(float* out, std::size_t frames, int sampleRate) {
  if (!isPlaying || !pattern.problem().empty()) {
    std::fill(out, out + frames, 0.0f);
    return;
  }
  if (!synth_ || synth_->bpm() != bpm || synth_->sampleRate() != sampleRate || !samePattern(builtPattern_, pattern)) {
    // Carry on from the same step (beat position) under the new tempo or pattern.
    double steps = 0;
    if (synth_) steps = static_cast<double>(synth_->position()) / synth_->framesPerStep();
    synth_ = std::make_unique<MusicSynth>(bpm, pattern, sampleRate);
    builtPattern_ = pattern;
    synth_->seek(static_cast<std::uint64_t>(std::llround(steps * synth_->framesPerStep())));
  }
  synth_->render(out, frames);
  musicTime += static_cast<float>(static_cast<double>(frames) / sampleRate);
}

}  // namespace pl
