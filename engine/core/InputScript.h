#pragma once
// Scripted input (the runner's --input FILE), fed through the same queue as platform events:
//   {"events": [
//     {"frame": 40, "key": "Space"},                     press: down on frame 40, up on 41
//     {"frame": 50, "key": "M", "action": "down"},       or "up": hold and release by hand
//     {"frame": 90, "mouse": "down", "x": 640, "y": 360}, "up" or "move"; x, y in pixels
//     {"frame": 120, "touch": "began", "id": 0, "x": 10, "y": 10}  "moved", "ended", "canceled"
//   ]}
// Positions are pixels from the bottom-left corner of the screen. Frames count from 1.
#include <cstdint>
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

 private:
  std::vector<ScriptedEvent> events_;  // in frame order
};

}  // namespace pl
