/*
 * Turns the descriptions held by the component registry into a Markdown reference, a JSON Schema
 * and a list of entries that lack a description. The small helpers format one value or table cell,
 * the middle ones write the tables of one type, and the three functions at the end walk the
 * registry and put the pieces together. Record types are not taken from the registry's name list:
 * they are found by following the fields of the components, then written or checked once each
 * after them.
 */
#include "engine/DataReference.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "engine/anim/Timeline.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/DataSchema.h"
#include "engine/render/Material.h"

namespace pl {

namespace {

// Floats are stored as float: shown with the digits a float has, so 0.1f reads "0.1".
Json rounded(const Json& v) {
  // The trip through text drops the digits that widening to double adds: 0.1f is held as
  // 0.100000001490116, prints as "0.1" and is read back as the double 0.1. Integers, strings and
  // booleans pass through unchanged.
  if (v.is_number_float()) {
    char s[32];
    std::snprintf(s, sizeof s, "%.7g", v.get<double>());
    return Json(std::stod(s));
  }
  if (v.is_array() || v.is_object()) {
    Json out = v;
    // Works on a copy, so keys and element order stay as they were while nested numbers are
    // replaced in place.
    for (auto& e : out) e = rounded(e);
    return out;
  }
  return v;
}

// Markdown table cells: a bar would end the cell, a line break the row.
std::string cell(std::string s) {
  std::string out;
  // "a|b", a line break and "c" become "a\|b c", which stays within one cell of one row.
  for (char c : s) {
    if (c == '|') out += "\\|";
    else if (c == '\n') out += ' ';
    else out += c;
  }
  return out;
}

// Empty text stays empty, since a pair of backticks around nothing would show up as stray marks in
// the table.
std::string code(const std::string& s) { return s.empty() ? std::string() : "`" + cell(s) + "`"; }

std::string number(double d) {
  char s[32];
  // Nine significant digits tell any two floats apart, and whole numbers up to 999999999 print
  // without an exponent.
  std::snprintf(s, sizeof s, "%.9g", d);
  return s;
}

// A value as scene data would write it, on one line: [0, 0, 1], {"a": 1}, 0.1.
std::string shown(const Json& v) {
  // Builds text rather than Json because a plain dump() puts no space after commas and would show
  // 0.1f with its extra digits.
  if (v.is_number_float()) {
    char s[32];
    std::snprintf(s, sizeof s, "%.7g", v.get<double>());
    return s;
  }
  std::string out;
  if (v.is_array()) {
    for (const Json& e : v) out += (out.empty() ? "" : ", ") + shown(e);
    return "[" + out + "]";
  }
  if (v.is_object()) {
    // Dumping the key as a Json string adds its quotes and escapes.
    for (const auto& [key, e] : v.items()) out += (out.empty() ? "" : ", ") + Json(key).dump() + ": " + shown(e);
    return "{" + out + "}";
  }
  // Strings keep their quotes here, so the text "1" and the number 1 look different in the
  // reference.
  return v.dump();
}

// The host's modules in their layer order, then the game's and the terrain's; others after, by name.
int moduleRank(const std::string& module) {
  static const char* const kOrder[] = {
      "engine/core", "engine/physics2d", "engine/render", "engine/ui", "engine/anim", "engine/audio", "run",
      "ui",          "effects",          "voxel"};
  // The position in the list is the rank: "engine/core" gives 0 and "voxel" 9. A name not listed
  // gets 10, which places it after all of these.
  for (int i = 0; i < static_cast<int>(std::size(kOrder)); ++i)
    if (module == kOrder[i]) return i;
  return static_cast<int>(std::size(kOrder));
}

std::vector<std::pair<std::string, std::vector<const TypeInfo*>>> byModule(const ComponentRegistry& registry) {
  // The map sorts the modules by name first. The stable sort below then moves only by rank, so
  // unlisted modules, which share one rank, stay in alphabetical order. Types within a module keep
  // the order of registry.names().
  std::map<std::string, std::vector<const TypeInfo*>> groups;
  for (const std::string& name : registry.names()) {
    std::string module = registry.moduleOf(name);
    if (module.empty()) module = "other";
    groups[module].push_back(registry.find(name));
  }
  std::vector<std::pair<std::string, std::vector<const TypeInfo*>>> out(groups.begin(), groups.end());
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return moduleRank(a.first) < moduleRank(b.first); });
  return out;
}

