/*
 * Gathers vertices on the CPU and turns them into a single GL draw when the primitive ends.
 * Matrices, material pointer, colour and texture coordinate live in the current RenderContext and
 * carry over from one primitive to the next until set again. The order is setPass(), begin(),
 * vertices, end(). The matrices are read in end(), so changing them after begin() moves the whole
 * batch.
 */
#include "engine/render/Immediate.h"

#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <vector>

#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderContext.h"
#include "engine/render/gl/GlBackend.h"

namespace pl {
namespace {

using State = RenderContext::ImmediateDraw;
// The current engine's immediate-mode state; `function` names the call in the error without one.
State& st(const char* function) { return RenderContext::current("Immediate", function).immediate; }

// The clamp keeps the cast in range and the added 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 =
// 128, and 1.0 gives 255.5, cut to 255.
Color32 toBytes(const Color& c) {
  auto b = [](float v) { return static_cast<std::uint8_t>(glm::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return Color32{b(c.r), b(c.g), b(c.b), b(c.a)};
}

}  // namespace

void Immediate::pushMatrix() {
  State& s = st(__func__);
  s.stack.emplace_back(s.projection, s.modelView);
}
void Immediate::popMatrix() {
  State& s = st(__func__);
  if (s.stack.empty()) return;
  s.projection = s.stack.back().first;
  s.modelView = s.stack.back().second;
  s.stack.pop_back();
}
void Immediate::loadOrtho() {
  State& s = st(__func__);
  s.projection = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
  s.modelView = Mat4(1.0f);
}
void Immediate::loadIdentity() { st(__func__).modelView = Mat4(1.0f); }
void Immediate::loadProjectionMatrix(const Mat4& projection) { st(__func__).projection = projection; }
void Immediate::multMatrix(const Mat4& m) {
  State& s = st(__func__);
  // Multiplied on the right, so m acts on the vertices before the transforms already there.
  s.modelView = s.modelView * m;
}

bool Immediate::setPass(Material& material) {
  // The pointer is kept even when the result is false. The material must outlive the end() calls
  // that draw with it, and properties changed before end() still take effect.
  st(__func__).material = &material;
  return gl::available() && material.shader() && material.shader()->ensureProgram();
}

void Immediate::begin(Mode mode) {
  State& s = st(__func__);
  s.mode = mode;
  s.inside = true;
  s.verts.clear();
}
void Immediate::texCoord(const Vec2& uv) { st(__func__).uv = uv; }
void Immediate::color(const Color& c) { st(__func__).color = toBytes(c); }
void Immediate::vertex(const Vec3& p) {
  State& s = st(__func__);
  if (!s.inside) return;
  s.verts.push_back(gl::Vertex{p, Vec3(0.0f, 0.0f, -1.0f), s.color, s.uv});
}

void Immediate::end() {
  State& s = st(__func__);
  if (!s.inside) return;
  s.inside = false;
  const std::vector<gl::Vertex>* batch = &s.verts;
  if (s.mode == Mode::Quads) {
    s.expanded.clear();
    // Corners run around the quad, which is split along its 0-2 diagonal: 7 vertices give one quad
    // (6 vertices out) and the last 3 are dropped.
    for (std::size_t i = 0; i + 3 < s.verts.size(); i += 4)
      for (std::size_t k : {0, 1, 2, 0, 2, 3}) s.expanded.push_back(s.verts[i + k]);
    batch = &s.expanded;
  }
  const std::size_t per = s.mode == Mode::Lines ? 2 : 3;
  const std::size_t count = batch->size() / per * per;
  // Counted before the GL checks, so the total grows without a context too.
  s.drawn += count;
  if (!gl::available() || !s.material || count == 0) return;
  // A vertex array belongs to the context that made it, so a new generation needs a new one.
  if (s.generation != gl::contextGeneration() || !s.va.vao) {
    s.va = gl::createVertexArray();
    s.generation = gl::contextGeneration();
  }
  if (!s.material->setPass()) return;
  Shader& sh = *s.material->shader();
  gl::uniform(sh.builtinLocation(Shader::MatrixMVP), s.projection * s.modelView);
  gl::uniform(sh.builtinLocation(Shader::MatrixM), s.modelView);
  // The view is already folded into the model-view passed as MatrixM, so P * V * M still equals
  // MatrixMVP.
  gl::uniform(sh.builtinLocation(Shader::MatrixV), Mat4(1.0f));
  gl::uniform(sh.builtinLocation(Shader::MatrixP), s.projection);
  gl::uniform(sh.builtinLocation(Shader::Ambient), Vec4(1.0f));
  Graphics::bindCurrentTarget();
  gl::uploadVertices(s.va, batch->data(), count, nullptr, 0);
  if (s.mode == Mode::Lines) gl::drawLines(s.va, count);
  else gl::drawTriangleArray(s.va, count);
}

void Immediate::clear(bool clearDepth, bool clearColor, const Color& background) {
  Graphics::clear(clearColor, clearDepth, background);
}

std::size_t Immediate::verticesDrawn() { return st(__func__).drawn; }

}  // namespace pl
