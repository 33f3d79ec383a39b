/*
 * Holds the play state of a level's music and renders it on demand through a MusicSynth. The synth
 * is created by the first render() that has something to play, and rebuilt when tempo, pattern or
 * sample rate no longer match it. Play() and Stop() rewind an existing synth, while render() moves
 * both the synth and musicTime on.
 */
#include "engine/audio/MusicPlayer.h"

#include <algorithm>
#include <cmath>

namespace pl {

void MusicPlayer::describe(Describe<MusicPlayer>& d) {
  d.doc("A level's music, synthesised from its tempo and pattern; the first playing one is heard");
  d.field("bpm", &MusicPlayer::bpm).doc("Tempo (clamped to 1 to 1000)").unit("beats/min");
  d.field("pattern", &MusicPlayer::pattern).doc("Kick, hat and bass steps the music is made of");
  d.field("volume", &MusicPlayer::volume).doc("The music's own gain under the global volume").unit("0-1");
  d.field("playOnAwake", &MusicPlayer::playOnAwake).doc("Starts at creation");
  d.field("isPlaying", &MusicPlayer::isPlaying).internal().doc("The music is playing");
  d.field("musicTime", &MusicPlayer::musicTime)
      .internal()
      .doc("Music rendered since the last start (stays 0 without a sound device)")
      .unit("s");
  d.op("Play", &MusicPlayer::Play).doc("Starts the music from the top of the pattern");
  d.op("Stop", &MusicPlayer::Stop).doc("Silences the music");
}

void MusicPlayer::create() {
  // Music that is already playing is left alone, since Play() would rewind it.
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
  // A pattern that fails its check gives silence with isPlaying left on; musicTime stands still,
  // and sound returns once the pattern is valid.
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
    // Steps, not frames, are carried over. At 44100 Hz and 4 steps a beat, 140 bpm has 4725 frames
    // a step and 70 bpm has 9450, so position 47250 (step 10) becomes 94500.
    synth_->seek(static_cast<std::uint64_t>(std::llround(steps * synth_->framesPerStep())));
  }
  synth_->render(out, frames);
  musicTime += static_cast<float>(static_cast<double>(frames) / sampleRate);
}

}  // namespace pl
