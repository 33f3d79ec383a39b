#pragma once
// [SECTION] The field reference and the data schema, written from the registered types
// Both come from the components' describe() alone (descriptions, units, bounds, defaults), so they
// cannot drift from the loader: docs/REFERENCE.md and docs/polyloop.schema.json are these outputs
// for every component the runner registers, and the test command fails when they are stale.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pl {

class ComponentRegistry;

// Markdown: every registered component grouped by module (in the host's layer order, then the
// game's and the terrain's), each with its fields (kind, unit, range, default, description), its
// runtime state, its operations and the messages it answers; then the records its fields hold.
std::string fieldReference(const ComponentRegistry& registry);

// JSON Schema (draft 2020-12) of scene, template, timeline and material files. The root accepts
// any of the four, told apart by their keys; "$defs" has "sceneFile", "templateFile",
// "timelineFile" and "materialFile" for editors that map files to one of them.
nlohmann::json dataSchema(const ComponentRegistry& registry);

// "Type.field" for each field, and "Type.Operation()" for each operation, that has no description.
std::vector<std::string> undescribed(const ComponentRegistry& registry);

}  // namespace pl
