#pragma once
#include <cstdint>

namespace pl {

// The game clock: seconds since start, advanced by each frame's duration at the frame's start.
struct Time {
  double clock = 0.0;       // game time of the current frame, in seconds
  float dt = 0.0f;          // duration of the current frame, in seconds
  std::uint64_t frame = 0;  // frames begun so far; the first frame is 1

  float now() const { return static_cast<float>(clock); }
  void advance(float frameDuration) {
    dt = frameDuration;
    clock += frameDuration;
    ++frame;
  }
};

}  // namespace pl
