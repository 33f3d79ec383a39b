/*
 * Pulls music from one MusicPlayer at a time and sends it either to an OpenAL source or into a
 * sample vector. Each update() sets the gain, picks the player, drops queued sound when the player
 * or its start count changed, then calls feed() or capture(). Both render through scratch_, and a
 * player's music moves on only as far as they ask for samples. With a device, a buffer is either
 * on the source's queue or in the free list, and flush() returns them all to the list.
 */
#include "engine/audio/AudioSystem.h"

#include <AL/al.h>   // Required for: sources, buffers, listener gain
#include <AL/alc.h>  // Required for: opening the device and its context

#include <algorithm>
#include <cmath>

#include "engine/audio/MusicPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace pl {

struct AudioSystem::Device {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  ALuint source = 0;
  std::vector<ALuint> buffers;
  std::vector<ALuint> free;  // buffers not in the queue

  // The order matters: OpenAL refuses to delete a buffer still attached to a source, so the source
  // is stopped, emptied and deleted first. The context is released before it is destroyed, and the
  // device closes last. A Device that never got a context skips straight to closing.
  ~Device() {
    if (context) {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
      alDeleteSources(1, &source);
      if (!buffers.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers.size()), buffers.data());
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
    }
    if (device) alcCloseDevice(device);
  }
};

AudioSystem::AudioSystem(AudioConfig config) : config_(config) {
  config_.sampleRate = std::clamp(config_.sampleRate, 8000, 192000);
  config_.bufferFrames = std::clamp(config_.bufferFrames, 256, 65536);
  // At least two buffers, so that one can play while another is refilled.
  config_.bufferCount = std::clamp(config_.bufferCount, 2, 16);
  if (!config_.openDevice) return;
  // Stays local until every step has succeeded: an early return destroys it and closes what was
  // opened, and a non-null device_ means source and buffers exist.
  auto d = std::make_unique<Device>();
  d->device = alcOpenDevice(nullptr);
  if (!d->device) {
    deviceProblem_ = "no audio output device";
    return;
  }
  d->context = alcCreateContext(d->device, nullptr);
  if (!d->context || !alcMakeContextCurrent(d->context)) {
    deviceProblem_ = "cannot create an audio context";
    return;
  }
  // Reading the error also resets it, so the check below reports only on the two generate calls.
  alGetError();
  alGenSources(1, &d->source);
  d->buffers.resize(static_cast<std::size_t>(config_.bufferCount));
  alGenBuffers(static_cast<ALsizei>(d->buffers.size()), d->buffers.data());
  if (alGetError() != AL_NO_ERROR) {
    deviceProblem_ = "cannot create audio buffers";
    d->buffers.clear();
    return;
  }
  alSourcei(d->source, AL_SOURCE_RELATIVE, AL_TRUE);  // music sits on the listener
  d->free = d->buffers;
  device_ = std::move(d);
}

AudioSystem::~AudioSystem() = default;

bool AudioSystem::hasDevice() const { return device_ != nullptr; }

int AudioSystem::queuedBuffers() const {
  if (!device_) return 0;
  ALint queued = 0;
  alGetSourcei(device_->source, AL_BUFFERS_QUEUED, &queued);
  return queued;
}

