/*
 * Runs the checks of components and registered file checks over object trees and gathers their
 * findings, sorted by place. SceneCheck flattens the trees once for the checks to walk. Each
 * report() picks the most exact source spot it can find, with the file itself as the last resort.
 * checkTrees() drives the whole run and returns the sorted list.
 */
#include "engine/core/SceneCheck.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Scene.h"

namespace pl {

// Empty parts are left out with their separators: object "A/B" and field "speed" without a
// component give "object 'A/B', field 'speed': " before the message.
std::string CheckFinding::text() const {
  std::string out = at.known() ? at.text() + ": " : std::string();
  std::string subject;
  if (!object.empty()) subject += "object '" + object + "'";
  if (!component.empty()) subject += (subject.empty() ? "" : ", ") + std::string("component '") + component + "'";
  if (!field.empty()) subject += (subject.empty() ? "" : ", ") + std::string("field '") + field + "'";
  if (!subject.empty()) out += subject + ": ";
  return out + message;
}

namespace {
// An object that code made at load (a track's walls and checkpoints) has no line of its own: it
// is named by the nearest ancestor that the file gave.
SourceSpot spotOf(const Object& object) {
  for (const Object* o = &object; o; o = o->parent())
    if (o->source().known()) return o->source();
  return {};
}
}  // namespace

SceneCheck::SceneCheck(const Scene& scene, std::vector<const Object*> roots, SourceSpot file, bool isScene)
    : scene_(scene), roots_(std::move(roots)), file_(std::move(file)), isScene_(isScene) {
  // Reads the member roots_, as the parameter has been moved from. Reverse pushing keeps parents
  // before children and siblings in order.
  std::vector<const Object*> stack(roots_.rbegin(), roots_.rend());
  while (!stack.empty()) {
    const Object* o = stack.back();
    stack.pop_back();
    objects_.push_back(o);
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
  }
}

void SceneCheck::report(const Object& object, std::string message) {
  SourceSpot at = spotOf(object);
  findings_.push_back({at.known() ? std::move(at) : file_, object.path(), "", "", std::move(message)});
}

void SceneCheck::report(const Component& component, const std::string& field, std::string message) {
  // Goes from exact to general: the component's spot for this field, then the nearest object with
  // a known spot, then the file.
  SourceSpot at = component.source(field);
  if (!at.known()) at = spotOf(component.object());
  if (!at.known()) at = file_;
  findings_.push_back({std::move(at), component.object().path(), component.typeName(), field, std::move(message)});
}

void SceneCheck::report(std::string message) { findings_.push_back({file_, "", "", "", std::move(message)}); }

void checkSiblingNames(SceneCheck& check) {
  const auto compare = [&check](const std::vector<const Object*>& siblings) {
    // A fresh map for each sibling list, so equal names under different parents do not clash. Of
    // three siblings named "Wall", the second and third are reported, both against the first.
    std::unordered_map<std::string, const Object*> first;
    for (const Object* o : siblings) {
      const auto [it, isNew] = first.emplace(o->name(), o);
      if (isNew) continue;
      const std::string where = it->second->source().text();
      check.report(*o, "has the name of a sibling" + (where.empty() ? "" : " (" + where + ")") +
                           ": a reference by path finds only the first");
    }
  };
  compare(check.roots());
  for (const Object* o : check.objects())
    compare(std::vector<const Object*>(o->children().begin(), o->children().end()));
}

std::vector<CheckFinding> checkTrees(const Scene& scene, const std::vector<const Object*>& roots,
                                     const std::string& file, bool isScene) {
  SceneCheck check(scene, roots, {std::make_shared<const std::string>(file), 1}, isScene);
  for (const Object* o : check.objects())
    for (const auto& c : o->components()) c->check(check);
  for (const auto& [name, fileCheck] : ComponentRegistry::instance().checks()) fileCheck(check);
  // In the order of the files' lines, the way one reads them.
  std::vector<CheckFinding> out = check.findings();
  // The stable sort keeps findings on the same line in the order they were reported. One without a
  // file compares as an empty name and comes first.
  std::stable_sort(out.begin(), out.end(), [](const CheckFinding& a, const CheckFinding& b) {
    const std::string fa = a.at.file ? *a.at.file : std::string(), fb = b.at.file ? *b.at.file : std::string();
    return fa != fb ? fa < fb : a.at.line < b.at.line;
  });
  return out;
}

}  // namespace pl
