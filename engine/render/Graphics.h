#pragma once
// The drawing side every renderer shares: the screen, the current target, the camera matrices and
// lights of the draw in progress, mesh draws, blits and pixel read-back. With the null device the
// calls keep their bookkeeping (sizes, targets) and draw nothing.
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Math.h"
#include "engine/render/Image.h"
#include "engine/render/Rect.h"
#include "engine/render/RenderState.h"

namespace pl {

class Material;
class Mesh;
class RenderTexture;
class Texture;

struct LightingState {
  bool enabled = false;
  Vec3 directionToLight{0.0f, 0.0f, -1.0f};  // world space, unit length
  Color color{1, 1, 1, 1};
  Color ambient{0.25f, 0.25f, 0.25f, 1};
};

class Graphics {
 public:
  static bool hasGL();
  static std::string deviceName();

  // Platforms call these around the life of their context.
  static void contextAttached();
  static void contextLost();  // frees what the renderer holds, then detaches the GL layer

  // The screen is the window's drawable (its pixel size). Headless contexts have no surface, so the
  // platform asks for an off-screen screen, which then stands in for the window.
  static void setScreenSize(int width, int height);
  static int screenWidth();
  static int screenHeight();
  static void setOffscreenScreen(bool offscreen);
  static bool fullScreen();
  static void setFullScreen(bool on);  // forwarded to the platform's handler
  static void setFullScreenHandler(std::function<void(bool)> handler);
  static void reportFullScreen(bool on);  // the platform tells what the window really is

  // The drawing target: nullptr is the screen. Setting it binds it and sets the viewport to all of it.
  static void setRenderTarget(RenderTexture* target);
  static RenderTexture* renderTarget();
  static int targetWidth();
  static int targetHeight();
  static void setViewport(const FloatRect& pixels);
  static const FloatRect& viewport();
  static void bindCurrentTarget();
  static void forgetTarget(const RenderTexture* dying);
  static void clear(bool color, bool depth, const Color& c);

  // Matrices and lights of the camera now drawing.
  static void setCameraMatrices(const Mat4& view, const Mat4& projection);
  // The drawing camera's clear colour, for shaders that fade into it (pl_CameraBackground).
  static void setCameraBackground(const Color& c);
  static const Mat4& viewMatrix();
  static const Mat4& projectionMatrix();
  static void setLighting(const LightingState& lights);
  static const LightingState& lighting();
  static void setTime(float seconds);

  // Uploads the mesh if its version changed since the last upload, then draws it.
  static void drawMesh(const Mesh& mesh, Material& material, const Mat4& model);
  // The same for only these parts of the index list (in index order; parts past its end are
  // left out), in one draw; nothing when none is left.
  static void drawMesh(const Mesh& mesh, Material& material, const Mat4& model, std::span<const IndexRange> ranges);
  // Copies src into dst (nullptr: the screen) through material (nullptr: a plain copy), whose
  // "_MainTex" is set to src. The draw covers all of dst, or only dstRect (pixels) when given.
  static void blit(Texture& src, RenderTexture* dst, Material* material = nullptr, const FloatRect* dstRect = nullptr);

  // The screen's pixels. False, with a reason, when there is no GL.
  static bool readScreen(Image& out, std::string* error);
  static bool saveScreenshot(const std::string& path, std::string* error);

  // Blocks until the GPU is done (frame timing).
  static void finish();

  // Meshes uploaded since start (tests and benchmarks check that steady frames upload nothing).
  static std::uint64_t meshUploads();
  // Mesh draws sent to the GPU since start (benchmarks and tests count what culling kept).
  static std::uint64_t meshDraws();
  // Triangles those draws sent.
  static std::uint64_t trianglesDrawn();
};

}  // namespace pl
