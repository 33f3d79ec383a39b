/*
 * Carries out drawing on the Screen record of the current RenderContext, which the calls look up
 * afresh instead of keeping state of their own. Target, viewport, camera matrices and lights are
 * stored there first, and drawMesh then reads them, uploads the mesh if needed and sends the draw,
 * so they must be set before it. Blits are mesh draws too, of a quad kept in the same record. A
 * blit puts the camera matrices back but leaves dst as the target, while readScreen restores both
 * target and viewport.
 */
#include "engine/render/Graphics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GlBackend.h"

namespace pl {
namespace {

// The GPU side of one mesh, kept in the mesh's own slot. A handle means something only in the
// context that made it, so the destructor deletes the vertex array only while that generation is
// current; after a context change the same handle could name another object.
struct MeshGpu {
  gl::VertexArray va;
  std::uint64_t version = 0;
  std::uint64_t generation = 0;
  std::size_t indexCount = 0;
  ~MeshGpu() {
    if (generation == gl::contextGeneration()) gl::deleteVertexArray(va);
  }
};

using Screen = RenderContext::Screen;
// The current engine's screen and draw state; `function` names the call in the error without one.
Screen& screenOf(const char* function) { return RenderContext::current("Graphics", function).screen; }

std::uint32_t targetFramebuffer(Screen& s) {
  if (s.target) return s.target->framebuffer();
  if (s.offscreen) {
    if (!s.offscreenScreen) s.offscreenScreen = std::make_unique<RenderTexture>(s.screenW, s.screenH, true);
    s.offscreenScreen->setSize(s.screenW, s.screenH);
    return s.offscreenScreen->framebuffer();
  }
  return 0;
}

// Edges are rounded to whole pixels before the comparison with the target. On an 800 by 600
// target, a viewport at x 400 that is 400 wide and 600 high is not whole, so the scissor goes on
// and a clear touches that half alone.
void applyViewport(const Screen& s) {
  const FloatRect& v = s.viewport;
  const int x = static_cast<int>(std::lround(v.x)), y = static_cast<int>(std::lround(v.y));
  const int w = static_cast<int>(std::lround(v.width)), h = static_cast<int>(std::lround(v.height));
  gl::viewport(x, y, w, h);
  // The scissor keeps clears inside a camera's pixel rectangle.
  const int targetW = s.target ? s.target->width() : s.screenW, targetH = s.target ? s.target->height() : s.screenH;
  const bool whole = x == 0 && y == 0 && w == targetW && h == targetH;
  gl::scissor(!whole, x, y, w, h);
}

// Brings the mesh's GPU copy up to date and returns it. A copy from another context generation is
// replaced outright, and the fresh one is then filled by the version test. Vertices without a
// normal, colour or uv get defaults, so those arrays may be shorter than positions. The scratch
// array is shared by all meshes and holds its contents only until the next upload.
MeshGpu& upload(Screen& s, const Mesh& mesh) {
  auto& slot = mesh.gpuSlot().state;
  MeshGpu* gpu = static_cast<MeshGpu*>(slot.get());
  if (!gpu || gpu->generation != gl::contextGeneration()) {
    auto fresh = std::make_shared<MeshGpu>();
    fresh->va = gl::createVertexArray();
    fresh->generation = gl::contextGeneration();
    slot = fresh;
    gpu = fresh.get();
  }
  if (gpu->version != mesh.version()) {
    auto& verts = s.scratch;
    const std::size_t n = mesh.positions.size();
    verts.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      gl::Vertex& v = verts[i];
      v.position = mesh.positions[i];
      v.normal = i < mesh.normals.size() ? mesh.normals[i] : Vec3(0.0f, 0.0f, -1.0f);
      v.color = i < mesh.colors.size() ? mesh.colors[i] : Color32{255, 255, 255, 255};
      v.uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2(0.0f);
    }
    // Indices past the vertex array would read outside the buffer: draw only up to the first bad one.
    std::size_t count = mesh.indices.size() / 3 * 3;
    for (std::size_t i = 0; i < count; ++i)
      if (mesh.indices[i] >= n) {
        // Rounds down to whole triangles: a bad index at i = 7 gives 7 / 3 * 3 = 6, which keeps
        // the first two triangles and drops the third with all after it.
        count = i / 3 * 3;
        break;
      }
    gl::uploadVertices(gpu->va, verts.data(), n, mesh.indices.data(), count);
    gpu->indexCount = count;
    gpu->version = mesh.version();
    ++s.uploads;
  }
  return *gpu;
}

}  // namespace

