#include "engine/render/Renderers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/BlendShapes.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Shapes.h"

namespace pl {

Color32 toColor32(const Color& c) {
  auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return Color32{b(c.r), b(c.g), b(c.b), b(c.a)};
}

namespace {
std::shared_ptr<Material> stockMaterial(const char* shader, int queue) {
  auto s = Shader::find(shader);
  if (!s) return nullptr;
  auto m = std::make_shared<Material>(s);
  m->renderQueue = queue;
  return m;
}
}  // namespace

// --- Renderer ---

void Renderer::describe(Describe<Renderer>& d) {
  d.field("material", &Renderer::material).optional();
  d.field("layer", &Renderer::layer);
  d.field("sortingOrder", &Renderer::sortingOrder);
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
  return material.asset ? material.asset : defaultMaterial();
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
  material.asset = std::move(m);
  instanced_ = false;
}

Material* Renderer::instanceMaterial() {
  if (!instanced_) {
    auto shared = sharedMaterial();
    if (!shared) return nullptr;
    material.asset = std::make_shared<Material>(*shared);
    instanced_ = true;
  }
  return material.asset.get();
}

std::shared_ptr<Material> Renderer::defaultMaterial() const {
  std::shared_ptr<Material>& m = RenderContext::current("Renderer", __func__).stock.mesh;
  if (!m) m = stockMaterial("Unlit", 2000);
  return m;
}

void Renderer::emit(std::vector<DrawItem>& out, const Mesh& mesh, const Mat4& model) {
  Material* m = material.asset ? material.asset.get() : defaultMaterial().get();
  if (!m) return;
  out.push_back(DrawItem{&mesh, m, model, layer, sortingOrder});
}

// --- MeshFilter / MeshRenderer ---

void MeshFilter::describe(Describe<MeshFilter>& d) { d.field("mesh", &MeshFilter::mesh).optional(); }

void MeshRenderer::describe(Describe<MeshRenderer>& d) { d.base<Renderer>(); }

void MeshRenderer::collect(std::vector<DrawItem>& out) {
  const MeshFilter* f = object().getComponent<MeshFilter>();
  if (!f || !f->sharedMesh()) return;
  emit(out, *f->sharedMesh(), object().localToWorld());
}

// --- SkinnedMeshRenderer ---

void SkinnedMeshRenderer::describe(Describe<SkinnedMeshRenderer>& d) {
  d.base<Renderer>();
  d.field("sharedMesh", &SkinnedMeshRenderer::sharedMesh).optional();
  d.field("blendShapeWeights", &SkinnedMeshRenderer::blendShapeWeights);
}

int SkinnedMeshRenderer::blendShapeCount() const {
  return sharedMesh.asset ? static_cast<int>(sharedMesh.asset->blendShapes.size()) : 0;
}

float SkinnedMeshRenderer::getBlendShapeWeight(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= blendShapeWeights.size()) return 0.0f;
  return blendShapeWeights[static_cast<std::size_t>(index)];
}

void SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
  if (index < 0 || index >= blendShapeCount()) return;
  if (blendShapeWeights.size() <= static_cast<std::size_t>(index))
    blendShapeWeights.resize(static_cast<std::size_t>(index) + 1, 0.0f);
  blendShapeWeights[static_cast<std::size_t>(index)] = weight;
}

const Mesh& SkinnedMeshRenderer::deformedMesh() {
  const Mesh* base = sharedMesh.asset.get();
  if (!base) {
    deformed_.clear();
    lastBase_ = nullptr;
    return deformed_;
  }
  // Deform only when the weights or the base mesh moved: an idle plane costs no upload.
  if (base != lastBase_ || base->version() != lastVersion_ || blendShapeWeights != lastWeights_) {
    applyBlendShapes(*base, blendShapeWeights, deformed_);
    lastBase_ = base;
    lastVersion_ = base->version();
    lastWeights_ = blendShapeWeights;
  }
  return deformed_;
}

void SkinnedMeshRenderer::collect(std::vector<DrawItem>& out) {
  const Mesh& m = deformedMesh();
  if (m.positions.empty()) return;
  emit(out, m, object().localToWorld());
}

// --- SpriteRenderer ---

