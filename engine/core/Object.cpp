/*
 * Keeps a tree of objects whose local pose is the only one stored: world values are worked out by
 * walking up the parents at each call, so moving a parent moves its descendants with nothing to
 * refresh. The links in both directions are raw pointers and change together in setParent. A
 * change of parent or of the active flag ends in syncSubtree, which has the components of the
 * whole subtree update their state; a newly attached component gets the same call at once.
 */
#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace pl {

Object::Object(Scene& scene, std::uint64_t id, std::string name) : scene_(&scene), id_(id), name_(std::move(name)) {}

Object::~Object() = default;

Engine& Object::engine() const { return scene_->engine(); }

bool Object::isTemplate() const { return scene_->isTemplateStore(); }

Mat4 Object::localToWorld() const {
  Mat4 local =
      glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1.0f), localScale_);
  return parent_ ? parent_->localToWorld() * local : local;
}

// The object's own rotation and scale do not move its origin, so the parent's matrix is enough.
Vec3 Object::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }

void Object::setPosition(const Vec3& world) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
}

Quat Object::rotation() const {
  return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

void Object::setRotation(const Quat& world) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
}

// Multiplies per axis and ignores rotation; a rotated child of an unevenly scaled parent is
// sheared in localToWorld, which three factors cannot express.
Vec3 Object::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vec3 Object::transformPoint(const Vec3& local) const { return Vec3(localToWorld() * Vec4(local, 1.0f)); }

Vec3 Object::inverseTransformPoint(const Vec3& world) const { return Vec3(worldToLocal() * Vec4(world, 1.0f)); }

void Object::setParent(Object* parent, bool keepWorldPose) {
  if (parent == parent_) return;
  // Starts at the new parent itself, so parenting to oneself is refused too. A cycle would make
  // every walk up the parents endless.
  for (Object* p = parent; p; p = p->parent_)
    if (p == this) {
      warn("cannot parent '" + name_ + "' under its own descendant '" + parent->name_ + "'");
      return;
    }
  // Read before parent_ changes, because all three are computed through the old parent.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorldPose) {
    setPosition(worldPos);
    setRotation(worldRot);
    const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.0f);
    // A world scale of 6 under a parent of 2 gives a local 3; an axis the parent flattens to 0
    // gets 0 instead of a division by zero.
    localScale_ = Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                       ps.z != 0 ? worldScale.z / ps.z : 0);
  }
  // The new ancestors may be active where the old ones were not, or the reverse.
  syncSubtree();
}

Object* Object::child(const std::string& name) const {
  for (Object* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

Object* Object::find(const std::string& path) const {
  const Object* at = this;
  std::size_t start = 0;
  while (at && start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Empty parts are skipped, so "A//B" and "A/B/" both find "A/B", and an empty path gives this
    // object.
    if (!part.empty()) at = at->child(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Object*>(at);
}

std::string Object::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

bool Object::activeInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void Object::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  syncSubtree();
}

void Object::syncSubtree() {
  // Returns before the children as well, so nothing below an object under construction is notified
  // through it.
  if (constructing_) return;
  for (auto& c : components_) c->syncState();
  // Copy: a notification may reparent children.
  const std::vector<Object*> kids = children_;
  for (Object* c : kids) c->syncSubtree();
}

void Object::keepAcrossSceneLoads() {
  // Only a root can survive on its own; the whole tree goes with it.
  if (parent_) setParent(nullptr, true);
  keep_ = true;
}

Component* Object::addComponent(const TypeInfo& type) {
  if (!type.create) return nullptr;
  auto c = type.create();
  Component* raw = c.get();
  attach(std::move(c));
  return raw;
}

void Object::attach(std::unique_ptr<Component> c) {
  // The owner must be set and the component stored before syncState, which may already run code
  // that looks at the object.
  c->object_ = this;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  raw->syncState();  // a component added to a live object wakes at once
}

Component* Object::getComponent(const std::string& typeName) const {
  for (const auto& c : components_)
    if (c->typeName() == typeName) return c.get();
  return nullptr;
}

void Object::sendMessage(const std::string& operation, const std::any& argument) {
  // Take the list first: an operation may add components.
  std::vector<Component*> targets;
  // Components added by an operation are not in this list and do not get the current message.
  for (const auto& c : components_) targets.push_back(c.get());
  for (Component* c : targets) c->invoke(operation, argument);
}

}  // namespace pl
