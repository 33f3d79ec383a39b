#pragma once
// Scripted input (the runner's --input FILE), fed through the same queue as platform events:
//   {"events": [
//     {"frame": 40, "key": "Space"},                     press: down on frame 40, up on 41
//     {"frame": 50, "key": "M", "action": "down"},       or "up": hold and release by hand
//     {"frame": 90, "mouse": "down", "x": 640, "y": 360}, "up" or "move"; x, y in pixels
//     {"frame": 120, "touch": "began", "id": 0, "x": 10, "y": 10}  "moved", "ended", "canceled"
//   ],
//   "durations": [0.0166, 0.0171, ...]}                  optional: frame 1's seconds, frame 2's, ...
// Positions are pixels from the bottom-left corner of the screen. Frames count from 1. A recorded
// run (the runner's --record) writes every event with its action and position, and the duration
// of every frame it stepped, so that a headless replay steps the same game clock.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Input.h"

namespace pl {

struct ScriptedEvent {
  std::uint64_t frame = 0;
  InputEvent event;
};

class InputScript {
 public:
  // Throws DataError naming the file, line and field.
  static InputScript load(const std::string& file);
  static InputScript parse(const std::string& text, const std::string& displayName);

  // Queues every event of this frame.
  void feed(std::uint64_t frame, Input& input) const;
  const std::vector<ScriptedEvent>& events() const { return events_; }

  // The recorded duration of a frame (counted from 1); empty past the recording or without one.
  std::optional<float> duration(std::uint64_t frame) const;
  const std::vector<float>& durations() const { return durations_; }

  // Recording: events arrive in frame order, each frame's duration once it is stepped.
  void record(std::uint64_t frame, const InputEvent& event) { events_.push_back({frame, event}); }
  void recordDuration(float seconds) { durations_.push_back(seconds); }
  // The script as text that parse() reads back to the same events and durations, bit for bit.
  std::string toJson() const;

 private:
  std::vector<ScriptedEvent> events_;  // in frame order
  std::vector<float> durations_;       // seconds of frame 1, 2, ...
};

// Frames a script names stay below this (the runner's frame limit, where JSON numbers are exact).
constexpr std::uint64_t kMaxScriptedFrame = 1ull << 53;
// A recorded frame lasts more than 0 and at most this many seconds (the runner's --dt bound).
constexpr float kMaxScriptedDuration = 10.0f;

}  // namespace pl
