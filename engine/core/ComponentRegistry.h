#pragma once
// Component types by name, for scene data. Each module registers its types in one function
// (registerXxxComponents) that the executables call at start, inside a Module scope that names
// the module for the field reference, and there too the checks it makes over whole files
// (SceneCheck.h).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace pl {

class SceneCheck;

class ComponentRegistry {
 public:
  static ComponentRegistry& instance();

  template <class T>
  void add() {
    add(typeInfoOf<T>());
  }
  void add(const TypeInfo& info);
  const TypeInfo* find(const std::string& name) const;
  std::vector<std::string> names() const;

  // A check over each checked file; registering a name again replaces its check.
  void addCheck(const std::string& name, std::function<void(SceneCheck&)> check) { checks_[name] = std::move(check); }
  void removeCheck(const std::string& name) { checks_.erase(name); }
  const std::map<std::string, std::function<void(SceneCheck&)>>& checks() const { return checks_; }

  // Types added while a Module is alive belong to that module ("engine/render", "run", ...).
  class Module {
   public:
    Module(ComponentRegistry& registry, std::string name);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

   private:
    ComponentRegistry& registry_;
    std::string outer_;
  };
  // The module a type was first added in; empty when it was added outside any.
  std::string moduleOf(const std::string& name) const;

 private:
  std::map<std::string, const TypeInfo*> types_;
  std::map<std::string, std::function<void(SceneCheck&)>> checks_;
  std::map<std::string, std::string> modules_;
  std::string currentModule_;
};

}  // namespace pl
