#pragma once
// Component types by name, for scene data. Each module registers its types in one function
// (registerXxxComponents) that the executables call at start.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace pl {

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

 private:
  std::map<std::string, const TypeInfo*> types_;
};

}  // namespace pl
