#pragma once
// [SECTION] The audio layer
// One AudioSystem per program, updated once per frame after the engine's step:
//   1. the listener gain becomes AppServices::audioVolume (clamped to 0..1), every frame;
//   2. the first MusicPlayer that plays on an active object is streamed into the device's
//      buffers (another one taking over, or a restart, drops what was queued).
// The device is OpenAL's default output. It is opened only when the config asks for it (the
// desktop runner does; --headless, tests and tools never do); when there is none, or it cannot be
// opened, everything above still runs and nothing is heard: the volume is kept (the state dump
// reports it from AppServices) and no error is raised.
// With capture (and no device) the music is rendered as the frames go instead, one frame's
// duration of samples per update, at the gains a listener would hear, and kept as 16-bit samples
// (`--audio-out`): up to captureSeconds of them, after which captureOverflowed() says so.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace pl {

class Engine;
class MusicPlayer;

struct AudioConfig {
  bool openDevice = false;  // false: never touch the sound hardware
  int sampleRate = 44100;
  int bufferFrames = 2048;  // per streamed buffer (46 ms at 44.1 kHz)
  int bufferCount = 4;      // queued at once: covers frames up to ~180 ms long
  bool capture = false;     // keep the samples, without a device (see above)
  double captureSeconds = 600;
};

class AudioSystem {
 public:
  explicit AudioSystem(AudioConfig config = {});
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  void update(Engine& engine);

  bool hasDevice() const;
  // Why there is no device ("" when there is one, or none was asked for).
  const std::string& deviceProblem() const { return deviceProblem_; }
  float listenerGain() const { return gain_; }
  MusicPlayer* currentMusic() const { return current_.get(); }
  // Buffers waiting in the device's queue (0 without a device).
  int queuedBuffers() const;
  bool sourcePlaying() const;
  const AudioConfig& config() const { return config_; }
  // The captured music, one sample per frame at config().sampleRate.
  const std::vector<std::int16_t>& captured() const { return captured_; }
  bool captureOverflowed() const { return captureOverflowed_; }

 private:
  struct Device;
  void feed(MusicPlayer& music);
  void flush();
  void capture(float dt, MusicPlayer* music);

  AudioConfig config_;
  std::unique_ptr<Device> device_;
  std::string deviceProblem_;
  float gain_ = 1.0f;
  Ref<MusicPlayer> current_;
  std::uint64_t currentStart_ = 0;
  std::vector<float> scratch_;
  std::vector<short> pcm_;
  std::vector<std::int16_t> captured_;
  double capturedSeconds_ = 0;  // the durations of the frames captured, summed
  bool captureOverflowed_ = false;
};

}  // namespace pl