std::string kindOf(const FieldInfo& f) {
  // The record test comes first so that a field with a described record shows that record's name,
  // also as an array element. A timeline has to be caught before the general fallback, which would
  // give only the name of its kind.
  if (const TypeInfo* r = f.record ? f.record() : nullptr)
    return f.kind == FieldKind::Array ? "array of " + r->name : r->name;
  if (f.kind == FieldKind::Record && f.typeName.rfind("timeline", 0) == 0) return "timeline";
  if (f.kind == FieldKind::AssetRef) return f.typeName;  // "path of a material"
  if (!f.targetType.empty())
    return std::string(f.kind == FieldKind::Array ? "array of references" : "reference") + " to " + f.targetType;
  return fieldKindName(f.kind);
}

std::string rangeOf(const FieldInfo& f) {
  std::string out;
  // Bounds set on the field win over those in its schema. A schema minimum counts only above
  // INT32_MIN, so the full range of an int is not shown as if it were a chosen limit. A minimum of
  // 0 with no maximum reads "0 or more".
  const Json s = f.schema ? f.schema() : Json::object();
  if (f.bounded) out = number(f.least) + " to " + number(f.most);
  else if (s.contains("minimum") && s.contains("maximum") && s["minimum"].get<double>() > INT32_MIN)
    out = number(s["minimum"].get<double>()) + " to " + number(s["maximum"].get<double>());
  else if (s.contains("minimum") && s["minimum"].get<double>() > INT32_MIN)
    out = number(s["minimum"].get<double>()) + " or more";
  // From here on each part is added after "; " if something is already there, as in "at least 1
  // elements; at most 8 elements".
  if (s.contains("minItems") && !s.contains("maxItems") && s["minItems"].get<int>() > 0)
    out += std::string(out.empty() ? "" : "; ") + "at least " + std::to_string(s["minItems"].get<int>()) + " elements";
  // A maxLength of 0 means no limit is shown. Text is measured in bytes, so characters outside
  // ASCII use up more than one in UTF-8.
  if (f.maxLength > 0)
    out += std::string(out.empty() ? "" : "; ") + "at most " + std::to_string(f.maxLength) +
           (f.kind == FieldKind::Text ? " bytes" : " elements");
  if (f.kind == FieldKind::Enum) {
    if (s.contains("enum")) {
      std::string names;
      for (const Json& n : s["enum"]) names += (names.empty() ? "" : ", ") + code(n.get<std::string>());
      out += std::string(out.empty() ? "" : "; ") + "one of " + names;
    }
  }
  return out;
}

std::string defaultText(const FieldInfo& f, const Json& made) {
  // Tested before the default is looked up, because a required field must be given whatever value
  // a new component holds.
  if (f.required) return "required";
  const Json d = schema::defaultOf(f, made);
  if (d.is_null()) return "none";
  // Written as two quotes to tell an empty string from a missing default, which reads "none".
  if (d.is_string() && d.get<std::string>().empty()) return "\"\"";
  return code(shown(d));
}

// Runs twice for each type, once for settable fields and once for runtime state. The heading is
// written at the first field that matches, so a type with no such fields gets no empty table.
void fieldTable(std::ostringstream& md, const TypeInfo& type, bool internal) {
  const Json made = type.defaults ? type.defaults() : Json::object();
  bool any = false;
  for (const FieldInfo& f : type.fields) {
    if (f.internal != internal) continue;
    if (!any) {
      md << (internal ? "\nRuntime state (in the dump; scene data cannot set it):\n\n| State | Kind | Description |\n"
                        "|---|---|---|\n"
                      : "\n| Field | Kind | Unit | Range | Default | Description |\n|---|---|---|---|---|---|\n");
      any = true;
    }
    if (internal) md << "| " << code(f.name) << " | " << kindOf(f) << " | " << cell(schema::describeField(f)) << " |\n";
    else
      md << "| " << code(f.name) << " | " << kindOf(f) << " | " << cell(f.unit) << " | " << cell(rangeOf(f)) << " | "
         << defaultText(f, made) << " | " << cell(f.doc) << " |\n";
  }
}