bool Graphics::hasGL() { return gl::available(); }
std::string Graphics::deviceName() { return gl::rendererName(); }

// The GL layer is attached first because bindCurrentTarget does nothing until it is available.
// Target and viewport are reset to the whole screen.
void Graphics::contextAttached() {
  Screen& s = screenOf(__func__);
  gl::attachContext();
  s.target = nullptr;
  s.viewport = FloatRect{0, 0, static_cast<float>(s.screenW), static_cast<float>(s.screenH)};
  bindCurrentTarget();  // a surfaceless context has no framebuffer of its own to draw into
}

// The renderer's own GPU objects are released before the detach, while the GL layer can still
// delete them. They are made again on demand by targetFramebuffer and blit.
void Graphics::contextLost() {
  Screen& s = screenOf(__func__);
  s.offscreenScreen.reset();
  s.blitMaterial.reset();
  s.blitQuad.reset();
  s.target = nullptr;
  gl::detachContext();
}

void Graphics::setScreenSize(int width, int height) {
  Screen& s = screenOf(__func__);
  // Must be worked out before the sizes change. A viewport that covered the whole screen follows
  // the resize; a smaller one, or one on a render texture, stays as it was.
  const bool wasWhole = !s.target && s.viewport == FloatRect{0, 0, float(s.screenW), float(s.screenH)};
  s.screenW = width > 0 ? width : 1;
  s.screenH = height > 0 ? height : 1;
  if (wasWhole) s.viewport = FloatRect{0, 0, float(s.screenW), float(s.screenH)};
}
int Graphics::screenWidth() { return screenOf(__func__).screenW; }
int Graphics::screenHeight() { return screenOf(__func__).screenH; }
void Graphics::setOffscreenScreen(bool offscreen) { screenOf(__func__).offscreen = offscreen; }
bool Graphics::fullScreen() { return screenOf(__func__).fullScreen; }
// With a handler set, the flag does not change here: fullScreen() keeps its old answer until
// reportFullScreen is called.
void Graphics::setFullScreen(bool on) {
  Screen& s = screenOf(__func__);
  if (s.fullScreenHandler) s.fullScreenHandler(on);
  else s.fullScreen = on;
}
void Graphics::setFullScreenHandler(std::function<void(bool)> handler) {
  screenOf(__func__).fullScreenHandler = std::move(handler);
}
void Graphics::reportFullScreen(bool on) { screenOf(__func__).fullScreen = on; }

void Graphics::setRenderTarget(RenderTexture* target) {
  Screen& s = screenOf(__func__);
  // The target is stored before the sizes are read, since targetWidth and targetHeight answer for
  // the current target.
  s.target = target;
  s.viewport = FloatRect{0, 0, float(targetWidth()), float(targetHeight())};
  bindCurrentTarget();
}
RenderTexture* Graphics::renderTarget() { return screenOf(__func__).target; }
int Graphics::targetWidth() {
  const Screen& s = screenOf(__func__);
  return s.target ? s.target->width() : s.screenW;
}
int Graphics::targetHeight() {
  const Screen& s = screenOf(__func__);
  return s.target ? s.target->height() : s.screenH;
}

void Graphics::setViewport(const FloatRect& pixels) {
  Screen& s = screenOf(__func__);
  s.viewport = pixels;
  applyViewport(s);
}
const FloatRect& Graphics::viewport() { return screenOf(__func__).viewport; }

