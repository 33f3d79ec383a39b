/*
 * Owns an SDL window with its OpenGL context and connects both to the engine that was current when
 * it opened. Polling drains SDL's event queue into PlatformEvents, with controller events
 * delegated to GameControllers, which appends key events to the same list. The drawable size
 * cached by refreshSize is shared by the coordinate conversion, the resize events and Graphics, so
 * it is read again after each size or full-screen change. Calls into Graphics after opening bind
 * the stored engine first, which must therefore outlive the window.
 */
#include "engine/platform/desktop/SdlWindow.h"

// Required for: the window, its GL context and the event queue.
#include <SDL.h>

#include <cstdio>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/platform/desktop/GameControllers.h"
#include "engine/render/Graphics.h"

namespace pl {
namespace {

std::string keyName(SDL_Keycode k) {
  // Letters, digits and F1 to F12 are consecutive keycodes, so the offset from the first gives the
  // name: SDLK_c is 2 past SDLK_a and becomes "c". Other keys without a case below give "", which
  // pollEvents skips.
  if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>('a' + (k - SDLK_a)));
  if (k >= SDLK_0 && k <= SDLK_9) return std::string(1, static_cast<char>('0' + (k - SDLK_0)));
  if (k >= SDLK_F1 && k <= SDLK_F12) {
    // Four bytes hold the longest name, "f12", and its terminator.
    char name[4];
    std::snprintf(name, sizeof name, "f%d", static_cast<int>(k - SDLK_F1 + 1));
    return name;
  }
  switch (k) {
    case SDLK_SPACE: return "space";
    case SDLK_ESCAPE: return "escape";
    case SDLK_AC_BACK: return "escape";  // the phone Back button arrives as Escape
    case SDLK_RETURN: return "return";
    case SDLK_LEFT: return "left";
    case SDLK_RIGHT: return "right";
    case SDLK_UP: return "up";
    case SDLK_DOWN: return "down";
    case SDLK_BACKSPACE: return "backspace";
    case SDLK_TAB: return "tab";
    case SDLK_LSHIFT: return "leftshift";
    case SDLK_RSHIFT: return "rightshift";
    case SDLK_LCTRL: return "leftcontrol";
    case SDLK_RCTRL: return "rightcontrol";
    default: return "";
  }
}

// SDL numbers left, middle and right 1, 2 and 3, while the host wants 0 for primary, 1 for
// secondary and 2 for middle, so the last two swap order.
int buttonIndex(Uint8 b) { return b == SDL_BUTTON_LEFT ? 0 : (b == SDL_BUTTON_RIGHT ? 1 : 2); }

}  // namespace

