/*
 * Brings up an off-screen EGL context, attaches it to the current engine's renderer and later
 * takes both apart. Creation checks one requirement after another and leaves through a shared
 * failure lambda; the object is built only once its context is current, and Graphics hears of it
 * after that. A process-wide count of live contexts decides when the EGL display may be
 * terminated. Resizing and destruction bind the engine remembered at creation, because another
 * engine may be current by then.
 */
#include "engine/platform/headless/HeadlessGL.h"

// Required for: EGL through libepoxy, which also resolves the GL calls the renderer makes.
#include <epoxy/egl.h>

#include <cstdlib>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/render/Graphics.h"

namespace pl {
namespace {

// eglGetError also resets the stored error, so it is read once and formatted from the copy:
// EGL_BAD_ALLOC gives "EGL error 0x3003".
std::string eglErrorText() {
  const EGLint e = eglGetError();
  char buf[32];
  std::snprintf(buf, sizeof buf, "EGL error 0x%04x", static_cast<unsigned>(e));
  return buf;
}

// Padding both sides with spaces matches whole names only: EGL_KHR_image is not found in a list
// holding just EGL_KHR_image_base. A null list, which EGL returns when the query fails, counts as
// having no extensions.
bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::string l = std::string(" ") + list + " ";
  return l.find(std::string(" ") + name + " ") != std::string::npos;
}

// Contexts alive on the EGL display. The display is one per process (EGL hands the same one to
// every caller), and terminating it would take the other engines' contexts with it.
int& contextsOnDisplay() {
  static int count = 0;
  return count;
}

}  // namespace

// Needs a current engine and throws without one; the other failures checked here return null, with
// the reason in error if the caller passed one.
std::unique_ptr<HeadlessGLContext> HeadlessGLContext::create(int width, int height, std::string* error, Api api) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "no headless GL: " + why;
    return nullptr;
  };
  // Unset, empty and "0" leave GL enabled; any other value, even "false", disables it. This is
  // tested before the engine check, so a disabled run returns null instead of throwing.
  if (const char* off = std::getenv("POLYLOOP_NO_GL"); off && *off && std::string(off) != "0")
    return fail("disabled by POLYLOOP_NO_GL");
  Engine* engine = Engine::current();
  if (!engine) throw std::logic_error("HeadlessGLContext::create: no current engine to draw through the context");
  if (Graphics::hasGL()) return fail("a GL context is already attached");

  EGLDisplay display = EGL_NO_DISPLAY;
  bool surfaceless = false;
  const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (hasExtension(clientExts, "EGL_MESA_platform_surfaceless") && hasExtension(clientExts, "EGL_EXT_platform_base")) {
    display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    surfaceless = display != EGL_NO_DISPLAY;
  }
  // Reached with no display when an extension is missing or the surfaceless platform gave none;
  // surfaceless is then still false, which leads to the pbuffer below.
  if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY) return fail("no EGL display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return fail("eglInitialize failed (" + eglErrorText() + ")");
  const bool es = api == Api::ES3;
  // The API bound here decides which kind of context eglCreateContext makes, so it has to come
  // first.
  if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
    // A count of zero means no live context uses the display, so this failed attempt may close it.
    if (contextsOnDisplay() == 0) eglTerminate(display);
    return fail(es ? "EGL has no OpenGL ES" : "EGL has no desktop OpenGL");
  }
  const EGLint configAttrs[] = {EGL_SURFACE_TYPE,
                                EGL_PBUFFER_BIT,
                                EGL_RENDERABLE_TYPE,
                                es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                EGL_RED_SIZE,
                                8,
                                EGL_GREEN_SIZE,
                                8,
                                EGL_BLUE_SIZE,
                                8,
                                EGL_ALPHA_SIZE,
                                8,
                                EGL_DEPTH_SIZE,
                                24,
                                EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  eglChooseConfig(display, configAttrs, &config, 1, &count);
  const bool noConfigOk = hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_no_config_context");
  // Going on without a config takes both the surfaceless platform and the no-config extension,
  // since a pbuffer cannot be made without a config.
  if (count == 0 && !(surfaceless && noConfigOk)) {
    if (contextsOnDisplay() == 0) eglTerminate(display);
    return fail("no EGL config for OpenGL");
  }
  const EGLint coreAttrs[] = {
      EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  // No profile mask here: profiles exist only in desktop OpenGL.
  const EGLint esAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  const EGLint* contextAttrs = es ? esAttrs : coreAttrs;
  EGLContext context = eglCreateContext(display, count ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttrs);
  if (context == EGL_NO_CONTEXT) {
    if (contextsOnDisplay() == 0) eglTerminate(display);
    return fail(std::string("cannot create an ") + (es ? "OpenGL ES 3.0" : "OpenGL 3.3 core") + " context (" +
                eglErrorText() + ")");
  }
  EGLSurface surface = EGL_NO_SURFACE;
  if (!surfaceless && count) {
    // The size can stay tiny whatever width and height are, as the renderer's screen is an
    // off-screen target.
    const EGLint pbufferAttrs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, pbufferAttrs);
  }
  if (!eglMakeCurrent(display, surface, surface, context)) {
    eglDestroyContext(display, context);
    if (contextsOnDisplay() == 0) eglTerminate(display);
    return fail("eglMakeCurrent failed (" + eglErrorText() + ")");
  }
  std::unique_ptr<HeadlessGLContext> ctx(new HeadlessGLContext());
  ctx->display_ = display;
  ctx->context_ = context;
  ctx->surface_ = surface;
  ctx->engine_ = engine;
  // Counted before the Graphics calls: should one throw, the destructor's decrement still
  // balances.
  ++contextsOnDisplay();
  Graphics::setScreenSize(width, height);
  Graphics::setOffscreenScreen(true);
  Graphics::contextAttached();
  ctx->description_ = std::string(surfaceless ? "EGL surfaceless" : "EGL pbuffer") + ", " + Graphics::deviceName();
  return ctx;
}

