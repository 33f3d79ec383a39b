#pragma once
// [SECTION] JSON Schema of scene and template files
// The schema (draft 2020-12) that editors use to complete and check scene data, made from the
// described types: every registered component by its type name with its fields, their bounds,
// defaults and one-line descriptions. Shared shapes live in "$defs": "object" (an object entry
// or a template instance), "override", "component", "component.TYPE" and "fields.TYPE" (the
// fields an override may set), "curve", "objectRef", "componentRef", "eventList", "rotation",
// "colour", "byteColour". The timeline and material formats add theirs beside their readers
// (timelineSchema(), materialSchema()).
#include <string>

#include "engine/core/Reflection.h"

namespace pl {

class ComponentRegistry;

namespace schema {

// The schema of one field's values, with its description, default and declared bounds.
Json field(const FieldInfo& f);
// "What it means (unit)" of a field, as the reference and the schema print it.
std::string describeField(const FieldInfo& f);
// The value a field has when scene data leaves it out: its .byDefault(), else the value of a
// default-made instance (`made`: TypeInfo::defaults()); null when there is none.
Json defaultOf(const FieldInfo& f, const Json& made);

// Adds the shared definitions above, and one per registered component, to `defs`.
void addSceneDefs(Json& defs, const ComponentRegistry& registry);

}  // namespace schema
}  // namespace pl
