#pragma once
// The desktop backend's window: SDL2 with an OpenGL 3.3 core context, vsync, resizing and full
// screen, and game controllers (GameControllers.h: their buttons and sticks arrive as keys). Its
// drawable pixel size is the renderer's screen size; the mobile flag is always off here. A window
// belongs to the engine current when it opens (that engine's renderer draws into it) and closes
// before that engine goes.
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/PlatformEvents.h"

namespace pl {

class Engine;
class GameControllers;

struct WindowConfig {
  std::string title = "Polyloop";
  int width = 1280, height = 720;  // window points (pixels unless the display scales)
  bool fullScreen = false;
  bool vsync = true;
  bool resizable = true;
};

class SdlWindow {
 public:
  static std::unique_ptr<SdlWindow> open(const WindowConfig& config, std::string* error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Appends this frame's events (applyPlatformEvents turns them into host input); a resize also
  // updates the renderer's screen size.
  void pollEvents(std::vector<PlatformEvent>& out);
  void present();
  void setFullScreen(bool on);
  bool fullScreen() const { return fullScreen_; }
  int drawableWidth() const { return width_; }
  int drawableHeight() const { return height_; }
  // The window's size in points, as WindowConfig gives it.
  void windowSize(int& width, int& height) const;
  const std::string& description() const { return description_; }

 private:
  SdlWindow() = default;
  void refreshSize();
  void* window_ = nullptr;
  void* context_ = nullptr;
  Engine* engine_ = nullptr;
  std::unique_ptr<GameControllers> controllers_;
  bool fullScreen_ = false;
  int windowedWidth_ = 0, windowedHeight_ = 0;  // points: the size to come back to from full screen
  int width_ = 0, height_ = 0;
  std::string description_;
};

}  // namespace pl
