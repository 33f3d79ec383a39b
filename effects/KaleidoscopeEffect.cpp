/*
 * Draws a kaleidoscope from a camera's picture, either from a source image into a destination
 * image or back over the target the picture was read from. Both components turn their settings
 * into KaleidoscopeParams, let buildKaleidoscope fill a vertex list and send that list through
 * immediate mode with a material whose main texture is the picture. The material is held per
 * engine and per component class, so instances of a class share it: drawing makes it on demand and
 * onDisable drops it.
 */
#include "effects/KaleidoscopeEffect.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Immediate.h"

namespace game {
namespace {

// A template because effectType is declared in each component with an enum of its own, while the
// other fields come from KaleidoscopeSettings.
template <class T>
void describeSettings(pl::Describe<T>& d) {
  d.field("effectType", &T::effectType)
      .doc(
          "Pattern: Circle (a fan of wedges), Triangle60Tiling (a hexagon of equilateral triangles) or Triangle90Tiling (a square of right isosceles triangles)");
  d.field("number", &T::number).doc("Circle: wedges (at least 4, even); tilings: rings of triangles (at least 1)");
  d.field("center", &T::center).doc("Centre of the mirrored region, as a fraction of the picture").unit("0-1");
  d.field("radius", &T::radius).doc("Size of the pattern").unit("picture heights");
  d.field("angle", &T::angle).doc("Turn of the pattern, clockwise from up").unit("degrees");
  d.field("scale", &T::scale).doc("Zoom of the mirrored region: source offsets are screen offsets divided by it");
  d.field("shader", &T::shader).optional().doc("Shader drawing the pattern; none: the stock \"Kaleidoscope\" shader");
}

KaleidoscopeParams paramsOf(int effectType, const KaleidoscopeSettings& s, float aspect) {
  KaleidoscopeParams p;
  p.effectType = effectType;
  p.number = s.number;
  p.center = s.center;
  p.radius = s.radius;
  p.angle = s.angle;
  p.scale = s.scale;
  p.aspect = aspect;
  return p;
}

// The class-wide material, made from the first drawing instance's shader.
void ensureMaterial(std::shared_ptr<pl::Material>& material, const KaleidoscopeSettings& s) {
  // An existing material wins, so a later instance with a different shader still draws with the
  // first one's until a disable clears it.
  if (material) return;
  std::shared_ptr<pl::Shader> shader = s.shader.asset ? s.shader.asset : pl::Shader::find("Kaleidoscope");
  // When no shader is found the material stays null, and the frame then shows just the black
  // clear.
  if (shader) material = std::make_shared<pl::Material>(shader);
}

// Non-owning: the camera owns its images; the material lets go of it after the draw.
std::shared_ptr<pl::Texture> borrowed(pl::Texture& t) {
  // The aliasing constructor with an empty owner yields a pointer to t that has no reference
  // count, so dropping it never deletes the texture.
  return std::shared_ptr<pl::Texture>(std::shared_ptr<void>(), &t);
}

void drawPattern(pl::Material* material, pl::Texture& source, const std::vector<KaleidoscopeVertex>& vertices) {
  if (!material) return;
  material->setMainTexture(borrowed(source));
  pl::Immediate::setPass(*material);
  drawKaleidoscopeTriangles(vertices);
  // The material outlives this draw, and the borrowed pointer does not keep the image alive, so it
  // must not stay set.
  material->setMainTexture(nullptr);
}

// The class-wide drawing material of Effect, one per engine.
template <class Effect>
struct ClassMaterial {
  // Effect appears in no member: it makes the two components' holders different types, so lookups
  // by type keep their materials apart.
  std::shared_ptr<pl::Material> material;
};

// Looked up without making it: asking makes no material.
template <class Effect>
std::shared_ptr<pl::Material> currentClassMaterial(const char* call) {
  // The static accessors have no instance to take an engine from, so they depend on the current
  // one and throw without it.
  const pl::Engine* engine = pl::Engine::current();
  if (!engine) throw std::logic_error(std::string(call) + ": no current engine (the material belongs to one)");
  const ClassMaterial<Effect>* held = engine->modules().find<ClassMaterial<Effect>>();
  return held ? held->material : nullptr;
}

}  // namespace

// Expects whole triangles, so the vertex count must be a multiple of three; an empty list gives an
// empty begin/end pair.
void drawKaleidoscopeTriangles(const std::vector<KaleidoscopeVertex>& vertices) {
  pl::Immediate::begin(pl::Immediate::Mode::Triangles);
  pl::Immediate::color(pl::Color{1, 1, 1, 1});
  for (const KaleidoscopeVertex& v : vertices) {
    pl::Immediate::texCoord(v.uv);
    pl::Immediate::vertex(v.position);
  }
  pl::Immediate::end();
}

// --- KaleidoscopeEffect ---

std::shared_ptr<pl::Material> KaleidoscopeEffect::material() {
  return currentClassMaterial<KaleidoscopeEffect>("KaleidoscopeEffect::material");
}

// Returns a reference into the engine's holder, so what ensureMaterial assigns through it is seen
// by the other instances of the class.
std::shared_ptr<pl::Material>& KaleidoscopeEffect::m_Material() const {
  return engine().modules().get<ClassMaterial<KaleidoscopeEffect>>().material;
}

void KaleidoscopeEffect::describe(pl::Describe<KaleidoscopeEffect>& d) {
  d.doc("A kaleidoscope image effect on a camera: mirrors one region of its picture into a pattern");
  describeSettings(d);
}

KaleidoscopeParams KaleidoscopeEffect::Params(float aspect) const {
  return paramsOf(static_cast<int>(effectType), *this, aspect);
}

void KaleidoscopeEffect::onDisable() {
  // Uses find instead of get, so disabling an effect that never drew does not create a holder just
  // to empty it.
  if (auto* held = engine().modules().find<ClassMaterial<KaleidoscopeEffect>>()) held->material.reset();
}

void KaleidoscopeEffect::onRenderImage(pl::RenderTexture& source, pl::RenderTexture& destination) {
  ensureMaterial(m_Material(), *this);
  const float w = static_cast<float>(pl::Graphics::screenWidth()), h = static_cast<float>(pl::Graphics::screenHeight());
  // Height over width, taken from the screen and not from destination: 1920x1080 gives 0.5625. A
  // zero width falls back to 1 instead of dividing by zero.
  const float aspect = w > 0 ? h / w : 1.0f;

  // Bound before the clear below, which would otherwise wipe whichever target was bound before.
  pl::Graphics::setRenderTarget(&destination);
  pl::Immediate::pushMatrix();
  pl::Immediate::loadOrtho();
  pl::Immediate::clear(true, true, pl::Color{0, 0, 0, 1});
  // buildKaleidoscope appends, so last frame's triangles have to go first; clearing the vector
  // keeps its capacity for reuse.
  vertices_.clear();
  buildKaleidoscope(Params(aspect), vertices_);
  drawPattern(m_Material().get(), source, vertices_);
  pl::Immediate::popMatrix();
  pl::Graphics::setRenderTarget(nullptr);
}

// --- KaleidoscopeIndieEffect ---

std::shared_ptr<pl::Material> KaleidoscopeIndieEffect::material() {
  return currentClassMaterial<KaleidoscopeIndieEffect>("KaleidoscopeIndieEffect::material");
}

std::shared_ptr<pl::Material>& KaleidoscopeIndieEffect::m_Material() const {
  return engine().modules().get<ClassMaterial<KaleidoscopeIndieEffect>>().material;
}

void KaleidoscopeIndieEffect::describe(pl::Describe<KaleidoscopeIndieEffect>& d) {
  d.doc("A kaleidoscope post-render hook: copies the camera's pixels and draws the pattern back over the same target");
  describeSettings(d);
}

KaleidoscopeParams KaleidoscopeIndieEffect::Params(float aspect) const {
  return paramsOf(static_cast<int>(effectType), *this, aspect);
}

void KaleidoscopeIndieEffect::onDisable() {
  if (auto* held = engine().modules().find<ClassMaterial<KaleidoscopeIndieEffect>>()) held->material.reset();
}

void KaleidoscopeIndieEffect::FitCachedTexture(const pl::FloatRect& rect) {
  // Comparing whole pixels avoids a new texture for sub-pixel changes: widths 639.6 and 640.3 both
  // round to 640 and keep the old one.
  const int w = static_cast<int>(std::lround(rect.width)), h = static_cast<int>(std::lround(rect.height));
  if (!cachedTexture_ || cachedTexture_->width() != w || cachedTexture_->height() != h) {
    cachedTexture_ = std::make_shared<pl::Texture2D>(w, h);
    // Source points can fall outside 0-1, for example with a centre near the border; clamping
    // repeats the edge pixels there instead of wrapping to the opposite side.
    cachedTexture_->setWrapMode(pl::WrapMode::Clamp);
  }
}

void KaleidoscopeIndieEffect::onPostRender() {
  ensureMaterial(m_Material(), *this);
  const auto* camera = object().getComponent<pl::Camera>();
  // Leaves before pushMatrix, so the matrix stack stays balanced on this path.
  if (!camera) return;
  const pl::FloatRect rect = camera->pixelRect();
  FitCachedTexture(rect);
  // The camera's picture sits in the current viewport: its own rectangle when it draws straight to
  // its target, or the whole of its intermediate image when it also has image effects.
  const pl::FloatRect& vp = pl::Graphics::viewport();
  // The origin comes from the viewport but the size from the fitted texture, which follows the
  // camera's rectangle.
  cachedTexture_->readPixels(static_cast<int>(std::lround(vp.x)), static_cast<int>(std::lround(vp.y)),
                             cachedTexture_->width(), cachedTexture_->height(), 0, 0);
  cachedTexture_->apply();
  // Uses the camera's own rectangle, unlike the image effect, which uses the screen: a 640x480
  // rectangle gives 0.75.
  const float aspect = rect.width > 0 ? rect.height / rect.width : 1.0f;

  pl::Immediate::pushMatrix();
  pl::Immediate::loadOrtho();
  // This clears the same target the pixels were read from, so the copy above has to be finished by
  // now.
  pl::Immediate::clear(true, true, pl::Color{0, 0, 0, 1});
  vertices_.clear();
  buildKaleidoscope(Params(aspect), vertices_);
  if (const std::shared_ptr<pl::Material>& material = m_Material()) {
    // The texture has shared ownership, so the material may keep it after the draw and needs no
    // reset as the borrowed image does.
    material->setMainTexture(cachedTexture_);
    pl::Immediate::setPass(*material);
    drawKaleidoscopeTriangles(vertices_);
  }
  pl::Immediate::popMatrix();
}

void KaleidoscopeEffect::check(pl::SceneCheck& check) const {
  check.needOnObject<pl::Camera>(*this, "Camera", "an image effect runs only after its camera renders");
}

void KaleidoscopeIndieEffect::check(pl::SceneCheck& check) const {
  check.needOnObject<pl::Camera>(*this, "Camera", "a post-render effect runs only after its camera renders");
}

}  // namespace game
