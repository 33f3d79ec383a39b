#pragma once
// [SECTION] Checks of loaded scene data
// Mistakes that load without an error and then fail quietly: a checkpoint with no collider counts
// no laps, a label outside a canvas is never drawn, a scene whose renderers have no camera draws
// black. The runner reports them for files it is asked to check (`polyloop --check`) and, with
// --log, as warnings when a scene loads.
//
// Two kinds of check, both beside the code they are about:
//   - a component type overrides Component::check() for what its own data needs;
//   - a module registers checks over a whole file (no camera, duplicate names) with
//     ComponentRegistry::addCheck(), in the function that registers its component types.
// A finding names the file and line where data gave the object, component or field (copies of a
// template point into the template), the object's path and the field.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SourceSpot.h"

namespace pl {

class Scene;

struct CheckFinding {
  SourceSpot at;
  std::string object;  // the object's path; empty for the file as a whole
  std::string component;
  std::string field;
  std::string message;

  // "file:line: object 'A/B', component 'T', field 'f': message"
  std::string text() const;
};

class SceneCheck {
 public:
  // `roots`: the trees one file built, in `scene`. `isScene`: a scene file; false for a template
  // file checked on its own, whose place in a scene is not known.
  SceneCheck(const Scene& scene, std::vector<const Object*> roots, SourceSpot file, bool isScene);

  const Scene& scene() const { return scene_; }
  const std::vector<const Object*>& roots() const { return roots_; }
  bool isScene() const { return isScene_; }
  // Every object of the checked trees, parents before children.
  const std::vector<const Object*>& objects() const { return objects_; }
  // Every component of type T in the checked trees, in object order.
  template <class T>
  std::vector<const T*> all() const {
    std::vector<const T*> out;
    for (const Object* o : objects_)
      for (const auto& c : o->components())
        if (const auto* t = dynamic_cast<const T*>(c.get())) out.push_back(t);
    return out;
  }

  void report(const Object& object, std::string message);
  void report(const Component& component, const std::string& field, std::string message);
  // About the file as a whole (at its first line).
  void report(std::string message);

  // The first component of type T on `c`'s object; when there is none, reports that `c` needs
  // one (`kind` names it, `consequence` says what goes wrong) and returns null.
  template <class T>
  const T* needOnObject(const Component& c, const std::string& kind, const std::string& consequence) {
    if (const T* t = c.object().template getComponent<T>()) return t;
    report(c, "", "needs a " + kind + " on its object: " + consequence);
    return nullptr;
  }

  const std::vector<CheckFinding>& findings() const { return findings_; }

 private:
  const Scene& scene_;
  std::vector<const Object*> roots_;
  std::vector<const Object*> objects_;
  SourceSpot file_;
  bool isScene_;
  std::vector<CheckFinding> findings_;
};

// A check over a whole file.
using FileCheck = std::function<void(SceneCheck&)>;

// The core's own file check: two siblings (or two roots) of one name, of which a path finds
// only the first.
void checkSiblingNames(SceneCheck& check);

// Runs every component's check() and every registered file check on the trees one file built.
std::vector<CheckFinding> checkTrees(const Scene& scene, const std::vector<const Object*>& roots,
                                     const std::string& file, bool isScene);

}  // namespace pl
