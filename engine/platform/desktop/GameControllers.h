#pragma once
// Game controllers through SDL's game-controller interface, turned into the keys the game and the
// terrain flight already read, so a controller works wherever the keyboard does:
//   A, B, X, Y                  Space       start a run, turn, continue
//   Start                       Escape      quits where Escape quits (and fails an auto-pilot run)
//   Back                        P           the terrain flight's automatic path again
//   D-pad, left stick           Up, Down, Left, Right   fly forward, back, turn
//   right stick up / down       E / Q       rise / sink
//   shoulders, triggers         LeftShift   fly four times as fast
// A key that two controls hold (the D-pad and the stick, two controllers) goes up only when the
// last of them lets go. Included only by the desktop backend's sources (it names SDL's types).
#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "engine/platform/PlatformEvents.h"

namespace pl {

class GameControllers {
 public:
  // Starts SDL's game-controller subsystem; a failure leaves the keyboard and mouse working.
  GameControllers();
  ~GameControllers();
  GameControllers(const GameControllers&) = delete;
  GameControllers& operator=(const GameControllers&) = delete;

  bool started() const { return started_; }
  // Takes a controller event (a controller attached or removed, a button, an axis), appending
  // the key events it makes. False for every other event.
  bool handle(const SDL_Event& e, std::vector<PlatformEvent>& out);

 private:
  // A control is a button (0 .. SDL_CONTROLLER_BUTTON_MAX - 1) or one direction of an axis.
  struct Pad {
    SDL_GameController* handle = nullptr;
    std::vector<bool> pressed;  // by control
  };
  void set(Pad& pad, int control, bool down, std::vector<PlatformEvent>& out);

  bool started_ = false;
  std::map<SDL_JoystickID, Pad> pads_;
  std::map<std::string, int> holds_;  // by key name: how many controls hold it down
};

}  // namespace pl