// Only the renderer's screen size changes; the EGL surface stays as it was made.
void HeadlessGLContext::resize(int width, int height) {
  Engine::Scope bound(*engine_);
  Graphics::setScreenSize(width, height);
}

void HeadlessGLContext::makeCurrent() {
  auto surface = static_cast<EGLSurface>(surface_);
  eglMakeCurrent(static_cast<EGLDisplay>(display_), surface, surface, static_cast<EGLContext>(context_));
}

HeadlessGLContext::~HeadlessGLContext() {
  // Another engine's context current now stays current once this one is gone.
  const EGLContext previous = eglGetCurrentContext();
  // Saved before makeCurrent replaces them; draw and read surfaces can differ, so both are kept.
  const EGLSurface previousDraw = eglGetCurrentSurface(EGL_DRAW), previousRead = eglGetCurrentSurface(EGL_READ);
  {
    // What the engine's renderer frees here lives in this context.
    makeCurrent();
    Engine::Scope bound(*engine_);
    Graphics::contextLost();
    Graphics::setOffscreenScreen(false);
  }
  auto display = static_cast<EGLDisplay>(display_);
  // EGL puts off destroying a context that is still current, so it is released first.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_) eglDestroySurface(display, static_cast<EGLSurface>(surface_));
  eglDestroyContext(display, static_cast<EGLContext>(context_));
  // With two contexts alive, the first to go takes the count from 2 to 1 and the display stays;
  // the second reaches 0 and terminates it.
  if (--contextsOnDisplay() == 0) eglTerminate(display);
  else if (previous != EGL_NO_CONTEXT && previous != static_cast<EGLContext>(context_))
    eglMakeCurrent(display, previousDraw, previousRead, previous);
}

}  // namespace pl
