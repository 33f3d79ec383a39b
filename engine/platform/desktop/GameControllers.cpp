#include "engine/platform/desktop/GameControllers.h"

namespace pl {
namespace {

constexpr int kButtons = SDL_CONTROLLER_BUTTON_MAX;
constexpr int kControls = kButtons + 2 * SDL_CONTROLLER_AXIS_MAX;
// A stick counts as pushed past half way and as let go below a quarter: the gap keeps a stick
// resting near the threshold from chattering.
constexpr int kPushed = 16384;
constexpr int kReleased = 8192;

int axisControl(int axis, bool positive) { return kButtons + 2 * axis + (positive ? 1 : 0); }

const char* buttonKey(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_X:
    case SDL_CONTROLLER_BUTTON_Y: return "space";
    case SDL_CONTROLLER_BUTTON_START: return "escape";
    case SDL_CONTROLLER_BUTTON_BACK: return "p";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "up";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "down";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "left";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "right";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "leftshift";
    default: return "";
  }
}

// Stick y grows downwards.
const char* axisKey(int axis, bool positive) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return positive ? "right" : "left";
    case SDL_CONTROLLER_AXIS_LEFTY: return positive ? "down" : "up";
    case SDL_CONTROLLER_AXIS_RIGHTY: return positive ? "q" : "e";
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return positive ? "leftshift" : "";
    default: return "";
  }
}

const char* controlKey(int control) {
  if (control < kButtons) return buttonKey(control);
  const int a = control - kButtons;
  return axisKey(a / 2, a % 2 == 1);
}

}  // namespace

GameControllers::GameControllers() {
  // Attached controllers arrive as SDL_CONTROLLERDEVICEADDED events once the subsystem starts.
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

GameControllers::~GameControllers() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.handle);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GameControllers::set(Pad& pad, int control, bool down, std::vector<PlatformEvent>& out) {
  if (control < 0 || control >= kControls || pad.pressed[static_cast<std::size_t>(control)] == down) return;
  pad.pressed[static_cast<std::size_t>(control)] = down;
  const std::string key = controlKey(control);
  if (key.empty()) return;
  int& holds = holds_[key];
  holds += down ? 1 : -1;
  if (holds != (down ? 1 : 0)) return;  // another control already holds it, or still does
  PlatformEvent ev;
  ev.kind = down ? PlatformEvent::Kind::KeyDown : PlatformEvent::Kind::KeyUp;
  ev.key = key;
  out.push_back(std::move(ev));
}

bool GameControllers::handle(const SDL_Event& e, std::vector<PlatformEvent>& out) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
      SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);  // a device index here
      if (!gc) return true;
      const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
      if (pads_.count(id)) {
        SDL_GameControllerClose(gc);  // already open: SDL reports it once more
        return true;
      }
      pads_[id] = Pad{gc, std::vector<bool>(kControls, false)};
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      const auto it = pads_.find(e.cdevice.which);  // an instance id here
      if (it == pads_.end()) return true;
      // What it held goes up, so no key stays down for a controller that is gone.
      for (int c = 0; c < kControls; ++c) set(it->second, c, false, out);
      SDL_GameControllerClose(it->second.handle);
      pads_.erase(it);
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const auto it = pads_.find(e.cbutton.which);
      if (it != pads_.end()) set(it->second, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, out);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const auto it = pads_.find(e.caxis.which);
      if (it == pads_.end()) return true;
      const int v = e.caxis.value;
      for (const bool positive : {false, true}) {
        const int c = axisControl(e.caxis.axis, positive);
        const int along = positive ? v : -v;
        const bool wasDown = c < kControls && it->second.pressed[static_cast<std::size_t>(c)];
        set(it->second, c, wasDown ? along >= kReleased : along > kPushed, out);
      }
      return true;
    }
    default: return false;
  }
}

}  // namespace pl
