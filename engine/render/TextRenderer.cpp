#include "engine/render/TextRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/RenderContext.h"

namespace pl {

void TextRenderer::describe(Describe<TextRenderer>& d) {
  d.doc("A text label in the world, in the object's xy plane, aligned about its origin");
  d.base<Renderer>();
  d.field("text", &TextRenderer::text).maxLength(1024).doc("Text shown (lines split at line breaks)");
  d.field("fontSize", &TextRenderer::fontSize).between(0, 512).doc("Height of one line").unit("world units");
  d.field("alignment", &TextRenderer::alignment).doc("Horizontal alignment about the object's origin");
  d.field("verticalAlignment", &TextRenderer::verticalAlignment).doc("Vertical alignment about the object's origin");
  d.field("color", &TextRenderer::color).doc("Colour of the glyphs");
}

std::shared_ptr<Material> TextRenderer::defaultMaterial() const {
  RenderContext::StockMaterials& stock = RenderContext::current("TextRenderer", __func__).stock;
  std::shared_ptr<Material>& m = stock.text;
  if (!m) {
    std::string err;
    auto font = Font::defaultFont(&err);
    auto shader = Shader::find("Transparent", &err);
    if (!font || !shader) {
      if (!stock.textWarned) warn("text labels draw nothing: " + err);
      stock.textWarned = true;
      return nullptr;
    }
    m = std::make_shared<Material>(shader);
    m->setMainTexture(font->atlas());
    m->renderQueue = 3000;
  }
  return m;
}

float TextRenderer::pixelsPerUnit() const {
  const Mat4 m = object().localToWorld();
  const float worldScale = glm::length(Vec3(m[1]));
  float best = 0;
  for (const Camera* cam : scene().findAll<Camera>()) {
    if (!cam->enabled() || !cam->object().activeInHierarchy() || !cam->orthographic || !(cam->orthographicSize > 0))
      continue;
    if (layer < 0 || layer >= 32 || !(static_cast<unsigned>(cam->cullingMask) & (1u << static_cast<unsigned>(layer))))
      continue;
    best = std::max(best, static_cast<float>(cam->pixelHeight()) / (2.0f * cam->orthographicSize) * worldScale);
  }
  return best;
}

const Mesh& TextRenderer::mesh() {
  const Color32 c = toColor32(color);
  const float ppu = pixelsPerUnit();
  // Keyed by the baked height, not the exact scale, and kept while the drawn height stays within
  // 12% of it: a camera that zooms a little every frame (the beat pulse) would otherwise bake and
  // rebuild the label again and again.
  float bake = ppu > 0 ? Font::bakeHeightFor(fontSize * ppu) : 0.0f;
  if (bake > 0 && builtBake_ > 0 && std::abs(fontSize * ppu - builtBake_) <= 0.12f * builtBake_) bake = builtBake_;
  if (text == builtText_ && fontSize == builtSize_ && alignment == builtAlign_ && verticalAlignment == builtVAlign_ &&
      c == builtColor_ && bake == builtBake_)
    return mesh_;
  if (auto font = Font::defaultFont()) {
    // Drawn from the kept atlas: its own height over the label's size is the scale the glyphs get.
    const float atlasPpu = bake > 0 ? bake / fontSize : 0.0f;
    const std::shared_ptr<Texture2D>& atlas =
        font->buildMesh(text, fontSize, alignment, verticalAlignment, c, mesh_, atlasPpu);
    if (!atlasMaterial_) {
      if (std::shared_ptr<Material> stock = defaultMaterial()) atlasMaterial_ = std::make_shared<Material>(*stock);
    }
    if (atlasMaterial_) atlasMaterial_->setMainTexture(atlas);
  }
  builtBake_ = bake;
  builtText_ = text;
  builtSize_ = fontSize;
  builtAlign_ = alignment;
  builtVAlign_ = verticalAlignment;
  builtColor_ = c;
  return mesh_;
}

void TextRenderer::collect(std::vector<DrawItem>& out) {
  const Mesh& m = mesh();
  if (m.indices.empty()) return;
  // A material from scene data draws with its own texture; the stock one follows the atlas.
  if (material.asset || !atlasMaterial_) emit(out, m, object().localToWorld());
  else out.push_back(DrawItem{&m, atlasMaterial_.get(), object().localToWorld(), layer, sortingOrder});
}

}  // namespace pl
