/*
 * Converts points between world space, the camera's viewport and pixels, with matrices built
 * afresh from the CameraView fields on each call. World points go through view and projection to
 * the viewport and then to pixels; the way back solves for the eye-space point and undoes the
 * view. Both directions take z as the distance ahead of the camera, so the z flip must stay the
 * same in each.
 */
#include "engine/render/CameraMath.h"

#include <glm/gtc/matrix_transform.hpp>

namespace pl {

Mat4 CameraView::viewMatrix() const {
  // World to camera space, then flip z: GL's eye space looks down -z, our cameras look down +z.
  const Mat4 camToWorld = glm::translate(Mat4(1.0f), position) * glm::mat4_cast(rotation);
  return glm::scale(Mat4(1.0f), Vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(camToWorld);
}

Mat4 CameraView::projectionMatrix() const {
  const float a = aspect();
  if (orthographic) {
    const float h = orthographicSize;
    return glm::ortho(-h * a, h * a, -h, h, nearClip, farClip);
  }
  return glm::perspective(glm::radians(fieldOfView), a, nearClip, farClip);
}

// With the default view, the world point (5, 0, 0) has eye (5, 0, -10) and gives (1, 0.5, 10).
Vec3 CameraView::worldToViewportPoint(const Vec3& world) const {
  const Vec4 eye = viewMatrix() * Vec4(world, 1.0f);
  const Vec4 clip = projectionMatrix() * eye;
  // A perspective w is 0 in the camera's own plane; dividing by 1 there keeps the result finite.
  const float w = clip.w != 0.0f ? clip.w : 1.0f;
  return Vec3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, -eye.z);
}

Vec3 CameraView::worldToScreenPoint(const Vec3& world) const {
  const Vec3 v = worldToViewportPoint(world);
  return Vec3(pixelRect.x + v.x * pixelRect.width, pixelRect.y + v.y * pixelRect.height, v.z);
}

Vec3 CameraView::viewportToWorldPoint(const Vec3& vp) const {
  // Depth vp.z in front of the camera: find the eye-space point, then back to world.
  const float ndcX = vp.x * 2.0f - 1.0f, ndcY = vp.y * 2.0f - 1.0f;
  Vec3 eye;
  if (orthographic) {
    eye = Vec3(ndcX * orthographicSize * aspect(), ndcY * orthographicSize, -vp.z);
  } else {
    const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    eye = Vec3(ndcX * t * aspect() * vp.z, ndcY * t * vp.z, -vp.z);
  }
  return Vec3(glm::inverse(viewMatrix()) * Vec4(eye, 1.0f));
}

Vec3 CameraView::screenToWorldPoint(const Vec3& s) const {
  const float w = pixelRect.width != 0 ? pixelRect.width : 1.0f, h = pixelRect.height != 0 ? pixelRect.height : 1.0f;
  return viewportToWorldPoint(Vec3((s.x - pixelRect.x) / w, (s.y - pixelRect.y) / h, s.z));
}

}  // namespace pl