void Graphics::bindCurrentTarget() {
  if (!gl::available()) return;
  Screen& s = screenOf(__func__);
  gl::bindFramebuffer(targetFramebuffer(s));
  applyViewport(s);
}

void Graphics::forgetTarget(const RenderTexture* dying) {
  // A render texture outliving its engine has no drawing target left to be.
  RenderContext* c = RenderContext::find();
  if (c && c->screen.target == dying) setRenderTarget(nullptr);
}

void Graphics::clear(bool color, bool depth, const Color& c) {
  // Binding first also sets the scissor, which limits the clear to the current viewport.
  bindCurrentTarget();
  gl::clear(color, depth, c);
}

void Graphics::setCameraMatrices(const Mat4& view, const Mat4& projection) {
  Screen& s = screenOf(__func__);
  s.view = view;
  s.projection = projection;
  // The last column of the inverse view is the camera's place in the world: a view that moves
  // everything by (0, 0, -5) gives (0, 0, 5).
  s.cameraPosition = Vec3(glm::inverse(view)[3]);
}
void Graphics::setCameraBackground(const Color& c) { screenOf(__func__).background = c; }
const Mat4& Graphics::viewMatrix() { return screenOf(__func__).view; }
const Mat4& Graphics::projectionMatrix() { return screenOf(__func__).projection; }
void Graphics::setLighting(const LightingState& lights) { screenOf(__func__).lights = lights; }
const LightingState& Graphics::lighting() { return screenOf(__func__).lights; }
void Graphics::setTime(float seconds) { screenOf(__func__).time = seconds; }

void Graphics::drawMesh(const Mesh& mesh, Material& material, const Mat4& model) {
  const IndexRange all{0, static_cast<std::uint32_t>(mesh.indices.size())};
  drawMesh(mesh, material, model, std::span<const IndexRange>(&all, 1));
}

// Draws nothing, and counts nothing, when the mesh has no vertices, the material cannot be set or
// no range survives the clipping below.
void Graphics::drawMesh(const Mesh& mesh, Material& material, const Mat4& model, std::span<const IndexRange> ranges) {
  if (!gl::available() || mesh.positions.empty()) return;
  if (!material.setPass()) return;
  Screen& s = screenOf(__func__);
  MeshGpu& gpu = upload(s, mesh);
  // Only what was uploaded: the upload stops at the first index past the vertex array.
  std::vector<IndexRange>& sent = s.ranges;
  sent.clear();
  std::size_t triangles = 0;
  for (const IndexRange& r : ranges) {
    // Only the end is clipped and rounded, so a range must start on a triangle. With 9 indices
    // uploaded, a range from 3 with count 10 ends at min(13, 9) = 9 and sends 6 indices, two
    // triangles.
    const std::size_t first = r.first, last = std::min(first + r.count, gpu.indexCount) / 3 * 3;
    if (first >= last) continue;
    sent.push_back(IndexRange{r.first, static_cast<std::uint32_t>(last - first)});
    triangles += (last - first) / 3;
  }
  if (sent.empty()) return;
  Shader& sh = *material.shader();
  gl::uniform(sh.builtinLocation(Shader::MatrixMVP), s.projection * s.view * model);
  gl::uniform(sh.builtinLocation(Shader::MatrixM), model);
  gl::uniform(sh.builtinLocation(Shader::MatrixV), s.view);
  gl::uniform(sh.builtinLocation(Shader::MatrixP), s.projection);
  const LightingState& l = s.lights;
  gl::uniform(sh.builtinLocation(Shader::LightDir), l.directionToLight);
  const Color lc = l.enabled ? l.color : Color{0, 0, 0, 1};
  gl::uniform(sh.builtinLocation(Shader::LightColor), Vec4(lc.r, lc.g, lc.b, lc.a));
  // Unlit scenes show vertex colours as they are: full ambient when no light is on.
  const Color amb = l.enabled ? l.ambient : Color{1, 1, 1, 1};
  gl::uniform(sh.builtinLocation(Shader::Ambient), Vec4(amb.r, amb.g, amb.b, amb.a));
  gl::uniform(sh.builtinLocation(Shader::Time), s.time);
  gl::uniform(sh.builtinLocation(Shader::CameraPosition), s.cameraPosition);
  gl::uniform(sh.builtinLocation(Shader::CameraBackground),
              Vec4(s.background.r, s.background.g, s.background.b, s.background.a));
  // The plain call takes just a count and starts at index 0, so a single range that begins later
  // has to go through the range call.
  if (sent.size() == 1 && sent[0].first == 0) gl::drawTriangles(gpu.va, sent[0].count);
  else gl::drawTriangleRanges(gpu.va, sent.data(), sent.size());
  ++s.draws;
  s.triangles += triangles;
}

