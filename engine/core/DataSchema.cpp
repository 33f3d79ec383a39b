/*
 * Builds JSON Schema fragments from the engine's type descriptions. forKind() gives the bare shape
 * of a field's kind, and fieldWithDefault() adds bounds, null, description and default to it.
 * properties() gathers those per type, and both record() and addSceneDefs() build on that.
 * addSceneDefs() walks the registry once, writing definitions per type and collecting if/then
 * rules that it then joins into the shared definitions. Fragments point at each other by
 * "#/$defs/" name, so the order of insertion is free, but a renamed definition needs all its
 * references renamed too.
 */
#include "engine/core/DataSchema.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/DataLimits.h"
#include "engine/core/EventList.h"
#include "engine/core/Input.h"

namespace pl {
namespace schema {

// The doubled braces matter: {{"$ref", x}} becomes an object with one key, while {"$ref", x} would
// become an array of two strings.
Json def(const char* name) { return {{"$ref", std::string("#/$defs/") + name}}; }

Json numbers(int count) {
  return {{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", count}, {"maxItems", count}};
}

Json keyName() {
  Json names = Json::array();
  // Starts one past None and stops before Count, so neither marker is offered as a key name.
  for (int k = static_cast<int>(Key::None) + 1; k < static_cast<int>(Key::Count); ++k)
    names.push_back(pl::keyName(static_cast<Key>(k)));
  return {{"enum", names}};
}

// The fallback for a field without its own schema(). Enum, AssetRef, Array and Record get just
// their JSON type here: nothing about the permitted names, the elements or the members.
Json forKind(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool: return {{"type", "boolean"}};
    case FieldKind::Int: return {{"type", "integer"}};
    case FieldKind::Float: return {{"type", "number"}};
    case FieldKind::Text: return {{"type", "string"}};
    case FieldKind::Vec2: return numbers(2);
    case FieldKind::Vec3: return numbers(3);
    case FieldKind::Vec4: return numbers(4);
    case FieldKind::Quat: return def("rotation");
    case FieldKind::Color: return def("colour");
    case FieldKind::Color32: return def("byteColour");
    case FieldKind::Enum: return {{"type", "string"}};
    case FieldKind::Key: return keyName();
    case FieldKind::Array: return {{"type", "array"}};
    case FieldKind::Curve: return def("curve");
    case FieldKind::ObjectRef: return def("objectRef");
    case FieldKind::ComponentRef: return def("componentRef");
    case FieldKind::AssetRef: return {{"type", "string"}};
    case FieldKind::Record: return {{"type", "object"}};
    case FieldKind::EventList: return def("eventList");
  }
  // A kind without a case gets {}, which accepts any value.
  return Json::object();
}

// Doc "Speed" with unit "m/s" gives "Speed (m/s)"; without a doc it gives "(m/s)", and with
// neither an empty string, which fieldWithDefault() takes as no description.
std::string describeField(const FieldInfo& f) {
  std::string s = f.doc;
  if (!f.unit.empty()) s += (s.empty() ? "(" : " (") + f.unit + ")";
  return s;
}

Json defaultOf(const FieldInfo& f, const Json& made) {
  if (!f.byDefault.is_null()) return f.byDefault;
  // contains() must come first: `made` is const, and operator[] on a const object does not add a
  // missing key but is undefined for it.
  if (made.is_object() && made.contains(f.name)) return made[f.name];
  return nullptr;
}

namespace {

// The order of steps counts. Bounds and lengths go into the value's own shape before it may be
// wrapped for null; the description and default go on the outside, where they apply to the whole
// field.
Json fieldWithDefault(const FieldInfo& f, const Json& made) {
  Json s = f.schema ? f.schema() : forKind(f.kind);
  if (f.bounded) {  // as the loader: the bound holds for numbers only
    s["minimum"] = f.least;
    s["maximum"] = f.most;
  }
  if (f.maxLength > 0) {  // a text's bound in bytes, an array's in elements
    // Both keywords can be set whatever the kind, since a validator ignores maxLength on anything
    // but a string and maxItems on anything but an array.
    s["maxLength"] = f.maxLength;
    s["maxItems"] = f.maxLength;
  }
  // A nullable number with least 0 and most 5 becomes anyOf [{type number, minimum 0, maximum 5},
  // {type null}]. A required field keeps its plain shape even when it is nullable.
  if (f.nullable && !f.required) s = {{"anyOf", Json::array({s, {{"type", "null"}}})}};
  const std::string text = describeField(f);
  if (!text.empty()) s["description"] = text;
  if (!f.required) {
    const Json d = defaultOf(f, made);
    // For a nullable field null is a real default and is written; for others it means that no
    // default is known, so the key is left out.
    if (!d.is_null() || f.nullable) s["default"] = d;
  }
  return s;
}

Json made(const TypeInfo& info) { return info.defaults ? info.defaults() : Json::object(); }

// The fields scene data may give, by name (internal state is dumped, never read).
Json properties(const TypeInfo& info) {
  // Made once per type and shared by the loop, rather than once per field.
  const Json defaults = made(info);
  Json p = Json::object();
  for (const FieldInfo& f : info.fields)
    if (!f.internal) p[f.name] = fieldWithDefault(f, defaults);
  return p;
}

// Internal fields are skipped to match properties(): a name required here but absent there could
// never be given in a closed object.
Json requiredFields(const TypeInfo& info) {
  Json r = Json::array();
  for (const FieldInfo& f : info.fields)
    if (f.required && !f.internal) r.push_back(f.name);
  return r;
}

// Six or eight digits in either case: "#1a2B3c" and "#1a2B3cFF" match, "#fff" does not.
Json hexColour() { return {{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}}; }

// Each key has exactly two or four numbers, so [0.5, 1, 0] fails both choices. The time order is
// not expressed here.
Json curveKeys() {
  return {{"type", "array"},
          {"maxItems", limits::kArrayLength},
          {"items", {{"anyOf", Json::array({numbers(2), numbers(4)})}}}};
}

Json onlyKey(const char* key, Json value) {
  return {{"type", "object"},
          {"properties", {{key, std::move(value)}}},
          {"required", Json::array({key})},
          {"additionalProperties", false}};
}

// The "required" inside the condition is needed: "properties" says nothing about an absent key, so
// without it an entry lacking the key would meet the condition of every rule at once.
Json ifThen(const char* key, const std::string& value, Json then) {
  return {{"if", {{"properties", {{key, {{"const", value}}}}}, {"required", Json::array({key})}}}, {"then", then}};
}

Json names(const std::vector<std::string>& list) {
  Json a = Json::array();
  for (const std::string& n : list) a.push_back(n);
  return a;
}

}  // namespace

// Passes no default-made instance, so the default can come from byDefault alone.
Json field(const FieldInfo& f) { return fieldWithDefault(f, Json::object()); }

// Closing the object works here because the properties stand in the same schema object, not behind
// a "$ref".
Json record(const TypeInfo& info) {
  Json s = {{"type", "object"}, {"properties", properties(info)}, {"additionalProperties", false}};
  const Json required = requiredFields(info);
  if (!required.empty()) s["required"] = required;
  if (!info.doc.empty()) s["description"] = info.doc;
  return s;
}

void addSceneDefs(Json& defs, const ComponentRegistry& registry) {
  defs["rotation"] = {{"type", "array"},
                      {"items", {{"type", "number"}}},
                      {"minItems", 3},
                      {"maxItems", 4},
                      {"description", "[x, y, z] Euler angles in degrees, or an [x, y, z, w] quaternion"}};
  // The 0 to 1 range is told in the description but not enforced, unlike the 0 to 255 of
  // "byteColour".
  defs["colour"] = {
      {"anyOf", Json::array({{{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 3}, {"maxItems", 4}},
                             hexColour()})},
      {"description", "[r, g, b] or [r, g, b, a] from 0 to 1, or \"#RRGGBB\" / \"#RRGGBBAA\""}};
  defs["byteColour"] = {{"anyOf", Json::array({{{"type", "array"},
                                                {"items", {{"type", "integer"}, {"minimum", 0}, {"maximum", 255}}},
                                                {"minItems", 3},
                                                {"maxItems", 4}},
                                               hexColour()})},
                        {"description", "[r, g, b] or [r, g, b, a] from 0 to 255, or \"#RRGGBB\" / \"#RRGGBBAA\""}};
  defs["curve"] = {{"anyOf", Json::array({curveKeys(), onlyKey("keys", curveKeys()), onlyKey("linear", numbers(4)),
                                          onlyKey("easeInOut", numbers(4))})},
                   {"description",
                    "keys [time, value] or [time, value, inTangent, outTangent] in time order, or a preset "
                    "{\"linear\" | \"easeInOut\": [t0, v0, t1, v1]}"}};
  // Shared by the references and the event calls below, so an empty string is refused in all of
  // them.
  const Json path = {{"type", "string"}, {"minLength", 1}};
  // The object forms are closed with one key each, so "ref" and "template" cannot be given
  // together.
  defs["objectRef"] = {
      {"anyOf", Json::array({path, onlyKey("ref", path), onlyKey("template", path)})},
      {"description",
       "an object of the same file by path from its roots (\"Canvas/Panel\"), \".\" or \"./Child\" from the "
       "field's own object, as {\"ref\": PATH} or the bare path; {\"template\": FILE} names a template file's root"}};
  defs["componentRef"] = {
      {"anyOf", Json::array({path,
                             {{"type", "object"},
                              {"properties", {{"ref", path}, {"component", path}}},
                              {"required", Json::array({"ref"})},
                              {"additionalProperties", false}}})},
      {"description",
       "a component on an object of the same file: {\"ref\": PATH} (the first component of the field's type) "
       "or {\"ref\": PATH, \"component\": TYPE}, or the bare path"}};

  // Calls: a component type and one of its parameterless operations.
  std::vector<std::string> all, callable;
  // One if/then rule per type goes into these lists, later joined by "allOf". A name that no rule
  // tests would pass them all, so each definition also has an "enum" of the names it accepts.
  Json callRules = Json::array();
  Json componentRules = Json::array();
  Json overrideRules = Json::array();
  Json creatable = Json::array();
  for (const std::string& name : registry.names()) {
    // The name comes from the registry itself, which is why find() is dereferenced without a null
    // check.
    const TypeInfo& info = *registry.find(name);
    all.push_back(name);
    std::vector<std::string> ops;
    for (const OpInfo& o : info.ops)
      if (!o.takesArgument) ops.push_back(o.name);
    // A type with no parameterless operation stays out of `callable`, so an event call cannot name
    // it.
    if (!ops.empty()) {
      callable.push_back(name);
      callRules.push_back(ifThen("component", name, {{"properties", {{"operation", {{"enum", names(ops)}}}}}}));
    }
    const std::string fieldsDef = "fields." + name;
    // Left open and without "required" on purpose of its two users: a component adds "type" and
    // "enabled" beside these fields, and an override may give just some of them.
    defs[fieldsDef] = {{"type", "object"}, {"properties", properties(info)}};
    std::vector<std::string> settable;
    // "additionalProperties" does not look through a "$ref", so the closed component schema must
    // list every accepted key itself. A field is listed as `true`, which accepts anything, because
    // its real check comes from the referenced fields definition.
    Json allowed = {{"type", {{"const", name}}}, {"enabled", {{"type", "boolean"}}}};
    for (const FieldInfo& f : info.fields)
      if (!f.internal) {
        settable.push_back(f.name);
        allowed[f.name] = true;
      }
    // Here "propertyNames" refuses unknown fields, checking each key against the settable names
    // without needing the properties repeated.
    overrideRules.push_back(
        ifThen("component", name,
               {{"properties",
                 {{"fields", {{"$ref", "#/$defs/" + fieldsDef}, {"propertyNames", {{"enum", names(settable)}}}}}}}}));
    // Must stay below the steps above: an abstract type still gets its fields definition, call
    // rule and override rule, and its name in `all`.
    if (!info.create) continue;  // abstract: scene data cannot add one
    creatable.push_back(name);
    Json required = requiredFields(info);
    required.insert(required.begin(), "type");
    Json c = {{"$ref", "#/$defs/" + fieldsDef},
              {"properties", allowed},
              {"required", required},
              {"additionalProperties", false}};
    if (!info.doc.empty()) c["description"] = info.doc;
    defs["component." + name] = c;
    // The temporary string outlives the call, and def() copies the text, so passing c_str() is
    // fine.
    componentRules.push_back(ifThen("type", name, def(("component." + name).c_str())));
  }
  defs["callTarget"] = {{"properties", {{"component", {{"enum", names(callable)}}}}}, {"allOf", callRules}};
  // The item lists its three keys itself because it is closed, while "callTarget" ties the
  // operation to the chosen component.
  defs["eventList"] = {{"type", "array"},
                       {"maxItems", limits::kArrayLength},
                       {"description", "calls made in order: an object's component and one of its operations"},
                       {"items",
                        {{"type", "object"},
                         {"$ref", "#/$defs/callTarget"},
                         {"properties", {{"object", path}, {"component", path}, {"operation", path}}},
                         {"required", Json::array({"object", "component", "operation"})},
                         {"additionalProperties", false}}}};
  defs["component"] = {{"type", "object"},
                       {"properties", {{"type", {{"enum", creatable}}}}},
                       {"required", Json::array({"type"})},
                       {"allOf", componentRules}};
  defs["override"] = {{"type", "object"},
                      {"description", "field values set on a component of the template's copy"},
                      {"properties",
                       {{"object", {{"type", "string"}, {"description", "path of an object inside the template"}}},
                        {"component", {{"enum", names(all)}}},
                        {"fields", {{"type", "object"}}}}},
                      {"required", Json::array({"component"})},
                      {"additionalProperties", false},
                      {"allOf", overrideRules}};
  // With "template" the empty "then" asks nothing more. Without it "name" is required and
  // "overrides" refused, so {"overrides": []} fails on both counts. "children" refers back to this
  // definition by name, which allows nesting of any depth.
  defs["object"] = {
      {"type", "object"},
      {"description", "an object entry, or an instance of a template file with \"template\" and \"overrides\""},
      {"properties",
       {{"name", {{"type", "string"}, {"minLength", 1}}},
        {"tag", {{"type", "string"}}},
        {"active", {{"type", "boolean"}}},
        {"keepAcrossLoads",
         {{"type", "boolean"}, {"description", "kept when the next scene loads (root objects only)"}}},
        {"position", numbers(3)},
        {"rotation", def("rotation")},
        {"scale", numbers(3)},
        {"components", {{"type", "array"}, {"items", def("component")}}},
        {"children", {{"type", "array"}, {"items", def("object")}}},
        {"template", {{"type", "string"}, {"description", "a template file whose object this entry copies"}}},
        {"overrides", {{"type", "array"}, {"items", def("override")}}}}},
      {"additionalProperties", false},
      {"if", {{"required", Json::array({"template"})}}},
      {"then", Json::object()},
      {"else", {{"required", Json::array({"name"})}, {"not", {{"required", Json::array({"overrides"})}}}}}};
  // "objects" is not required, so {} passes as a scene file, but any other top-level key is
  // refused.
  defs["sceneFile"] = {{"type", "object"},
                       {"properties", {{"objects", {{"type", "array"}, {"items", def("object")}}}}},
                       {"additionalProperties", false}};
}

}  // namespace schema
}  // namespace pl
