#pragma once
// Scene data files (JSON). A scene file:
//   { "objects": [ OBJECT, ... ] }
// OBJECT:
//   { "name": "Player", "tag": "T", "active": true, "keepAcrossLoads": false,
//     "position": [x, y, z], "rotation": [x, y, z] (degrees) or [x, y, z, w], "scale": [x, y, z],
//     "components": [ { "type": "TypeName", "enabled": true, "field": value, ... } ],
//     "children": [ OBJECT, ... ] }
// or an instance of a template file (whose whole content is one OBJECT):
//   { "template": "templates/Player.json", "name": ..., "position": ..., (other OBJECT keys),
//     "overrides": [ { "object": "Child/Path", "component": "TypeName", "fields": { ... } } ] }
// "components" and "children" of an instance are added to the copy. References in a file point at
// objects of the same file by path from its roots ("Canvas/Panel"), or "." / "./Child" from the
// object that holds the field. Files are held to the bounds of DataLimits.h and to those their
// fields declare; the names they give resolve inside the asset folder (AssetPath.h).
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