void opTables(std::ostringstream& md, const TypeInfo& type) {
  // An operation with a sender is a message. Two passes keep the tables apart, and each flag makes
  // its heading appear just before the first row.
  bool ops = false, messages = false;
  for (const OpInfo& o : type.ops) {
    if (!o.sender.empty()) continue;
    if (!ops) md << "\n| Operation | Argument | What it does |\n|---|---|---|\n";
    ops = true;
    md << "| " << code(o.name) << " | " << cell(o.argumentType) << " | " << cell(o.doc) << " |\n";
  }
  for (const OpInfo& o : type.ops) {
    if (o.sender.empty()) continue;
    if (!messages) md << "\n| Message it answers | Argument | Sent by | What it does |\n|---|---|---|---|\n";
    messages = true;
    md << "| " << code(o.name) << " | " << cell(o.argumentType) << " | " << cell(o.sender) << " | " << cell(o.doc)
       << " |\n";
  }
}

void typeSection(std::ostringstream& md, const TypeInfo& type, const char* heading) {
  md << "\n" << heading << " " << type.name << "\n";
  if (!type.doc.empty()) md << "\n" << type.doc << "\n";
  // Looks at the whole field list, so a type that has only runtime state does not get this line.
  if (type.fields.empty() && type.ops.empty()) md << "\nNo fields and no operations.\n";
  fieldTable(md, type, false);
  fieldTable(md, type, true);
  opTables(md, type);
}

// Recursion goes on only when emplace adds a new name. This ends the walk for a record that
// contains itself, directly or through others, and keeps a shared record from being visited twice.
void collectRecords(const TypeInfo& type, std::map<std::string, const TypeInfo*>& out) {
  for (const FieldInfo& f : type.fields)
    if (const TypeInfo* r = f.record ? f.record() : nullptr)
      if (out.emplace(r->name, r).second) collectRecords(*r, out);
}

void addUndescribed(const TypeInfo& type, std::set<std::string>& out) {
  // A type without a description is entered by its bare name, next to the "Type.field" and
  // "Type.Operation()" forms.
  if (type.doc.empty()) out.insert(type.name);
  for (const FieldInfo& f : type.fields)
    if (f.doc.empty()) out.insert(type.name + "." + f.name);
  for (const OpInfo& o : type.ops)
    if (o.doc.empty()) out.insert(type.name + "." + o.name + "()");
}

}  // namespace

