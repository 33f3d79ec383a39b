#include "engine/platform/desktop/SdlWindow.h"

// Required for: the window, its GL context and the event queue.
#include <SDL.h>

#include "engine/core/AppServices.h"
#include "engine/core/Input.h"
#include "engine/render/Graphics.h"

namespace pl {
namespace {

Key keyOf(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_AC_BACK: return Key::Escape;  // the phone Back button arrives as Escape
    case SDLK_RETURN: return Key::Return;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    default: return Key::None;
  }
}

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::open(const WindowConfig& config, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("cannot start SDL video");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (config.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* w = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   config.width, config.height, flags);
  if (!w) {
    auto r = fail("cannot open a window");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return r;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(w);
  if (!ctx) {
    auto r = fail("cannot create an OpenGL 3.3 core context");
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return r;
  }
  SDL_GL_MakeCurrent(w, ctx);
  SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
  std::unique_ptr<SdlWindow> win(new SdlWindow());
  win->window_ = w;
  win->context_ = ctx;
  win->fullScreen_ = config.fullScreen;
  win->refreshSize();
  Graphics::setOffscreenScreen(false);
  Graphics::contextAttached();
  Graphics::reportFullScreen(win->fullScreen_);
  SdlWindow* self = win.get();
  Graphics::setFullScreenHandler([self](bool on) { self->setFullScreen(on); });
  win->description_ = std::string("SDL ") + SDL_GetCurrentVideoDriver() + ", " + Graphics::deviceName();
  return win;
}

SdlWindow::~SdlWindow() {
  Graphics::setFullScreenHandler(nullptr);
  Graphics::contextLost();
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlWindow::refreshSize() {
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &width_, &height_);
  Graphics::setScreenSize(width_, height_);
}

void SdlWindow::pollEvents(Input& input, AppServices& app) {
  SDL_Event e;
  // SDL measures from the top-left in window points; the host wants drawable pixels from the bottom-left.
  int winW = 1, winH = 1;
  SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &winW, &winH);
  const float sx = static_cast<float>(width_) / static_cast<float>(winW > 0 ? winW : 1);
  const float sy = static_cast<float>(height_) / static_cast<float>(winH > 0 ? winH : 1);
  auto toPixels = [&](float x, float y) { return Vec2(x * sx, static_cast<float>(height_) - y * sy); };
  while (SDL_PollEvent(&e)) {
    InputEvent ev;
    switch (e.type) {
      case SDL_QUIT: app.quit(); continue;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.repeat) continue;
        ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
        ev.key = keyOf(e.key.keysym.sym);
        if (ev.key == Key::None) continue;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Touches arrive as touches; only the primary button is a host input.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) continue;
        ev.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
        ev.position = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
        ev.type = InputEvent::Type::MouseMove;
        ev.position = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        ev.type = e.type == SDL_FINGERDOWN ? InputEvent::Type::TouchBegan
                  : e.type == SDL_FINGERUP ? InputEvent::Type::TouchEnded
                                           : InputEvent::Type::TouchMoved;
        ev.touchId = static_cast<int>(e.tfinger.fingerId);
        // Finger positions are normalised to the window.
        ev.position = Vec2(e.tfinger.x * static_cast<float>(width_), (1.0f - e.tfinger.y) * static_cast<float>(height_));
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) refreshSize();
        continue;
      default: continue;
    }
    input.queue(ev);
  }
  app.screenWidth = width_;
  app.screenHeight = height_;
  app.fullScreen = fullScreen_;
  app.isMobile = false;
}

void SdlWindow::present() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

void SdlWindow::setFullScreen(bool on) {
  if (SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    fullScreen_ = on;
  refreshSize();
  Graphics::reportFullScreen(fullScreen_);
}

}  // namespace pl
