/*
 * Walks a schema and a JSON value together and gathers one line of text for each mismatch. The
 * walk starts at the schema's root; each keyword either tests the value at hand or sends a
 * subschema back through the same walk, with the path extended when it goes down into the value.
 * Keywords that only need a yes or no try their subschemas on a separate list. Mismatches are
 * returned as text, while a reference or keyword the checker cannot handle throws.
 */
#pragma once
// A JSON Schema (draft 2020-12) checker for the keywords the data schema uses: $ref into "$defs",
// type, enum, const, the number and length bounds, pattern, properties, additionalProperties,
// propertyNames, required, dependentRequired, items, anyOf, oneOf, allOf, not, if/then/else, and
// boolean schemas. A keyword it does not know fails the check, so the schema cannot quietly grow
// rules that nothing here applies.
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace schemacheck {

using Json = nlohmann::json;

class Checker {
 public:
  // Keeps a reference, not a copy: the schema must outlive the checker, so don't pass a temporary.
  explicit Checker(const Json& root) : root_(root) {}

  // The problems of `value` against `schema` ("" at the document root), one line each.
  std::vector<std::string> check(const Json& value) {
    std::vector<std::string> out;
    run(root_, value, "", out);
    return out;
  }

 private:
  // A floating-point value without a fraction counts as an integer, as JSON Schema has it: 2.0
  // gives "integer", 2.5 gives "number".
  static std::string typeOf(const Json& v) {
    switch (v.type()) {
      case Json::value_t::null: return "null";
      case Json::value_t::boolean: return "boolean";
      case Json::value_t::string: return "string";
      case Json::value_t::array: return "array";
      case Json::value_t::object: return "object";
      case Json::value_t::number_integer:
      case Json::value_t::number_unsigned: return "integer";
      default:
        return v.get<double>() == static_cast<double>(static_cast<long long>(v.get<double>())) ? "integer" : "number";
    }
  }

  // An integer also satisfies "number", but not the reverse: 3 passes both, 2.5 fails "integer".
  static bool hasType(const Json& v, const std::string& t) {
    const std::string actual = typeOf(v);
    return actual == t || (t == "number" && actual == "integer");
  }

  const Json& resolve(const std::string& ref) const {
    const std::string prefix = "#/$defs/";
    // Searching backwards from position 0 can only match at the start, so this is a starts-with
    // test.
    if (ref.rfind(prefix, 0) != 0) throw std::runtime_error("unsupported $ref " + ref);
    const std::string name = ref.substr(prefix.size());
    // Both lookups are tested first because [] on a const object must not be given a missing key.
    if (!root_.contains("$defs") || !root_["$defs"].contains(name)) throw std::runtime_error("no definition " + ref);
    return root_["$defs"][name];
  }

  // The scratch list keeps the problems of a form that was merely tried out of the caller's
  // report.
  bool valid(const Json& schema, const Json& value, const std::string& at) {
    std::vector<std::string> scratch;
    run(schema, value, at, scratch);
    return scratch.empty();
  }

  void run(const Json& schema, const Json& v, const std::string& at, std::vector<std::string>& out) {
    // Handled before the loop, which reads the schema's members as keywords.
    if (schema.is_boolean()) {
      if (!schema.get<bool>()) out.push_back(at + ": not allowed here");
      return;
    }
    static const std::set<std::string> kAnnotations = {"$schema", "$id", "title", "description", "default", "$defs"};
    auto fail = [&](const std::string& why) { out.push_back(at + ": " + why); };
    // The members come sorted by name, so problems follow that order and no keyword may rely on an
    // earlier one.
    for (const auto& [key, rule] : schema.items()) {
      // "then" and "else" are applied by "if"; definitions are applied only through a $ref.
      if (kAnnotations.count(key) || key == "then" || key == "else") continue;
      // The value and path stay the same here, so a definition that refers to itself must first go
      // down into the value, or the recursion never ends.
      if (key == "$ref") run(resolve(rule.get<std::string>()), v, at, out);
      else if (key == "type") {
        bool ok = false;
        if (rule.is_string()) ok = hasType(v, rule.get<std::string>());
        else
          for (const Json& t : rule) ok = ok || hasType(v, t.get<std::string>());
        if (!ok) fail("expected " + rule.dump() + ", got " + typeOf(v));
      } else if (key == "enum") {
        bool ok = false;
        for (const Json& e : rule) ok = ok || e == v;
        if (!ok) fail(v.dump() + " is not one of " + rule.dump());
      } else if (key == "const") {
        if (rule != v) fail("expected " + rule.dump());
      } else if (key == "minimum") {
        // Bounds are inclusive, and a value of another type passes: only "type" rejects it.
        if (v.is_number() && v.get<double>() < rule.get<double>()) fail(v.dump() + " is below " + rule.dump());
      } else if (key == "maximum") {
        if (v.is_number() && v.get<double>() > rule.get<double>()) fail(v.dump() + " is above " + rule.dump());
      } else if (key == "minLength") {
        if (v.is_string() && v.get<std::string>().size() < rule.get<std::size_t>()) fail("text too short");
      } else if (key == "maxLength") {
        if (v.is_string() && v.get<std::string>().size() > rule.get<std::size_t>()) fail("text too long");
      } else if (key == "pattern") {
        // The search accepts a match anywhere in the text: "b" accepts "abc" unless the pattern is
        // anchored.
        if (v.is_string() && !std::regex_search(v.get<std::string>(), std::regex(rule.get<std::string>())))
          fail(v.dump() + " does not match " + rule.get<std::string>());
      } else if (key == "minItems") {
        if (v.is_array() && v.size() < rule.get<std::size_t>()) fail("fewer than " + rule.dump() + " elements");
      } else if (key == "maxItems") {
        if (v.is_array() && v.size() > rule.get<std::size_t>()) fail("more than " + rule.dump() + " elements");
      } else if (key == "items") {
        if (v.is_array())
          for (std::size_t i = 0; i < v.size(); ++i) run(rule, v[i], at + "/" + std::to_string(i), out);
      } else if (key == "properties") {
        if (v.is_object())
          for (const auto& [name, sub] : rule.items())
            if (v.contains(name)) run(sub, v[name], at + "/" + name, out);
      } else if (key == "additionalProperties") {
        // Only "properties" in this same schema object counts, not names reached through $ref or
        // allOf. With "a" listed and the rule false, {"a":1,"b":2} reports "/b: not allowed here".
        if (v.is_object())
          for (const auto& [name, value] : v.items())
            if (!schema.contains("properties") || !schema["properties"].contains(name))
              run(rule, value, at + "/" + name, out);
      } else if (key == "propertyNames") {
        // The name is wrapped as a JSON string so that string keywords such as "pattern" can test
        // it.
        if (v.is_object())
          for (const auto& [name, value] : v.items()) run(rule, Json(name), at + "/" + name + " (the name)", out);
      } else if (key == "required") {
        if (v.is_object())
          for (const Json& name : rule)
            if (!v.contains(name.get<std::string>())) fail("missing " + name.dump());
      } else if (key == "dependentRequired") {
        if (v.is_object())
          for (const auto& [name, needs] : rule.items())
            if (v.contains(name))
              for (const Json& n : needs)
                if (!v.contains(n.get<std::string>())) fail(name + " needs " + n.dump());
      } else if (key == "allOf") {
        // Writes straight to the report, so each form's own problems are listed, unlike anyOf's
        // single line.
        for (const Json& sub : rule) run(sub, v, at, out);
      } else if (key == "anyOf") {
        bool ok = false;
        for (const Json& sub : rule) ok = ok || valid(sub, v, at);
        if (!ok) fail("matches none of the allowed forms");
      } else if (key == "oneOf") {
        int matches = 0;
        // Tries every form, since a second match is a failure too: 3 against an integer form and a
        // number form matches 2.
        for (const Json& sub : rule) matches += valid(sub, v, at) ? 1 : 0;
        if (matches != 1) fail("matches " + std::to_string(matches) + " of the forms, not exactly one");
      } else if (key == "not") {
        if (valid(rule, v, at)) fail("matches a form that is not allowed");
      } else if (key == "if") {
        // A failed condition is no problem in itself; it only selects the branch.
        if (valid(rule, v, at)) {
          if (schema.contains("then")) run(schema["then"], v, at, out);
        } else if (schema.contains("else")) {
          run(schema["else"], v, at, out);
        }
      } else {
        // Thrown rather than reported: as a line it would be lost in a scratch list, and under
        // "not" it would even make the value pass.
        throw std::runtime_error("the checker does not know the keyword \"" + key + "\"");
      }
    }
  }

  const Json& root_;
};

}  // namespace schemacheck
