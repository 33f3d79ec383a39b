/*
 * Turns the scene's visible components into draw items for the cameras. Each collect appends items
 * that point at a mesh and a material without owning them, so both must outlive the use of the
 * list. Skinned meshes, sprites and shapes keep a mesh of their own and rebuild it only when the
 * inputs it was built from differ. A renderer without a material falls back to a stock one held by
 * the render context and made on first need.
 */
#include "engine/render/Renderers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/DataLimits.h"
#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/BlendShapes.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Shapes.h"

namespace pl {

Color32 toColor32(const Color& c) {
  // Clamps before scaling, so 2.0 gives 255 and -1 gives 0, then rounds to nearest: 0.5 becomes
  // 127.5 and is stored as 128.
  auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return Color32{b(c.r), b(c.g), b(c.b), b(c.a)};
}

namespace {
// Returns null when the shader is not found. Callers store the result in their stock slot, so a
// null there means another attempt at the next call.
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
  d.field("material", &Renderer::material)
      .optional()
      .doc("Material file drawn with (shared with every renderer naming it); none: the renderer's stock material");
  d.field("layer", &Renderer::layer).doc("Layer 0 to 31; cameras draw it when their culling mask has this layer's bit");
  d.field("sortingOrder", &Renderer::sortingOrder).doc("Draw order among items of the same render queue, lowest first");
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
  return material.asset ? material.asset : defaultMaterial();
}

// Clearing the flag makes the next instanceMaterial copy the new material instead of handing it
// out as if it were already private.
void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
  material.asset = std::move(m);
  instanced_ = false;
}

// Gives this renderer a private copy of its material, so changes to it do not reach others sharing
// the original. The copy is made at the first call, from the stock material if none is set, and
// later calls return the same one. Returns null, changing nothing, when there is no material to
// copy.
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

// Appends one item and returns a pointer to it for further settings, or null when no material is
// available. The pointer leads into out, so it must be used before anything else is appended,
// which may move the items. A default material is held here only as a plain pointer, so an
// override of defaultMaterial must return one that is owned elsewhere, as the stock slots do.
DrawItem* Renderer::emit(std::vector<DrawItem>& out, const Mesh& mesh, const Mat4& model) {
  Material* m = material.asset ? material.asset.get() : defaultMaterial().get();
  if (!m) return nullptr;
  return &out.emplace_back(DrawItem{&mesh, m, model, layer, sortingOrder});
}

// --- MeshFilter / MeshRenderer ---

void MeshFilter::describe(Describe<MeshFilter>& d) {
  d.doc("Holds the mesh a MeshRenderer on the same object draws, and a coarser one perspective cameras draw from afar");
  d.field("mesh", &MeshFilter::mesh)
      .optional()
      .doc("Mesh file (JSON or PLY below the asset folder); none: nothing to draw");
  d.field("farMesh", &MeshFilter::farMesh)
      .optional()
      .doc(
          "Mesh file drawn instead of mesh by perspective cameras at least farMeshDistance from every point of mesh's world-space box; none: mesh at any distance");
  d.field("farMeshDistance", &MeshFilter::farMeshDistance)
      .between(0, limits::kWorldDistance)
      .doc("From this distance on, perspective cameras draw farMesh; 0: never")
      .unit("world units");
  d.field("midMesh", &MeshFilter::midMesh)
      .optional()
      .doc(
          "Mesh file drawn instead of mesh from midMeshDistance on, until farMesh takes over; none: mesh up to farMesh");
  d.field("midMeshDistance", &MeshFilter::midMeshDistance)
      .between(0, limits::kWorldDistance)
      .doc("From this distance on, perspective cameras draw midMesh (farMesh from farMeshDistance on); 0: never")
      .unit("world units");
}

// Reports distance settings under which collect leaves the far or mid mesh out of the item.
void MeshFilter::check(SceneCheck& check) const {
  if (farMesh && farMeshDistance <= 0.0f)
    check.report(*this, "farMesh", "is never drawn: farMeshDistance is 0 (the distance from which cameras draw it)");
  if (midMesh && midMeshDistance <= 0.0f)
    check.report(*this, "midMesh", "is never drawn: midMeshDistance is 0 (the distance from which cameras draw it)");
}

void MeshRenderer::describe(Describe<MeshRenderer>& d) {
  d.doc("Draws its object's MeshFilter mesh with its material");
  d.base<Renderer>();
}

void MeshRenderer::collect(std::vector<DrawItem>& out) {
  const MeshFilter* f = object().getComponent<MeshFilter>();
  if (!f || !f->sharedMesh()) return;
  // The transform is copied into the item, so a later move of the object does not alter it. The
  // two optional meshes are then added to the same item, each independently of the other.
  DrawItem* item = emit(out, *f->sharedMesh(), object().localToWorld());
  if (item && f->sharedFarMesh() && f->farMeshDistance > 0.0f) {
    item->farMesh = f->sharedFarMesh().get();
    item->farDistance = f->farMeshDistance;
  }
  if (item && f->sharedMidMesh() && f->midMeshDistance > 0.0f) {
    item->midMesh = f->sharedMidMesh().get();
    item->midDistance = f->midMeshDistance;
  }
}

