#pragma once
// Where scene data gave an object, a component or one of a component's fields: a file and a
// line. The loader records them, and copies keep the original's (an object copied from a
// template points into the template file), so a check that runs after a load can name the line
// a mistake is on.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pl {

struct SourceSpot {
  std::shared_ptr<const std::string> file;  // the file's display name, shared by all its spots
  int line = 0;

  bool known() const { return file != nullptr; }
  // "file:line"; empty when unknown (an object made by code).
  std::string text() const { return file ? *file + ":" + std::to_string(line) : std::string(); }
};

// A component's entry and the fields that data gave it (an override's fields point at the
// override, in the file that holds it).
struct ComponentSource {
  SourceSpot at;
  std::vector<std::pair<std::string, SourceSpot>> fields;

  // The field's spot where data gave it, else the component's.
  SourceSpot field(const std::string& name) const {
    for (const auto& [n, spot] : fields)
      if (n == name) return spot;
    return at;
  }
  void setField(const std::string& name, SourceSpot spot) {
    for (auto& [n, s] : fields)
      if (n == name) {
        s = std::move(spot);
        return;
      }
    fields.emplace_back(name, std::move(spot));
  }
};

}  // namespace pl
