#include "engine/platform/web/WebRun.h"

// Required for: the canvas, WebGL2 context, input callbacks, full screen and the main loop.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PlatformInput.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"

// The formatter leaves the JavaScript alone (it would split its === operators).
// clang-format off
EM_JS(int, polyloop_js_is_mobile, (), {
  var ua = (globalThis.navigator && navigator.userAgent) || "";
  if (/Android|iPhone|iPad|iPod|Mobile|Silk|Kindle|BlackBerry|Opera Mini|IEMobile/i.test(ua)) return 1;
  // iPadOS reports a desktop user agent; a touch screen without a fine pointer gives it away.
  var coarse = globalThis.matchMedia && matchMedia('(pointer: coarse)').matches &&
               !matchMedia('(any-pointer: fine)').matches;
  return (navigator.maxTouchPoints > 0 && coarse) ? 1 : 0;
});
// clang-format on

// The formatter leaves the JavaScript alone (it would split its === operators).
// clang-format off
EM_JS(char*, polyloop_js_page_url, (), {
  var text = String(globalThis.location ? location.href : "");
  var size = lengthBytesUTF8(text) + 1;
  var p = _malloc(size);
  stringToUTF8(text, p, size);
  return p;
});
// clang-format on

// Browsers keep audio suspended until the user interacts with the page: resume OpenAL's audio
// contexts on every gesture until they run.
// The formatter leaves the JavaScript alone (it would split its === operators).
// clang-format off
EM_JS(void, polyloop_js_unlock_audio, (), {
  var resume = function() {
    if (typeof AL === 'undefined' || !AL.contexts) return;
    for (var id in AL.contexts) {
      var c = AL.contexts[id];
      if (c && c.audioCtx && c.audioCtx.state !== 'running') c.audioCtx.resume();
    }
  };
  ['pointerdown', 'touchend', 'keydown', 'mousedown'].forEach(function(type) {
    globalThis.addEventListener(type, resume, true);
  });
});
// clang-format on

// Straight to the browser: emscripten's own request insists on running inside an input handler,
// while browsers also grant full screen for a moment after one. A refusal only warns here; the
// backend then asks again at the next input event.
// The formatter leaves the JavaScript alone (it would split its === operators).
// clang-format off
EM_JS(int, polyloop_js_request_fullscreen, (const char* selector), {
  var el = document.querySelector(UTF8ToString(selector));
  if (!el || !el.requestFullscreen) return 0;
  var p = el.requestFullscreen();
  if (p && p.catch) p.catch(function(e) { console.warn("polyloop: full screen waits for the next input (" + e.message + ")"); });
  return 1;
});
// clang-format on

// The page shell shows progress until the first frame and counts frames for tests and tools.
// The formatter leaves the JavaScript alone (it would split its === operators).
// clang-format off
EM_JS(void, polyloop_js_frame, (double frame, double dt), {
  var p = globalThis.polyloop;
  if (p && p.onFrame) p.onFrame(frame, dt);
});
// clang-format on

// The formatter leaves the JavaScript alone (it would split its === operators).
// clang-format off
EM_JS(void, polyloop_js_fail, (const char* why), {
  var p = globalThis.polyloop;
  var text = UTF8ToString(why);
  console.error(text);
  if (p && p.onFailure) p.onFailure(text);
});
// clang-format on