std::string fieldReference(const ComponentRegistry& registry) {
  std::ostringstream md;
  md << "# Field reference\n\n"
        "Written by `polyloop --reference` from the components' own descriptions (their `describe()`); do not "
        "edit it by hand. Scene and template files name a component by its type and set its fields by name "
        "(`{\"type\": \"Camera\", \"orthographicSize\": 10}`); a field left out keeps its default: the value "
        "the component declares for it, else the one a newly made component holds. \"required\" fields must be "
        "given. References are paths of objects in the same file (`{\"ref\": \"Canvas/Panel\"}`, `\".\"` for "
        "the field's own object), assets are paths below the asset folder. The editor schema of the same "
        "files is `docs/polyloop.schema.json` (`polyloop --schema FILE`).\n\n"
        "Operations can be called from event lists, timeline events and animation clips by name; messages are "
        "operations that the game or the page also sends by name while it runs.\n";
  const auto modules = byModule(registry);
  md << "\n## Modules\n\n";
  for (const auto& [module, types] : modules) {
    md << "- `" << module << "`:";
    for (std::size_t i = 0; i < types.size(); ++i) md << (i ? ", " : " ") << types[i]->name;
    md << "\n";
  }
  // Filled while the component sections are written and printed after the last module, so a record
  // used in several modules gets one section.
  std::map<std::string, const TypeInfo*> records;
  for (const auto& [module, types] : modules) {
    md << "\n## `" << module << "`\n";
    for (const TypeInfo* type : types) {
      typeSection(md, *type, "###");
      collectRecords(*type, records);
    }
  }
  if (!records.empty()) {
    md << "\n## Records\n\nValues of the fields above that are objects of fields of their own.\n";
    for (const auto& [name, type] : records) typeSection(md, *type, "###");
  }
  // Every message with the components that answer it.
  std::map<std::string, std::pair<std::string, std::vector<std::string>>> messages;
  // Keyed by message name, so the table is sorted by it. The sender shown is the one given by the
  // first component in registry order; later components only add their names to the answering
  // list.
  for (const std::string& name : registry.names())
    for (const OpInfo& o : registry.find(name)->ops)
      if (!o.sender.empty()) {
        auto& m = messages[o.name];
        if (m.first.empty()) m.first = o.sender;
        m.second.push_back(name);
      }
  if (!messages.empty()) {
    md << "\n## Messages\n\n| Message | Sent by | Answered by |\n|---|---|---|\n";
    for (const auto& [name, m] : messages) {
      std::string who;
      for (const std::string& t : m.second) who += (who.empty() ? "" : ", ") + t;
      md << "| " << code(name) << " | " << cell(m.first) << " | " << who << " |\n";
    }
  }
  return md.str();
}

nlohmann::json dataSchema(const ComponentRegistry& registry) {
  Json defs = Json::object();
  // The root below refers to "sceneFile" and "object", which are not set in this function, so it
  // relies on this call for them.
  schema::addSceneDefs(defs, registry);
  defs["timeline"] = timelineSchema();
  defs["templateFile"] = {{"$ref", "#/$defs/object"}, {"description", "a template file: one object entry"}};
  defs["timelineFile"] = {{"$ref", "#/$defs/timeline"}};
  defs["materialFile"] = Material::fileSchema();
  // True when at least one of the keys is present: each key becomes its own "required" entry under
  // "anyOf".
  auto has = [](std::initializer_list<const char*> keys) {
    Json any = Json::array();
    for (const char* k : keys) any.push_back({{"required", Json::array({k})}});
    return Json{{"anyOf", any}};
  };
  // The first matching test decides: a file with "tracks" alone is checked as a timeline, one with
  // both "objects" and "duration" as a scene, and one with none of the keys as a template.
  // Definitions are rounded last, so float values in all of them read short.
  Json root = {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
               {"title", "Polyloop data files"},
               {"description",
                "Scene (\"objects\"), material (\"shader\"), timeline (\"tracks\", \"events\", \"duration\") and "
                "template files (one object entry). Written by polyloop --schema."},
               {"type", "object"},
               {"if", has({"objects"})},
               {"then", {{"$ref", "#/$defs/sceneFile"}}},
               {"else",
                {{"if", has({"shader"})},
                 {"then", {{"$ref", "#/$defs/materialFile"}}},
                 {"else",
                  {{"if", has({"tracks", "events", "duration"})},
                   {"then", {{"$ref", "#/$defs/timelineFile"}}},
                   {"else", {{"$ref", "#/$defs/templateFile"}}}}}}},
               {"$defs", rounded(defs)}};
  return root;
}

std::vector<std::string> undescribed(const ComponentRegistry& registry) {
  std::set<std::string> out;
  // Shared by the whole loop, so a record reached from several components is checked once.
  std::map<std::string, const TypeInfo*> records;
  for (const std::string& name : registry.names()) {
    addUndescribed(*registry.find(name), out);
    collectRecords(*registry.find(name), records);
  }
  for (const auto& [name, type] : records) addUndescribed(*type, out);
  // The set gives a sorted list without repeats; an empty result means nothing lacks a
  // description.
  return {out.begin(), out.end()};
}

}  // namespace pl
