#include "engine/render/TextRenderer.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace pl {

void TextRenderer::describe(Describe<TextRenderer>& d) {
  d.base<Renderer>();
  d.field("text", &TextRenderer::text).maxLength(1024);
  d.field("fontSize", &TextRenderer::fontSize).between(0, 512);
  d.field("alignment", &TextRenderer::alignment);
  d.field("verticalAlignment", &TextRenderer::verticalAlignment);
  d.field("color", &TextRenderer::color);
}

std::shared_ptr<Material> TextRenderer::defaultMaterial() const {
  static std::shared_ptr<Material> m;
  if (!m) {
    std::string err;
    auto font = Font::defaultFont(&err);
    auto shader = Shader::find("Transparent", &err);
    if (!font || !shader) {
      static bool warned = false;
      if (!warned) warn("text labels draw nothing: " + err);
      warned = true;
      return nullptr;
    }
    m = std::make_shared<Material>(shader);
    m->setMainTexture(font->atlas());
    m->renderQueue = 3000;
  }
  return m;
}

const Mesh& TextRenderer::mesh() {
  const Color32 c = toColor32(color);
  if (text == builtText_ && fontSize == builtSize_ && alignment == builtAlign_ && verticalAlignment == builtVAlign_ &&
      c == builtColor_)
    return mesh_;
  if (auto font = Font::defaultFont()) font->buildMesh(text, fontSize, alignment, verticalAlignment, c, mesh_);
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
  emit(out, m, object().localToWorld());
}

}  // namespace pl
