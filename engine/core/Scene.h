#pragma once
// The loaded scene: owns its objects, answers queries, copies and destroys objects.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace pl {

class Engine;

class Scene {
 public:
  Scene(Engine& engine, bool isTemplateStore);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return *engine_; }
  bool isTemplateStore() const { return templateStore_; }

  // A new empty object, woken at once (it has no components yet).
  Object* createObject(std::string name, Object* parent = nullptr);
  // Copies an object tree with all components and field values; references that point inside
  // the copied tree are remapped onto the copy. The copy is woken before this returns; its
  // creation steps run at the start of the next frame.
  Object* instantiate(const Object& original, Object* parent = nullptr);
  Object* instantiate(const Object& original, const Vec3& position, const Quat& rotation, Object* parent = nullptr);

  // Deferred to the end of the frame; the object answers calls until then.
  void destroy(Object* object);
  void destroy(Component* component);

  // Queries over live components on active objects, in scene order.
  template <class T>
  T* findFirst() const {
    for (const auto& o : objects_) {
      if (!queryable(*o)) continue;
      for (const auto& c : o->components())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> findAll() const {
    std::vector<T*> out;
    for (const auto& o : objects_) {
      if (!queryable(*o)) continue;
      for (const auto& c : o->components())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  Object* findWithTag(const std::string& tag) const;
  std::vector<Object*> findAllWithTag(const std::string& tag) const;
  // A root object by name, or a path "Root/Child/..."; inactive objects included.
  Object* find(const std::string& path) const;
  // First object of that name anywhere, inactive ones included.
  Object* findByName(const std::string& name) const;
  std::vector<Object*> roots() const;
  const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
  std::size_t objectCount() const { return objects_.size(); }

  // The host's frame steps (Engine::step calls them in order).
  void runCreationSteps();
  void runUpdates();
  void runLateUpdates();
  void freeDestroyed();
  // Destroys and frees every object (those kept across scene loads too, unless keepSurvivors).
  void clear(bool keepSurvivors);

  // For loaders: build objects silently, then wake the finished trees in one go.
  Object* constructObject(std::string name, Object* parent);
  void finishConstruction(const std::vector<Object*>& roots);
  // A copy under construction (references remapped, not yet woken).
  Object* constructCopy(const Object& original, Object* parent);
  // Frees trees that failed to load, without running any of their steps.
  void discardConstruction(const std::vector<Object*>& roots);

 private:
  friend class Object;
  bool queryable(const Object& o) const { return !templateStore_ && !o.constructing_ && o.activeInHierarchy(); }
  Object* copyWithFields(const Object& original);
  Object* copyTree(const Object& original, Object* parent, std::vector<std::pair<const Object*, Object*>>& map);
  void collectSteppable(std::vector<Component*>& out) const;
  void runStep(Component* c, const char* stepName, void (Component::*step)());
  static std::vector<Object*> treeOf(Object* root);
  void notifyDestruction(const std::vector<Object*>& tree);
  void freeNow(Object* root, const std::vector<Object*>& tree);

  Engine* engine_;
  bool templateStore_;
  std::uint64_t nextId_ = 1;
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Object*> pendingObjects_;
  std::vector<Component*> pendingComponents_;
  std::vector<Component*> scratch_;
};

// The run-event broadcast: query the scene, keep the components implementing I, fix the list,
// then call the operation on each. Components created by a responder are not called; ones a
// responder destroys still are (destruction waits for the end of the frame).
template <class I>
void broadcast(const Scene& scene, void (I::*operation)()) {
  const std::vector<I*> receivers = scene.findAll<I>();
  for (I* r : receivers) (r->*operation)();
}

}  // namespace pl