// Under identity matrices the quad's corners, -1 to 1, are already clip-space corners, so it fills
// whatever the viewport covers. The quad and the plain-copy material are made once and reused.
void Graphics::blit(Texture& src, RenderTexture* dst, Material* material, const FloatRect* dstRect) {
  if (!gl::available()) return;
  Screen& s = screenOf(__func__);
  if (!s.blitQuad) {
    s.blitQuad = std::make_unique<Mesh>();
    s.blitQuad->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    s.blitQuad->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    s.blitQuad->indices = {0, 1, 2, 0, 2, 3};
  }
  if (!material) {
    if (!s.blitMaterial) {
      auto shader = Shader::find("Blit");
      if (!shader) return;
      s.blitMaterial = std::make_shared<Material>(shader);
    }
    material = s.blitMaterial.get();
  }
  material->setMainTexture(src);
  // Copies, not references, because setCameraMatrices below overwrites the stored matrices.
  const Mat4 view = s.view, proj = s.projection;
  setRenderTarget(dst);
  // Has to follow setRenderTarget, which resets the viewport to all of dst.
  if (dstRect) setViewport(*dstRect);
  setCameraMatrices(Mat4(1.0f), Mat4(1.0f));
  // The quad should neither be hidden by depth left in dst nor write its own. The material may be
  // the caller's, so its render state is put back after the draw.
  const RenderState keep = material->renderState;
  material->renderState.depthTest = false;
  material->renderState.depthWrite = false;
  drawMesh(*s.blitQuad, *material, Mat4(1.0f));
  material->renderState = keep;
  // The material outlives this call and src may not, so src is not left set on it.
  material->setMainTexture(nullptr);
  setCameraMatrices(view, proj);
}

bool Graphics::readScreen(Image& out, std::string* error) {
  if (!gl::available()) {
    if (error) *error = "no GL context: nothing was rendered (null device)";
    return false;
  }
  Screen& s = screenOf(__func__);
  RenderTexture* keep = s.target;
  const FloatRect vp = s.viewport;
  // With no target set, targetFramebuffer picks the screen even if a render texture was being
  // drawn into. The saved target and viewport go back before the rebind, so drawing can carry on
  // as before.
  s.target = nullptr;
  gl::bindFramebuffer(targetFramebuffer(s));
  out.width = s.screenW;
  out.height = s.screenH;
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  gl::readPixels(0, 0, out.width, out.height, out.pixels.data());
  s.target = keep;
  s.viewport = vp;
  bindCurrentTarget();
  return true;
}

bool Graphics::saveScreenshot(const std::string& path, std::string* error) {
  Image img;
  if (!readScreen(img, error)) {
    // readScreen has already stored its reason in error, so the path is put in front of it.
    if (error) *error = "cannot write screenshot " + path + ": " + *error;
    return false;
  }
  return writePng(path, img, error);
}

void Graphics::finish() { gl::finish(); }

// Nothing here sets these counters back, so a frame's count is the difference of two readings: 120
// draws before and 150 after means 30. Blits are included, as they go through drawMesh.
std::uint64_t Graphics::meshUploads() { return screenOf(__func__).uploads; }
std::uint64_t Graphics::meshDraws() { return screenOf(__func__).draws; }
std::uint64_t Graphics::trianglesDrawn() { return screenOf(__func__).triangles; }

}  // namespace pl
