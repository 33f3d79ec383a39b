#pragma once
// Scene data files (JSON): scenes, templates, overrides and references, described in docs/FORMATS.md.
#include <string>

namespace pl {

class Engine;
class Object;
class Scene;
struct TemplateTree;

// Builds the objects of a scene file into the scene (throws DataError; nothing is left behind).
void loadSceneFile(Engine& engine, Scene& scene, const std::string& file, const std::string& displayName);
// The same from a text already in memory (tools, tests, fuzzing).
void loadSceneText(Engine& engine, Scene& scene, const std::string& text, const std::string& displayName);
// Builds a template file's object into the template store and returns its root and the size of
// its tree. `depth`: how deep the instance that names it sits (its objects count on from there).
TemplateTree loadTemplateFile(Engine& engine, const std::string& file, const std::string& displayName, int depth = 0);

}  // namespace pl