// --- SkinnedMeshRenderer ---

void SkinnedMeshRenderer::describe(Describe<SkinnedMeshRenderer>& d) {
  d.doc("Draws its mesh deformed by its blend-shape weights");
  d.base<Renderer>();
  d.field("sharedMesh", &SkinnedMeshRenderer::sharedMesh)
      .optional()
      .doc("Mesh file whose blend shapes the weights deform; none: nothing to draw");
  d.field("blendShapeWeights", &SkinnedMeshRenderer::blendShapeWeights)
      .doc("Weight of each blend shape in mesh order (100: the full shape)")
      .unit("0-100");
}

int SkinnedMeshRenderer::blendShapeCount() const {
  return sharedMesh.asset ? static_cast<int>(sharedMesh.asset->blendShapes.size()) : 0;
}

// The weight list may be shorter than the mesh's list of shapes; a missing weight reads as 0.
float SkinnedMeshRenderer::getBlendShapeWeight(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= blendShapeWeights.size()) return 0.0f;
  return blendShapeWeights[static_cast<std::size_t>(index)];
}

// Ignores an index the current mesh has no shape for, so without a mesh nothing is stored. The
// list grows only as far as needed: with five shapes and no weights yet, setting index 2 leaves 0,
// 0 and the new weight.
void SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
  if (index < 0 || index >= blendShapeCount()) return;
  if (blendShapeWeights.size() <= static_cast<std::size_t>(index))
    blendShapeWeights.resize(static_cast<std::size_t>(index) + 1, 0.0f);
  blendShapeWeights[static_cast<std::size_t>(index)] = weight;
}

// Returns the mesh to draw, owned by this component and overwritten by later calls. Without a base
// mesh it is empty, which collect takes as nothing to draw.
const Mesh& SkinnedMeshRenderer::deformedMesh() {
  const Mesh* base = sharedMesh.asset.get();
  if (!base) {
    deformed_.clear();
    // Forgetting the base forces a fresh deformation when a mesh is set again, even the same one,
    // since the result was just cleared.
    lastBase_ = nullptr;
    return deformed_;
  }
  // Deform only when the weights or the base mesh moved: an idle plane costs no upload.
  if (base != lastBase_ || base->version() != lastVersion_ || blendShapeWeights != lastWeights_) {
    applyBlendShapes(*base, blendShapeWeights, deformed_);
    // These three are what the next call compares with. The version is kept beside the pointer
    // because a mesh edited in place keeps its address.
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
  d.doc("A textured quad the size of the sprite (pixels / pixelsPerUnit), centred, tinted");
  d.base<Renderer>();
  d.field("sprite", &SpriteRenderer::sprite).optional().doc("PNG image drawn; none: nothing is drawn");
  d.field("color", &SpriteRenderer::color).doc("Tint multiplied into the image");
  d.field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit)
      .doc("Image pixels per world unit: the quad's size is the image size over this")
      .unit("px/world unit");
  d.field("flipX", &SpriteRenderer::flipX).doc("Mirrors the image left to right");
  d.field("flipY", &SpriteRenderer::flipY).doc("Mirrors the image top to bottom");
}

// Has its own slot although shapes use the same shader and queue, so a change to one stock
// material does not reach the other.
std::shared_ptr<Material> SpriteRenderer::defaultMaterial() const {
  std::shared_ptr<Material>& m = RenderContext::current("SpriteRenderer", __func__).stock.sprite;
  if (!m) m = stockMaterial("Transparent", 3000);
  return m;
}