namespace pl {
namespace {

struct WebLoop {
  Engine* engine = nullptr;
  std::string canvas;
  std::vector<PlatformEvent> events;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  int width = 0, height = 0;           // drawable pixels
  double cssWidth = 1, cssHeight = 1;  // the canvas's CSS box
  double last = 0;                     // time of the last engine frame, ms
  double frameStart = 0;
  bool fullScreen = false;       // what the browser shows
  bool fullScreenAsked = false;  // the state last asked of the browser
  double fullScreenAskedAt = 0;  // ms; a request not granted soon waits for a gesture
  bool fullScreenDeferred = false;
};

WebLoop& loop() {
  static WebLoop* l = new WebLoop();  // lives as long as the page
  return *l;
}

// DOM key codes ("KeyA", "Digit1", "ArrowLeft") to the backend's key names.
std::string keyName(const char* code) {
  const std::string c(code);
  if (c.size() == 4 && c.compare(0, 3, "Key") == 0) return std::string(1, static_cast<char>(std::tolower(c[3])));
  if (c.size() == 6 && c.compare(0, 5, "Digit") == 0) return std::string(1, c[5]);
  if (c.size() == 7 && c.compare(0, 6, "Numpad") == 0 && std::isdigit(static_cast<unsigned char>(c[6])))
    return std::string(1, c[6]);
  if (c.size() >= 2 && c[0] == 'F' && std::isdigit(static_cast<unsigned char>(c[1]))) {
    const int n = std::atoi(c.c_str() + 1);
    if (n >= 1 && n <= 12) return "f" + std::to_string(n);
  }
  static const std::pair<const char*, const char*> named[] = {{"Space", "space"},
                                                              {"Escape", "escape"},
                                                              {"Enter", "return"},
                                                              {"NumpadEnter", "return"},
                                                              {"Tab", "tab"},
                                                              {"Backspace", "backspace"},
                                                              {"ArrowLeft", "left"},
                                                              {"ArrowRight", "right"},
                                                              {"ArrowUp", "up"},
                                                              {"ArrowDown", "down"},
                                                              {"ShiftLeft", "leftshift"},
                                                              {"ShiftRight", "rightshift"},
                                                              {"ControlLeft", "leftcontrol"},
                                                              {"ControlRight", "rightcontrol"}};
  for (const auto& [dom, ours] : named)
    if (c == dom) return ours;
  return "";
}

// Element coordinates (CSS pixels from the top-left) to drawable pixels from the bottom-left.
Vec2 toPixels(const WebLoop& l, long x, long y) {
  const double sx = l.width / std::max(l.cssWidth, 1.0), sy = l.height / std::max(l.cssHeight, 1.0);
  return Vec2(static_cast<float>(x * sx), static_cast<float>(l.height - y * sy));
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  WebLoop& l = loop();
  const std::string name = keyName(e->code);
  if (name.empty()) return EM_FALSE;
  // Function keys stay the browser's (reload, full screen, developer tools).
  const bool browserKey = name.size() >= 2 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1]));
  if (!e->repeat) {
    PlatformEvent ev;
    ev.kind = type == EMSCRIPTEN_EVENT_KEYDOWN ? PlatformEvent::Kind::KeyDown : PlatformEvent::Kind::KeyUp;
    ev.key = name;
    l.events.push_back(ev);
  }
  // Space and the arrows would scroll the page.
  return browserKey ? EM_FALSE : EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
  WebLoop& l = loop();
  PlatformEvent ev;
  ev.position = toPixels(l, e->targetX, e->targetY);
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    ev.kind = PlatformEvent::Kind::MouseMove;
  } else {
    ev.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? PlatformEvent::Kind::MouseDown : PlatformEvent::Kind::MouseUp;
    // DOM buttons: 0 main, 1 middle (wheel), 2 secondary; ours: 0 primary, 1 secondary, 2 middle.
    ev.button = e->button == 0 ? 0 : (e->button == 2 ? 1 : 2);
  }
  l.events.push_back(ev);
  return EM_FALSE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
  WebLoop& l = loop();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    PlatformEvent ev;
    ev.touchId = t.identifier;
    ev.position = toPixels(l, t.targetX, t.targetY);
    // The host lets the first finger work the primary button, as on every platform.
    ev.kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? PlatformEvent::Kind::TouchDown
              : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? PlatformEvent::Kind::TouchMove
                                                   : PlatformEvent::Kind::TouchUp;  // end and cancel
    l.events.push_back(ev);
  }
  // Handled here: no emulated mouse events, no scrolling or zooming of the page.
  return EM_TRUE;
}

EM_BOOL onFullScreenChange(int, const EmscriptenFullscreenChangeEvent* e, void*) {
  WebLoop& l = loop();
  l.fullScreen = e->isFullscreen != 0;
  l.fullScreenAsked = l.fullScreen;
  // Leaving with Escape is the player's choice: the game sees it.
  l.engine->app().fullScreen = l.fullScreen;
  const Engine::Scope bound(*l.engine);  // a browser callback, between frames
  Graphics::reportFullScreen(l.fullScreen);
  return EM_FALSE;
}

void askFullScreen(bool on) {
  WebLoop& l = loop();
  if (on == l.fullScreenAsked) return;
  l.fullScreenAsked = on;
  l.fullScreenDeferred = false;
  l.fullScreenAskedAt = emscripten_get_now();
  if (on) {
    // Browsers grant full screen for a moment after a user gesture (the click on a full-screen
    // button was one, a frame ago): ask at once. If that is refused, retryFullScreen asks again
    // at the next input event.
    if (!polyloop_js_request_fullscreen(l.canvas.c_str())) {
      warn("this browser offers no full screen");
      l.fullScreenAsked = false;
      l.engine->app().fullScreen = false;
    }
  } else {
    emscripten_exit_fullscreen();
  }
}

void retryFullScreen(WebLoop& l, double now) {
  if (!l.fullScreenAsked || l.fullScreen || l.fullScreenDeferred || now - l.fullScreenAskedAt < 250) return;
  l.fullScreenDeferred = true;
  emscripten_request_fullscreen(l.canvas.c_str(), EM_TRUE);
}

