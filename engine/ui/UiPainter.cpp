/*
 * Collects quads and glyphs as plain triangles and sends them in batches, one for each run of the
 * same texture. Drawing goes begin(), then quad() and text(), then end(); outside that pair both
 * drawing calls return at once. use() sends the batch whenever the texture changes, which keeps
 * the drawing order, and end() sends the last one and restores the matrix.
 */
#include "engine/ui/UiPainter.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/Immediate.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiContext.h"

namespace pl {
UiPainter::UiPainter() = default;
UiPainter::~UiPainter() = default;

UiPainter& uiPainter() { return UiContext::current("uiPainter").painter; }

std::size_t UiPainter::quadsDrawn() { return UiContext::current("UiPainter::quadsDrawn").painter.drawn_; }

bool UiPainter::begin() {
  // Drops whatever an earlier frame left pending if it never reached end().
  active_ = false;
  pending_.clear();
  texture_ = nullptr;
  if (!Graphics::hasGL()) return false;
  if (!material_) {
    std::string err;
    std::shared_ptr<Shader> shader = Shader::find("Transparent", &err);
    if (!shader) {
      if (!shaderMissingTold_) warn("UI drawing is off: " + err);
      shaderMissingTold_ = true;
      return false;
    }
    material_ = std::make_shared<Material>(shader);
    // The UI lies over everything the cameras drew, in drawing order.
    material_->renderState.blend = BlendMode::Alpha;
    material_->renderState.depthTest = false;
    material_->renderState.depthWrite = false;
    material_->renderState.cull = CullMode::Off;
  }
  // Leaves before pushMatrix() and with active_ still false, so end() will not pop a matrix that
  // was never pushed.
  if (!Immediate::setPass(*material_)) return false;
  Immediate::pushMatrix();
  // One unit is one pixel of the target, with y growing upwards.
  Immediate::loadProjectionMatrix(glm::ortho(0.0f, static_cast<float>(Graphics::targetWidth()), 0.0f,
                                             static_cast<float>(Graphics::targetHeight()), -1.0f, 1.0f));
  Immediate::loadIdentity();
  active_ = true;
  return true;
}

void UiPainter::use(Texture* texture) {
  if (!texture) texture = whiteTexture().get();
  if (texture == texture_) return;
  // The pending vertices belong to the old texture, so they must go out before texture_ changes.
  flush();
  texture_ = texture;
}

void UiPainter::quad(const FloatRect& r, const Color& color, Texture* texture, const FloatRect& uv) {
  if (!active_ || color.a <= 0 || r.width == 0 || r.height == 0) return;
  use(texture);
  const Vertex a{{r.x, r.y}, {uv.x, uv.y}, color};
  const Vertex b{{r.x + r.width, r.y}, {uv.x + uv.width, uv.y}, color};
  const Vertex c{{r.x + r.width, r.y + r.height}, {uv.x + uv.width, uv.y + uv.height}, color};
  const Vertex d{{r.x, r.y + r.height}, {uv.x, uv.y + uv.height}, color};
  // Two triangles that share the diagonal from a to c.
  pending_.insert(pending_.end(), {a, b, c, a, c, d});
}

void UiPainter::text(Texture& atlas, const Mesh& glyphs, Vec2 origin, const Color& color) {
  if (!active_ || color.a <= 0 || glyphs.indices.empty()) return;
  use(&atlas);
  // Writes the indexed mesh out as single vertices, since pending_ has no indices and mixes many
  // meshes.
  for (std::uint32_t i : glyphs.indices)
    pending_.push_back(Vertex{Vec2(glyphs.positions[i]) + origin, glyphs.uvs[i], color});
}

void UiPainter::flush() {
  if (pending_.empty() || !texture_) return;
  // The material holds the texture only while this draw is sent: the painter does not own it.
  material_->setMainTexture(std::shared_ptr<Texture>(std::shared_ptr<void>(), texture_));
  // The pass is set again because the material's texture has just changed.
  Immediate::setPass(*material_);
  Immediate::begin(Immediate::Mode::Triangles);
  for (const Vertex& v : pending_) {
    Immediate::texCoord(v.uv);
    Immediate::color(v.color);
    Immediate::vertex(Vec3(v.position, 0.0f));
  }
  Immediate::end();
  material_->setMainTexture(nullptr);
  // Six vertices make a quad, so 12 pending vertices add 2; each glyph quad counts as one.
  drawn_ += pending_.size() / 6;
  pending_.clear();
}

void UiPainter::end() {
  if (!active_) return;
  flush();
  texture_ = nullptr;
  Immediate::popMatrix();
  active_ = false;
}

}  // namespace pl