bool AudioSystem::sourcePlaying() const {
  if (!device_) return false;
  ALint state = 0;
  alGetSourcei(device_->source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void AudioSystem::update(Engine& engine) {
  const float v = engine.app().audioVolume;
  // A NaN or infinite volume becomes silence; std::clamp would let NaN through.
  gain_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
  if (device_) alListenerf(AL_GAIN, gain_);

  MusicPlayer* music = nullptr;
  for (MusicPlayer* m : engine.scene().findAll<MusicPlayer>())
    if (m->enabled() && m->isPlaying) {
      music = m;
      break;
    }
  // The pointer alone misses a restart: when Play() is called again on the current player, only
  // its count differs, say 2 against a stored 1, and the old sound must still be dropped.
  if (music != current_.get() || (music && music->startCount() != currentStart_)) {
    flush();
    current_ = music;
    currentStart_ = music ? music->startCount() : 0;
  }
  if (music && device_) feed(*music);
  else if (config_.capture && !device_) capture(engine.time().dt, music);
}

void AudioSystem::capture(float dt, MusicPlayer* music) {
  // Written as a negation so that a NaN dt is turned away along with zero and negative ones.
  if (captureOverflowed_ || !(dt > 0.0f)) return;
  capturedSeconds_ += dt;
  // Counted from the summed durations, so that rounding never drifts the length of the run.
  const double due = std::round(capturedSeconds_ * config_.sampleRate);
  const double limit = std::floor(config_.captureSeconds * config_.sampleRate);
  // The frame that would pass the limit is dropped whole, not cut, and the flag ends capturing for
  // good.
  if (due > limit) {
    captureOverflowed_ = true;
    return;
  }
  // The total due minus what is already kept. At 48000 Hz and 144 frames a second the totals run
  // 333, 667, 1000, so the updates render 333, 334 and 333 samples.
  const auto frames = static_cast<std::size_t>(due) - captured_.size();
  // Without a player the zeros are still stored, so silent stretches keep their length in the
  // capture.
  scratch_.assign(frames, 0.0f);
  float gain = 0.0f;
  if (music) {
    music->render(scratch_.data(), frames, config_.sampleRate);
    // Both gains are multiplied in here; on the device path OpenAL applies the listener and source
    // gains itself.
    gain = gain_ * (std::isfinite(music->volume) ? std::clamp(music->volume, 0.0f, 1.0f) : 0.0f);
  }
  for (std::size_t i = 0; i < frames; ++i)
    captured_.push_back(static_cast<std::int16_t>(std::lround(std::clamp(scratch_[i] * gain, -1.0f, 1.0f) * 32767.0f)));
}

void AudioSystem::flush() {
  if (!device_) return;
  alSourceStop(device_->source);
  alSourcei(device_->source, AL_BUFFER, 0);  // unqueues every buffer of a stopped source
  // The whole list is replaced, which also takes back played buffers that feed() had not yet
  // unqueued.
  device_->free = device_->buffers;
}

void AudioSystem::feed(MusicPlayer& music) {
  Device& d = *device_;
  alSourcef(d.source, AL_GAIN, std::isfinite(music.volume) ? std::clamp(music.volume, 0.0f, 1.0f) : 0.0f);
  ALint processed = 0;
  alGetSourcei(d.source, AL_BUFFERS_PROCESSED, &processed);
  // Only buffers that have finished playing may be unqueued; they become free for refilling below.
  while (processed-- > 0) {
    ALuint b = 0;
    alSourceUnqueueBuffers(d.source, 1, &b);
    d.free.push_back(b);
  }
  const auto frames = static_cast<std::size_t>(config_.bufferFrames);
  scratch_.resize(frames);
  pcm_.resize(frames);
  // Fills all free buffers at once. After a flush with the default config that is 4 x 2048 = 8192
  // frames, about 186 ms, so the player's musicTime runs ahead of what is heard.
  while (!d.free.empty()) {
    music.render(scratch_.data(), frames, config_.sampleRate);
    for (std::size_t i = 0; i < frames; ++i)
      pcm_[i] = static_cast<short>(std::lround(std::clamp(scratch_[i], -1.0f, 1.0f) * 32767.0f));
    const ALuint b = d.free.back();
    d.free.pop_back();
    alBufferData(b, AL_FORMAT_MONO16, pcm_.data(), static_cast<ALsizei>(frames * sizeof(short)), config_.sampleRate);
    alSourceQueueBuffers(d.source, 1, &b);
  }
  // Starts the stream, and restarts it after an underrun (a frame longer than the queue).
  ALint state = 0;
  alGetSourcei(d.source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) alSourcePlay(d.source);
}

}  // namespace pl
