#pragma once
// A GL context with no display, for tests, tools and the headless runner: EGL on Mesa's surfaceless
// platform (software llvmpipe here), else EGL's default display with a tiny pbuffer. There is no
// window surface, so the renderer draws its "screen" into an off-screen target of the given size.
// A context belongs to the engine current when it is made (that engine's renderer draws through
// it) and goes before that engine; two engines in one process each get their own.
#include <memory>
#include <string>

namespace pl {

class Engine;

class HeadlessGLContext {
 public:
  // OpenGL 3.3 core (desktops) or OpenGL ES 3.0, the API WebGL2 exposes: the latter runs the web
  // build's shader and GL path on this machine.
  enum class Api { DesktopCore, ES3 };
  // nullptr and the reason when no context can be made (no EGL, no driver, or POLYLOOP_NO_GL set);
  // the renderer then stays on its null device.
  static std::unique_ptr<HeadlessGLContext> create(int width, int height, std::string* error,
                                                   Api api = Api::DesktopCore);
  ~HeadlessGLContext();
  HeadlessGLContext(const HeadlessGLContext&) = delete;
  HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

  void resize(int width, int height);
  // Makes this the thread's GL context, for a thread that draws with several engines in turn.
  void makeCurrent();
  const std::string& description() const { return description_; }

 private:
  HeadlessGLContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
  Engine* engine_ = nullptr;
  std::string description_;
};

}  // namespace pl