void SpriteRenderer::describe(Describe<SpriteRenderer>& d) {
  d.base<Renderer>();
  d.field("sprite", &SpriteRenderer::sprite).optional();
  d.field("color", &SpriteRenderer::color);
  d.field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit);
  d.field("flipX", &SpriteRenderer::flipX);
  d.field("flipY", &SpriteRenderer::flipY);
}

std::shared_ptr<Material> SpriteRenderer::defaultMaterial() const {
  std::shared_ptr<Material>& m = RenderContext::current("SpriteRenderer", __func__).stock.sprite;
  if (!m) m = stockMaterial("Transparent", 3000);
  return m;
}

void SpriteRenderer::collect(std::vector<DrawItem>& out) {
  Texture2D* tex = sprite.asset.get();
  if (!tex) return;
  const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  const Vec2 size(static_cast<float>(tex->width()) / ppu, static_cast<float>(tex->height()) / ppu);
  if (tex != builtFor_ || !(color == builtColor_) || size != builtSize_ || flipX != builtFlipX_ ||
      flipY != builtFlipY_) {
    const Vec2 h = size * 0.5f;
    quad_.positions = {{-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}};
    const float u0 = flipX ? 1.0f : 0.0f, u1 = 1.0f - u0, v0 = flipY ? 1.0f : 0.0f, v1 = 1.0f - v0;
    quad_.uvs = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    quad_.colors.assign(4, toColor32(color));
    quad_.normals.assign(4, Vec3(0, 0, -1));
    quad_.indices = {0, 1, 2, 0, 2, 3};
    quad_.markChanged();
    builtFor_ = tex;
    builtColor_ = color;
    builtSize_ = size;
    builtFlipX_ = flipX;
    builtFlipY_ = flipY;
  }
  if (material.asset) {
    emit(out, quad_, object().localToWorld());
    return;
  }
  // Without a material of its own, each sprite gets the stock sprite material showing its texture.
  if (!perSprite_) {
    auto stock = defaultMaterial();
    if (!stock) return;
    perSprite_ = std::make_shared<Material>(*stock);
  }
  if (perSprite_->mainTexture().get() != tex) perSprite_->setMainTexture(sprite.asset);
  out.push_back(DrawItem{&quad_, perSprite_.get(), object().localToWorld(), layer, sortingOrder});
}

// --- ShapeRenderer ---

void ShapeRenderer::describe(Describe<ShapeRenderer>& d) {
  d.base<Renderer>();
  d.field("shape", &ShapeRenderer::shape);
  d.field("points", &ShapeRenderer::points);
  d.field("width", &ShapeRenderer::width);
  d.field("closed", &ShapeRenderer::closed);
  d.field("radius", &ShapeRenderer::radius);
  d.field("segments", &ShapeRenderer::segments).between(0, 1024);
  d.field("size", &ShapeRenderer::size);
  d.field("color", &ShapeRenderer::color);
}

std::shared_ptr<Material> ShapeRenderer::defaultMaterial() const {
  std::shared_ptr<Material>& m = RenderContext::current("ShapeRenderer", __func__).stock.shape;
  if (!m) m = stockMaterial("Transparent", 3000);
  return m;
}

const Mesh& ShapeRenderer::mesh() {
  Built now{shape, points, width, radius, closed, segments, size, toColor32(color)};
  if (hasMesh_ && now == built_) return mesh_;
  switch (shape) {
    case ShapeKind::Polygon: buildPolygon(points, now.color, mesh_); break;
    case ShapeKind::Polyline: buildPolyline(points, width, closed, now.color, mesh_); break;
    case ShapeKind::Disc: buildDisc(radius, segments, now.color, mesh_); break;
    case ShapeKind::RoundedRect: buildRoundedRect(size, radius, std::max(segments / 4, 1), now.color, mesh_); break;
  }
  built_ = std::move(now);
  hasMesh_ = true;
  return mesh_;
}

void ShapeRenderer::collect(std::vector<DrawItem>& out) {
  const Mesh& m = mesh();
  if (m.indices.empty()) return;
  emit(out, m, object().localToWorld());
}

// --- Light ---

void Light::describe(Describe<Light>& d) {
  d.field("color", &Light::color);
  d.field("intensity", &Light::intensity);
  d.field("ambientColor", &Light::ambientColor);
}

void MeshRenderer::check(SceneCheck& check) const {
  check.needOnObject<MeshFilter>(*this, "MeshFilter", "there is no mesh to draw");
}

}  // namespace pl