// The drawable follows the canvas's CSS box at the device pixel ratio.
void fitCanvas(WebLoop& l) {
  double cw = 0, ch = 0;
  emscripten_get_element_css_size(l.canvas.c_str(), &cw, &ch);
  if (cw <= 0 || ch <= 0) return;
  const double ratio = emscripten_get_device_pixel_ratio();
  const int w = std::max(1, static_cast<int>(std::lround(cw * ratio)));
  const int h = std::max(1, static_cast<int>(std::lround(ch * ratio)));
  l.cssWidth = cw;
  l.cssHeight = ch;
  if (w == l.width && h == l.height) return;
  l.width = w;
  l.height = h;
  emscripten_set_canvas_element_size(l.canvas.c_str(), w, h);
  const Engine::Scope bound(*l.engine);
  Graphics::setScreenSize(w, h);
  PlatformEvent ev;
  ev.kind = PlatformEvent::Kind::Resized;
  ev.width = w;
  ev.height = h;
  l.events.push_back(ev);
}

void frame(void*) {
  WebLoop& l = loop();
  Engine& engine = *l.engine;
  const double now = emscripten_get_now();
  // A target frame rate below the display's skips animation frames; above it changes nothing.
  const int target = engine.app().targetFrameRate;
  if (target > 0 && now - l.last < 1000.0 / target - 2.0) return;
  fitCanvas(l);
  applyPlatformEvents(l.events, engine);
  l.events.clear();
  const float dt = std::min(static_cast<float>((now - l.last) / 1000.0), 0.1f);
  l.last = now;
  try {
    engine.step(dt > 0.0f ? dt : 1.0f / 60.0f);
  } catch (const std::exception& e) {
    // Bad scene data met during a frame (a scene load): say so and stop, as the runner would.
    reportPageFailure(std::string("polyloop: ") + e.what());
    emscripten_cancel_main_loop();
    return;
  }
  if (engine.app().fullScreen != l.fullScreenAsked) askFullScreen(engine.app().fullScreen);
  retryFullScreen(l, now);
  polyloop_js_frame(static_cast<double>(engine.time().frame), dt);
  if (engine.app().quitRequested) {
    // A page cannot close itself; the loop stops and the last picture stays.
    emscripten_cancel_main_loop();
  }
}

}  // namespace

void reportPageFailure(const std::string& text) { polyloop_js_fail(text.c_str()); }

bool browserIsMobile() { return polyloop_js_is_mobile() != 0; }

std::string browserPageUrl() {
  char* raw = polyloop_js_page_url();
  std::string url(raw ? raw : "");
  std::free(raw);
  return url;
}

bool runWeb(Engine& engine, const WebOptions& options, std::string* error) {
  WebLoop& l = loop();
  l.engine = &engine;
  l.canvas = options.canvas;
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_TRUE;
  attrs.antialias = EM_FALSE;
  // The browser may discard the picture once shown: no copy per frame (SwiftShader pays for it).
  attrs.preserveDrawingBuffer = EM_FALSE;
  l.context = emscripten_webgl_create_context(l.canvas.c_str(), &attrs);
  if (l.context <= 0) {
    const std::string why = "This browser offers no WebGL2, which the game needs to draw.";
    reportPageFailure(why);
    if (error) *error = why;
    return false;
  }
  emscripten_webgl_make_context_current(l.context);
  const Engine::Scope bound(engine);  // the page's context belongs to this engine's renderer
  Graphics::setOffscreenScreen(false);
  Graphics::contextAttached();
  fitCanvas(l);
  l.events.clear();
  Graphics::reportFullScreen(false);
  Graphics::setFullScreenHandler([](bool on) { askFullScreen(on); });

  const char* target = l.canvas.c_str();
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
  emscripten_set_mousedown_callback(target, nullptr, EM_TRUE, onMouse);
  emscripten_set_mouseup_callback(target, nullptr, EM_TRUE, onMouse);
  emscripten_set_mousemove_callback(target, nullptr, EM_TRUE, onMouse);
  emscripten_set_touchstart_callback(target, nullptr, EM_TRUE, onTouch);
  emscripten_set_touchmove_callback(target, nullptr, EM_TRUE, onTouch);
  emscripten_set_touchend_callback(target, nullptr, EM_TRUE, onTouch);
  emscripten_set_touchcancel_callback(target, nullptr, EM_TRUE, onTouch);
  emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, onFullScreenChange);
  polyloop_js_unlock_audio();

  installRenderer(engine);
  engine.app().screenWidth = l.width;
  engine.app().screenHeight = l.height;
  if (options.load) options.load();
  l.last = emscripten_get_now();
  // 0: the browser's animation frames; no simulated infinite loop, so the caller returns.
  emscripten_set_main_loop_arg(frame, nullptr, 0, EM_FALSE);
  return true;
}

}  // namespace pl