void SpriteRenderer::collect(std::vector<DrawItem>& out) {
  Texture2D* tex = sprite.asset.get();
  if (!tex) return;
  // A zero or negative setting falls back to 100, which avoids dividing by zero. At 100, an image
  // 200 pixels wide gives a quad 2 units wide.
  const float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  const Vec2 size(static_cast<float>(tex->width()) / ppu, static_cast<float>(tex->height()) / ppu);
  if (tex != builtFor_ || !(color == builtColor_) || size != builtSize_ || flipX != builtFlipX_ ||
      flipY != builtFlipY_) {
    const Vec2 h = size * 0.5f;
    // Corners run bottom left, bottom right, top right, top left. The UVs below follow the same
    // order, and the two triangles share the diagonal from 0 to 2.
    quad_.positions = {{-h.x, -h.y, 0}, {h.x, -h.y, 0}, {h.x, h.y, 0}, {-h.x, h.y, 0}};
    // A flip swaps the two ends of a UV axis and leaves the positions alone: flipX gives u0 = 1
    // and u1 = 0, so the left edge shows the image's right side.
    const float u0 = flipX ? 1.0f : 0.0f, u1 = 1.0f - u0, v0 = flipY ? 1.0f : 0.0f, v1 = 1.0f - v0;
    quad_.uvs = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    quad_.colors.assign(4, toColor32(color));
    quad_.normals.assign(4, Vec3(0, 0, -1));
    quad_.indices = {0, 1, 2, 0, 2, 3};
    quad_.markChanged();
    // Remember every input tested above; one left out would rebuild the quad each frame or miss a
    // change.
    builtFor_ = tex;
    builtColor_ = color;
    builtSize_ = size;
    builtFlipX_ = flipX;
    builtFlipY_ = flipY;
  }
  // A material set on the renderer is used as it is: the sprite then decides the quad's size but
  // is not put into the material as its texture.
  if (material.asset) {
    emit(out, quad_, object().localToWorld());
    return;
  }
  // Without a material of its own, each sprite gets the stock sprite material showing its texture.
  if (!perSprite_) {
    auto stock = defaultMaterial();
    if (!stock) return;
    // A copy, because the stock material is shared and setting this sprite's texture on it would
    // change the others too. It is kept for later frames.
    perSprite_ = std::make_shared<Material>(*stock);
  }
  if (perSprite_->mainTexture().get() != tex) perSprite_->setMainTexture(sprite.asset);
  // Added directly, as emit would pick the shared stock material when none is set.
  out.push_back(DrawItem{&quad_, perSprite_.get(), object().localToWorld(), layer, sortingOrder});
}

// --- ShapeRenderer ---

void ShapeRenderer::describe(Describe<ShapeRenderer>& d) {
  d.doc("A flat 2D shape in the object's xy plane in one colour: walls, markers, hints");
  d.base<Renderer>();
  d.field("shape", &ShapeRenderer::shape)
      .doc("What is drawn: a filled polygon, a polyline strip, a disc or a rounded rectangle");
  d.field("points", &ShapeRenderer::points).doc("Polygon and Polyline: the [x, y] points in order").unit("local units");
  d.field("width", &ShapeRenderer::width).doc("Polyline: width of the strip").unit("local units");
  d.field("closed", &ShapeRenderer::closed).doc("Polyline: joins the last point back to the first");
  d.field("radius", &ShapeRenderer::radius).doc("Disc: its radius; RoundedRect: the corner radius").unit("local units");
  d.field("segments", &ShapeRenderer::segments)
      .between(0, 1024)
      .doc("Disc: segments around it; RoundedRect: segments for all four corners together");
  d.field("size", &ShapeRenderer::size).doc("RoundedRect: full width and height").unit("local units");
  d.field("color", &ShapeRenderer::color).doc("Colour of the whole shape (alpha blends)");
}

std::shared_ptr<Material> ShapeRenderer::defaultMaterial() const {
  std::shared_ptr<Material>& m = RenderContext::current("ShapeRenderer", __func__).stock.shape;
  if (!m) m = stockMaterial("Transparent", 3000);
  return m;
}

// Compares a snapshot of all the shape's settings with the one last built and rebuilds on a
// difference. The colour is compared as bytes, so a change too small to alter a byte costs
// nothing. hasMesh_ covers the first call, when there is no earlier build to compare with.
const Mesh& ShapeRenderer::mesh() {
  Built now{shape, points, width, radius, closed, segments, size, toColor32(color)};
  if (hasMesh_ && now == built_) return mesh_;
  switch (shape) {
    case ShapeKind::Polygon: buildPolygon(points, now.color, mesh_); break;
    case ShapeKind::Polyline: buildPolyline(points, width, closed, now.color, mesh_); break;
    case ShapeKind::Disc: buildDisc(radius, segments, now.color, mesh_); break;
    // The segment count is for the whole outline, so each corner gets a quarter, rounded down but
    // at least one: 30 gives 7 per corner, and 3 gives 1.
    case ShapeKind::RoundedRect: buildRoundedRect(size, radius, std::max(segments / 4, 1), now.color, mesh_); break;
  }
  // Moved only after the switch, which still reads the colour from it.
  built_ = std::move(now);
  hasMesh_ = true;
  return mesh_;
}

void ShapeRenderer::collect(std::vector<DrawItem>& out) {
  const Mesh& m = mesh();
  // Settings that produce no triangles add no item.
  if (m.indices.empty()) return;
  emit(out, m, object().localToWorld());
}

// --- Light ---

void Light::describe(Describe<Light>& d) {
  d.doc("A directional light along its object's forward axis; the first enabled one lights the frame");
  d.field("color", &Light::color).doc("Colour of the light");
  d.field("intensity", &Light::intensity).doc("Scales the light's colour");
  d.field("ambientColor", &Light::ambientColor).doc("Light that reaches every face, lit or not");
}

// Without a MeshFilter collect silently adds nothing, so the scene check asks for one beforehand.
void MeshRenderer::check(SceneCheck& check) const {
  check.needOnObject<MeshFilter>(*this, "MeshFilter", "there is no mesh to draw");
}

}  // namespace pl
