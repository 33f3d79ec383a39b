/*
 * Draws one camera's view of a list of items. Each render takes a snapshot of the camera's pose
 * and projection, filters the items by layer and visibility while choosing a level of detail,
 * sorts what is left and draws it, then runs the post-render hooks and the image effects. The
 * lists and images used on the way are members, so their storage carries over from frame to frame.
 * The list of items must stay unchanged during render(), because the sorted list points into it.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/render/CameraShake.h"
#include "engine/render/Frustum.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace pl {

// The target texture is not among these fields; it is set through setTargetTexture().
void Camera::describe(Describe<Camera>& d) {
  d.doc(
      "Draws the renderers of its culling mask into its target rectangle, then runs its object's image effects and post-render hooks");
  d.field("orthographic", &Camera::orthographic).doc("Orthographic projection; false: perspective");
  d.field("orthographicSize", &Camera::orthographicSize)
      .doc("Half the view's height when orthographic")
      .unit("world units");
  d.field("fieldOfView", &Camera::fieldOfView).doc("Vertical field of view when perspective").unit("degrees");
  d.field("nearClipPlane", &Camera::nearClipPlane).doc("Distance of the near clip plane").unit("world units");
  d.field("farClipPlane", &Camera::farClipPlane).doc("Distance of the far clip plane").unit("world units");
  d.field("sphericalFarCulling", &Camera::sphericalFarCulling)
      .doc(
          "Perspective only: also leaves out meshes and cull ranges wholly farther than farClipPlane from the camera, for scenes whose fog is full there");
  d.field("opaqueFrontToBack", &Camera::opaqueFrontToBack)
      .doc(
          "Draws opaque meshes of one queue and order nearest first, so what they hide is not shaded; off: scene order");
  d.field("clearFlags", &Camera::clearFlags)
      .doc("What is cleared before drawing: colour and depth, depth only, or nothing");
  d.field("backgroundColor", &Camera::backgroundColor).doc("Clear colour when clearFlags is SolidColor");
  d.field("depth", &Camera::depth).doc("Cameras draw in order of depth, lowest first");
  d.field("cullingMask", &Camera::cullingMask).doc("Bit n set: draws renderers on layer n (-1: all layers)");
  d.field("rect", &Camera::rect)
      .doc("x, y, width, height of the drawn rectangle as fractions of the target, from its bottom-left")
      .unit("0-1");
}

FloatRect Camera::pixelRect() const {
  const float w = static_cast<float>(target_ ? target_->width() : Graphics::screenWidth());
  const float h = static_cast<float>(target_ ? target_->height() : Graphics::screenHeight());
  // Fractions outside 0..1 are clipped to the target, as a viewport cannot leave it.
  const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  // Both edges are clamped, not the size, so a rectangle hanging over the side loses the part
  // outside. With x -0.25 and width 0.5 on a target 800 wide, the edges become 0 and 0.25, giving
  // 200 pixels from the left.
  const float x1 = std::clamp(rect.x + rect.z, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.w, 0.0f, 1.0f);
  return FloatRect{x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }
float Camera::aspect() const {
  const FloatRect r = pixelRect();
  // A rectangle without height gives 1 instead of a division by zero.
  return r.height > 0 ? r.width / r.height : 1.0f;
}

CameraView Camera::view() const {
  CameraView v;
  v.position = object().position();
  v.rotation = object().rotation();
  // A shaker on this object or above it moves the camera for this frame only; the transform
  // itself is never touched, so the pose is restored by construction.
  for (const Object* o = &object(); o; o = o->parent()) {
    // The nearest active shaker wins and the others above it add nothing; a disabled one is passed
    // over and the search goes on upwards.
    if (auto* shaker = o->getComponent<CameraShaker>(); shaker && shaker->isActiveAndEnabled()) {
      // The offset is along the camera's own axes, so it is turned by the rotation before the
      // shake changes that.
      v.position += v.rotation * shaker->positionOffset();
      v.rotation = v.rotation * eulerDegrees(shaker->rotationOffset());
      break;
    }
  }
  v.orthographic = orthographic;
  v.orthographicSize = orthographicSize;
  v.fieldOfView = fieldOfView;
  v.nearClip = nearClipPlane;
  v.farClip = farClipPlane;
  v.pixelRect = pixelRect();
  return v;
}

namespace {

// Creates the image on first use and afterwards brings the existing one to the wanted size and
// depth. It returns the caller's own pointer, so the image stays in the camera's member.
std::shared_ptr<RenderTexture>& sized(std::shared_ptr<RenderTexture>& rt, int w, int h, bool depth) {
  if (!rt) rt = std::make_shared<RenderTexture>(w, h, depth);
  rt->setSize(w, h);
  rt->setDepth(depth);
  rt->setWrapMode(WrapMode::Clamp);
  return rt;
}

}  // namespace

void Camera::render(const std::vector<DrawItem>& items) {
  const CameraView v = view();
  const FloatRect rectPx = v.pixelRect;
  // At least one pixel each way, so a rectangle that rounds to nothing still gives the effect
  // images a size.
  const int w = std::max(1, static_cast<int>(std::lround(rectPx.width)));
  const int h = std::max(1, static_cast<int>(std::lround(rectPx.height)));

  std::vector<ImageEffect*>& effects = effects_;
  std::vector<PostRenderHook*>& hooks = hooks_;
  effects.clear();
  hooks.clear();
  // The lists are rebuilt on each render, so components added, removed or disabled since the last
  // one are taken into account. One component may be both an effect and a hook.
  for (const auto& c : object().components()) {
    if (!c->enabled()) continue;
    if (auto* e = dynamic_cast<ImageEffect*>(c.get())) effects.push_back(e);
    if (auto* p = dynamic_cast<PostRenderHook*>(c.get())) hooks.push_back(p);
  }

  // With effects, the camera draws into an image of its own size first.
  const bool offscreen = !effects.empty();
  if (offscreen) {
    sized(image_, w, h, true);
    Graphics::setRenderTarget(image_.get());
    // The image starts from what the target holds when the camera does not clear colour.
    Graphics::setViewport(FloatRect{0, 0, float(w), float(h)});
  } else {
    Graphics::setRenderTarget(target_.get());
    Graphics::setViewport(rectPx);
  }
  if (clearFlags == CameraClearFlags::SolidColor) Graphics::clear(true, true, backgroundColor);
  else if (clearFlags == CameraClearFlags::Depth) Graphics::clear(false, true, backgroundColor);

  const Mat4 viewMatrix = v.viewMatrix(), projection = v.projectionMatrix();
  Graphics::setCameraMatrices(viewMatrix, projection);
  Graphics::setCameraBackground(backgroundColor);
  const Mat4 clipFromWorld = projection * viewMatrix;
  const bool spherical = sphericalFarCulling && !v.orthographic;
  // The identity matrix is only a start value: worldFromMesh is set to the item's model before
  // each use.
  ViewReach reach{Mat4(1.0f), v.position, v.farClip};
  sorted_.clear();
  for (const DrawItem& it : items) {
    // The layer is checked before the shift, because shifting a 32-bit value by 32 or more is
    // undefined. A mask of 5 lets layers 0 and 2 through.
    if (!it.mesh || !it.material || it.layer < 0 || it.layer >= 32 ||
        !(static_cast<unsigned>(cullingMask) & (1u << static_cast<unsigned>(it.layer))))
      continue;
    // The level of detail first: the far mesh has bounds and cull ranges of its own.
    const Mesh* mesh = it.mesh;
    if ((it.farMesh || it.midMesh) && !v.orthographic) {
      reach.worldFromMesh = it.model;
      // Measured to the box of the item's own mesh whichever level ends up drawn, so the choice
      // does not depend on the other levels' bounds.
      const float d2 = reach.nearestDistanceSq(it.mesh->bounds());
      // The far level is tested first, as a distance beyond it would also pass the middle test.
      // With midDistance 20 and farDistance 50, a squared distance of 900 picks the middle mesh
      // and 2500 the far one.
      if (it.farMesh && d2 >= it.farDistance * it.farDistance) mesh = it.farMesh;
      else if (it.midMesh && d2 >= it.midDistance * it.midDistance) mesh = it.midMesh;
    }
    // Empty meshes and meshes wholly outside the view volume cost no draw.
    if (mesh->positions.empty() || !Frustum(clipFromWorld * it.model).intersects(mesh->bounds())) continue;
    if (spherical) {
      reach.worldFromMesh = it.model;
      if (!reach.reaches(mesh->bounds())) continue;
    }
    sorted_.push_back(Chosen{&it, mesh});
  }
  // Opaque queues first (nearest first with opaqueFrontToBack); blended ones (queue 3000 and up) far
  // to near, so they blend correctly.
  const Vec3 camPos = v.position, fwd = v.rotation * Vec3(0, 0, 1);
  // Depth of the model's origin along the view direction, not the straight distance to the mesh;
  // an origin behind the camera gives a negative value.
  auto distance = [&](const DrawItem* d) { return glm::dot(Vec3(d->model[3]) - camPos, fwd); };
  std::stable_sort(sorted_.begin(), sorted_.end(), [&](const Chosen& ca, const Chosen& cb) {
    const DrawItem *a = ca.item, *b = cb.item;
    const int qa = a->material->renderQueue, qb = b->material->renderQueue;
    // Queue comes before sorting order, and both before distance, so an explicit order holds even
    // against depth.
    if (qa != qb) return qa < qb;
    if (a->order != b->order) return a->order < b->order;
    if (qa >= 3000) return distance(a) > distance(b);
    if (opaqueFrontToBack) return distance(a) < distance(b);
    // Reporting a tie leaves the pair in scene order, because the sort is stable.
    return false;
  });
  // The eye in homogeneous world coordinates: an orthographic camera's is infinitely far behind it.
  const Vec4 eye = v.orthographic ? Vec4(-fwd, 0.0f) : Vec4(camPos, 1.0f);
  for (const Chosen& chosen : sorted_) {
    const DrawItem* d = chosen.item;
    const Mesh& mesh = *chosen.mesh;
    // A mirroring model matrix turns the faces' winding, and with it which side culling keeps.
    if (mesh.cullRanges.empty() || glm::determinant(glm::mat3(d->model)) <= 0.0f) {
      // Ranges are left out by the side they face, so a mirrored or flattened mesh is drawn whole.
      Graphics::drawMesh(mesh, *d->material, d->model);
      continue;
    }
    // Only a mesh across the volume's planes has ranges outside it.
    const Frustum local(clipFromWorld * d->model);
    // A mesh wholly inside passes no frustum below, which spares testing its ranges against the
    // planes.
    const bool whole = local.classify(mesh.bounds()) == Frustum::Inside;
    ranges_.clear();
    reach.worldFromMesh = d->model;
    // The inverse model matrix brings the eye into the mesh's own space. The orthographic eye has
    // w 0, so only its direction is transformed and the model's translation has no effect on it.
    mesh.rangesSeenFrom(glm::inverse(d->model) * eye, whole ? nullptr : &local, ranges_, spherical ? &reach : nullptr);
    Graphics::drawMesh(mesh, *d->material, d->model, ranges_);
  }

  for (PostRenderHook* p : hooks) {
    p->onPostRender();
    // A hook may set matrices of its own; restoring them gives the next hook the camera's again.
    Graphics::setCameraMatrices(viewMatrix, projection);
  }

  if (offscreen) {
    RenderTexture* src = image_.get();
    for (std::size_t i = 0; i < effects.size(); ++i) {
      // The two images alternate so that no effect reads the image it writes: three effects go
      // from image_ to ping_, to pong_ and back to ping_. They need no depth buffer.
      auto& dst = sized(i % 2 == 0 ? ping_ : pong_, w, h, false);
      effects[i]->onRenderImage(*src, *dst);
      src = dst.get();
    }
    // Effects may have changed the target and viewport, so both are set again before the last
    // image is copied into the camera's rectangle.
    Graphics::setRenderTarget(target_.get());
    Graphics::setViewport(rectPx);
    Graphics::blit(*src, target_.get(), nullptr, &rectPx);
  }
  // Leaves no camera texture bound as the target for whatever draws next.
  Graphics::setRenderTarget(nullptr);
}

}  // namespace pl
