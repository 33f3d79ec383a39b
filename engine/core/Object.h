#pragma once
// [SECTION] Objects
// An object has a name, a tag, an active flag, a transform (local position, rotation as a unit
// quaternion, local scale, a parent) and components. Objects are owned by their Scene; hold a
// Ref<Object> across frames, never a raw pointer.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SourceSpot.h"

namespace pl {

class Scene;
class Engine;

class Object : public Tracked {
 public:
  ~Object() override;

  std::uint64_t id() const { return id_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  Scene& scene() const { return *scene_; }
  Engine& engine() const;
  // Template objects sit in the engine's template store: never stepped, never found by queries.
  bool isTemplate() const;

  // Transform, local to the parent.
  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(const Vec3& p) { localPosition_ = p; }
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(const Quat& q) { localRotation_ = glm::normalize(q); }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(const Vec3& s) { localScale_ = s; }

  // Transform in world space.
  Mat4 localToWorld() const;
  Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  Vec3 position() const;
  void setPosition(const Vec3& world);
  Quat rotation() const;
  void setRotation(const Quat& world);
  Vec3 lossyScale() const;
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }

  // Hierarchy.
  Object* parent() const { return parent_; }
  // keepWorldPose: the object stays where it is in the world; otherwise its local pose is kept.
  void setParent(Object* parent, bool keepWorldPose = true);
  const std::vector<Object*>& children() const { return children_; }
  Object* child(const std::string& name) const;
  // A descendant by a path of names ("Panel/Button").
  Object* find(const std::string& path) const;
  std::string path() const;  // names from the root, joined by '/'

  // Activation.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void setActive(bool active);

  // Survives scene loads (only the web portal manager needs it).
  void keepAcrossSceneLoads();
  bool keptAcrossSceneLoads() const { return keep_; }

  // Components.
  template <class T>
  T* addComponent() {
    auto c = std::make_unique<T>();
    T* raw = c.get();
    attach(std::move(c));
    return raw;
  }
  Component* addComponent(const TypeInfo& type);
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth-first; inactive ones only if asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (Object* c : children_)
      if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  Component* getComponent(const std::string& typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Sends a named message to every component of this object that has an operation of that name.
  void sendMessage(const std::string& operation, const std::any& argument = {});

  bool isDestroyed() const { return destroyed_; }

  // Where scene data gave this object (SourceSpot.h).
  const SourceSpot& source() const { return source_; }
  void setSource(SourceSpot spot) { source_ = std::move(spot); }

 private:
  friend class Scene;
  friend class Component;
  Object(Scene& scene, std::uint64_t id, std::string name);
  void attach(std::unique_ptr<Component> c);
  void syncSubtree();

  Scene* scene_;
  std::uint64_t id_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool keep_ = false;
  bool destroyed_ = false;
  bool constructing_ = false;  // being built by a loader or a copy: no notifications yet
  Vec3 localPosition_{0.0f};
  Quat localRotation_ = identityQuat();
  Vec3 localScale_{1.0f};
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  SourceSpot source_;
};

}  // namespace pl