// Returns null with the reason in error when SDL fails, but throws when no engine is current,
// since that is a caller's mistake. Each failure after SDL has started releases what was acquired
// up to that point.
std::unique_ptr<SdlWindow> SdlWindow::open(const WindowConfig& config, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  Engine* engine = Engine::current();
  if (!engine) throw std::logic_error("SdlWindow::open: no current engine to draw into the window");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("cannot start SDL video");
  // Context attributes must be set before the window is created, because SDL picks the window's
  // pixel format from them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (config.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* w = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                                   config.height, flags);
  if (!w) {
    // The message is built before the cleanup, as further SDL calls may replace the text
    // SDL_GetError returns.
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
  // The swap interval applies to the current context, so the context is made current first.
  SDL_GL_MakeCurrent(w, ctx);
  SDL_GL_SetSwapInterval(config.vsync ? 1 : 0);
  std::unique_ptr<SdlWindow> win(new SdlWindow());
  win->window_ = w;
  win->context_ = ctx;
  win->engine_ = engine;
  win->fullScreen_ = config.fullScreen;
  // Gives a window that opens in full screen a size to return to when it first leaves it.
  win->windowedWidth_ = config.width;
  win->windowedHeight_ = config.height;
  win->controllers_ = std::make_unique<GameControllers>();
  // Needs window_ and engine_ already set: it queries the one and binds the other.
  win->refreshSize();
  Graphics::setOffscreenScreen(false);
  Graphics::contextAttached();
  Graphics::reportFullScreen(win->fullScreen_);
  // The handler keeps a raw pointer. It stays valid when the unique_ptr is moved, and the
  // destructor removes the handler before the object goes.
  SdlWindow* self = win.get();
  Graphics::setFullScreenHandler([self](bool on) { self->setFullScreen(on); });
  win->description_ = std::string("SDL ") + SDL_GetCurrentVideoDriver() + ", " + Graphics::deviceName();
  return win;
}

SdlWindow::~SdlWindow() {
  // Controllers are closed first, while SDL is still running.
  controllers_.reset();
  {
    // Another engine may be current by now, so the window's own is bound. Graphics hears of the
    // loss while the context still exists, before it is deleted below.
    Engine::Scope bound(*engine_);
    Graphics::setFullScreenHandler(nullptr);
    Graphics::contextLost();
  }
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlWindow::refreshSize() {
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &width_, &height_);
  Engine::Scope bound(*engine_);
  Graphics::setScreenSize(width_, height_);
}

void SdlWindow::pollEvents(std::vector<PlatformEvent>& out) {
  SDL_Event e;
  // SDL measures from the top-left in window points; the host wants drawable pixels from the bottom-left.
  int winW = 1, winH = 1;
  SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &winW, &winH);
  // With an 800x600 point window on a 1600x1200 drawable both factors are 2, so a click at (100,
  // 50) becomes (200, 1100). A zero window size divides by 1 instead.
  const float sx = static_cast<float>(width_) / static_cast<float>(winW > 0 ? winW : 1);
  const float sy = static_cast<float>(height_) / static_cast<float>(winH > 0 ? winH : 1);
  auto toPixels = [&](float x, float y) { return Vec2(x * sx, static_cast<float>(height_) - y * sy); };
  while (SDL_PollEvent(&e)) {
    PlatformEvent ev;
    switch (e.type) {
      case SDL_QUIT: ev.kind = PlatformEvent::Kind::Quit; break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Auto-repeat is dropped, so a held key gives one KeyDown until its release.
        if (e.key.repeat) continue;
        ev.kind = e.type == SDL_KEYDOWN ? PlatformEvent::Kind::KeyDown : PlatformEvent::Kind::KeyUp;
        ev.key = keyName(e.key.keysym.sym);
        if (ev.key.empty()) continue;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID) continue;  // touches arrive as touches
        ev.kind = e.type == SDL_MOUSEBUTTONDOWN ? PlatformEvent::Kind::MouseDown : PlatformEvent::Kind::MouseUp;
        ev.button = buttonIndex(e.button.button);
        ev.position = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
        ev.kind = PlatformEvent::Kind::MouseMove;
        ev.position = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP:
        ev.kind = e.type == SDL_FINGERDOWN ? PlatformEvent::Kind::TouchDown
                  : e.type == SDL_FINGERUP ? PlatformEvent::Kind::TouchUp
                                           : PlatformEvent::Kind::TouchMove;
        ev.touchId = static_cast<long long>(e.tfinger.fingerId);
        // Finger positions are normalised to the window.
        ev.position =
            Vec2(e.tfinger.x * static_cast<float>(width_), (1.0f - e.tfinger.y) * static_cast<float>(height_));
        break;
      case SDL_WINDOWEVENT:
        // SDL sends this event for size changes made by the program as well as by the user, so one
        // case covers both.
        if (e.window.event != SDL_WINDOWEVENT_SIZE_CHANGED) continue;
        refreshSize();
        ev.kind = PlatformEvent::Kind::Resized;
        ev.width = width_;
        ev.height = height_;
        break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
      case SDL_CONTROLLERAXISMOTION:
        // The handler appends to out itself, possibly nothing or several keys, so ev is not
        // pushed.
        if (controllers_) controllers_->handle(e, out);
        continue;
      default: continue;
    }
    out.push_back(std::move(ev));
  }
}

// Measures in window points, the unit WindowConfig is opened with, not in the drawable pixels that
// width_ and height_ hold.
void SdlWindow::windowSize(int& width, int& height) const {
  SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &width, &height);
}

void SdlWindow::present() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_)); }

void SdlWindow::setFullScreen(bool on) {
  SDL_Window* w = static_cast<SDL_Window*>(window_);
  // Saved only on the way from windowed to full screen; a repeated request would otherwise
  // overwrite the windowed size with the full-screen one.
  if (on && !fullScreen_) SDL_GetWindowSize(w, &windowedWidth_, &windowedHeight_);
  if (SDL_SetWindowFullscreen(w, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
    // Not every video driver puts the window back at its old size by itself.
    if (fullScreen_ && !on) SDL_SetWindowSize(w, windowedWidth_, windowedHeight_);
    // Changes only when SDL accepted the switch, so after a failure the report below still gives
    // the real state.
    fullScreen_ = on;
  }
  // Reads the new drawable size at once instead of waiting for the size event to be polled.
  refreshSize();
  Engine::Scope bound(*engine_);
  Graphics::reportFullScreen(fullScreen_);
}

}  // namespace pl
