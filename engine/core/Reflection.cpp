/*
 * Turns JSON scene data into the fields of C++ objects and back, guided by the field lists that
 * describe() builds, and keeps the table that finds a type's description by name. Reading goes
 * from readRecord through checkBounds to a field's own read function; the helpers in detail parse
 * and check single values such as numbers, colours, rotations, curves and references. The load
 * context carries the place in the data: it is pushed before a nested value is examined and popped
 * only after success, so a failure is reported where it happened. The code after a fail() call
 * relies on that call not returning.
 */
#include "engine/core/Reflection.h"

#include <cstdio>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace pl {

// The switch has no default, so a compiler can warn when a new kind is not listed. The "?" is
// reached only by a value outside the enumeration.
const char* fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "int";
    case FieldKind::Float: return "float";
    case FieldKind::Text: return "text";
    case FieldKind::Vec2: return "vector2";
    case FieldKind::Vec3: return "vector3";
    case FieldKind::Vec4: return "vector4";
    case FieldKind::Quat: return "rotation";
    case FieldKind::Color: return "colour";
    case FieldKind::Color32: return "byte colour";
    case FieldKind::Enum: return "enumeration";
    case FieldKind::Key: return "key";
    case FieldKind::Array: return "array";
    case FieldKind::Curve: return "curve";
    case FieldKind::ObjectRef: return "object reference";
    case FieldKind::ComponentRef: return "component reference";
    case FieldKind::AssetRef: return "asset";
    case FieldKind::Record: return "record";
    case FieldKind::EventList: return "event list";
  }
  return "?";
}

// The result points into the fields vector, so it holds only while that vector is unchanged. If a
// name occurs twice, the first entry wins.
const FieldInfo* TypeInfo::findField(const std::string& n) const {
  for (const FieldInfo& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OpInfo* TypeInfo::findOp(const std::string& n) const {
  for (const OpInfo& o : ops)
    if (o.name == n) return &o;
  return nullptr;
}

// Built on the first call, so code that registers types during static initialisation finds it
// ready whatever the order of the source files.
ComponentRegistry& ComponentRegistry::instance() {
  static ComponentRegistry registry;
  return registry;
}

// Keeps the address, not a copy: info must live as long as the registry is used, as the static
// inside typeInfoOf does.
void ComponentRegistry::add(const TypeInfo& info) {
  types_[info.name] = &info;
  if (!currentModule_.empty()) modules_.emplace(info.name, currentModule_);
}

// Types added while this object lives belong to the named module. The previous name is moved into
// outer_ before the new one is set, so scopes can nest, provided they end in reverse order.
ComponentRegistry::Module::Module(ComponentRegistry& registry, std::string name)
    : registry_(registry), outer_(std::move(registry.currentModule_)) {
  registry_.currentModule_ = std::move(name);
}

ComponentRegistry::Module::~Module() { registry_.currentModule_ = std::move(outer_); }

// Empty both for an unknown type and for one added outside a module scope.
std::string ComponentRegistry::moduleOf(const std::string& name) const {
  const auto it = modules_.find(name);
  return it == modules_.end() ? std::string() : it->second;
}

const TypeInfo* ComponentRegistry::find(const std::string& name) const {
  const auto it = types_.find(name);
  return it == types_.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, info] : types_) out.push_back(name);
  return out;
}

namespace detail {

// Arrays and objects are only summarised, which keeps error messages short; texts are dumped, so
// they appear quoted and escaped.
std::string describeJson(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return v.get<bool>() ? "true" : "false";
    case Json::value_t::string: return "the text " + v.dump();
    case Json::value_t::array: return "an array of " + std::to_string(v.size());
    case Json::value_t::object: return "an object";
    default: return "the number " + v.dump();
  }
}

float number(const Json& v, LoadContext& ctx) {
  if (!v.is_number()) ctx.fail("expected a number, got " + describeJson(v));
  const double d = v.get<double>();
  // Checked as a double first, because converting a value beyond float's range is undefined
  // behaviour.
  if (!std::isfinite(d) || d > 3.4e38 || d < -3.4e38) ctx.fail("number out of range: " + v.dump());
  return static_cast<float>(d);
}

std::uint8_t byte(const Json& v, LoadContext& ctx) {
  // 1.0 is refused, since JSON stores it as a float. An unsigned value too big for long long turns
  // negative in the conversion and fails the test against 0.
  if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 255)
    ctx.fail("expected an integer from 0 to 255, got " + describeJson(v));
  return static_cast<std::uint8_t>(v.get<int>());
}

// "#FF8000" gives 255/255, 128/255 and 0/255. With six digits rgba[3] is not written, so the
// caller must have set the alpha beforehand.
void readColorHex(const std::string& s, float rgba[4], LoadContext& ctx) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // The length is settled first; s[0] and the digit pairs in the loop depend on it.
  if (s.size() != 7 && s.size() != 9) ctx.fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
  if (s[0] != '#') ctx.fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
  for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
    const int hi = hex(s[1 + i * 2]), lo = hex(s[2 + i * 2]);
    if (hi < 0 || lo < 0) ctx.fail("bad hexadecimal digit in colour \"" + s + "\"");
    rgba[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
}

Quat readRotation(const Json& v, LoadContext& ctx) {
  if (v.is_array() && v.size() == 3) {
    float e[3];
    floats<3>(v, e, ctx);
    return glm::normalize(eulerDegrees(Vec3(e[0], e[1], e[2])));
  }
  if (v.is_array() && v.size() == 4) {
    float q[4];
    floats<4>(v, q, ctx);
    // The data puts w last while the constructor takes it first: [0, 0, 0, 1] becomes Quat(1, 0,
    // 0, 0), no rotation.
    const Quat r(q[3], q[0], q[1], q[2]);
    if (glm::length(r) < 1e-6f) ctx.fail("a rotation quaternion must not be zero");
    return glm::normalize(r);
  }
  ctx.fail("expected a rotation: [x, y, z] in degrees or [x, y, z, w] quaternion, got " + describeJson(v));
}

// Curves: [[time, value, inTangent, outTangent], ...], {"keys": [...]} or a preset
// {"linear": [t0, v0, t1, v1]} / {"easeInOut": [t0, v0, t1, v1]}.
Curve readCurve(const Json& v, LoadContext& ctx) {
  // Exactly one key is required, so a preset with an additional key falls through to the array
  // check and fails there instead of having that key ignored.
  if (v.is_object() && v.size() == 1 && (v.contains("linear") || v.contains("easeInOut"))) {
    const bool linear = v.contains("linear");
    const Json& a = linear ? v["linear"] : v["easeInOut"];
    ctx.push(linear ? "linear" : "easeInOut");
    float f[4];
    floats<4>(a, f, ctx);
    ctx.pop();
    return linear ? Curve::linear(f[0], f[1], f[2], f[3]) : Curve::easeInOut(f[0], f[1], f[2], f[3]);
  }
  const Json* keys = &v;
  // Remembers whether "keys" was pushed, so that the pop at the end matches for both the bare
  // array and the wrapped form.
  bool pushed = false;
  if (v.is_object() && v.size() == 1 && v.contains("keys")) {
    keys = &v["keys"];
    ctx.push("keys");
    pushed = true;
  }
  if (!keys->is_array())
    ctx.fail(
        "expected a curve: [[time, value, inTangent, outTangent], ...] or {\"linear\"|\"easeInOut\": [t0, v0, t1, v1]}");
  if (keys->size() > limits::kArrayLength)
    ctx.fail("a curve of " + std::to_string(keys->size()) + " keys is too long (at most " +
             std::to_string(limits::kArrayLength) + ")");
  std::vector<Curve::Key> out;
  for (std::size_t i = 0; i < keys->size(); ++i) {
    ctx.push(i);
    const Json& k = (*keys)[i];
    if (!k.is_array() || (k.size() != 2 && k.size() != 4))
      ctx.fail("expected a key [time, value] or [time, value, inTangent, outTangent]");
    // A two-number key leaves both tangents at 0: [1, 5] is time 1, value 5, flat on either side.
    float f[4] = {0, 0, 0, 0};
    for (std::size_t j = 0; j < k.size(); ++j) {
      ctx.push(j);
      f[j] = number(k[j], ctx);
      ctx.pop();
    }
    // Equal times pass, so a curve may step: times 0, 1, 1 are accepted, 0, 1, 0.5 are not.
    if (!out.empty() && f[0] < out.back().time) ctx.fail("curve keys must be in time order");
    out.push_back({f[0], f[1], f[2], f[3]});
    ctx.pop();
  }
  if (pushed) ctx.pop();
  return Curve(std::move(out));
}

// Writes the four-number form even for a curve that came from a preset; readCurve accepts it.
Json writeCurve(const Curve& c) {
  Json a = Json::array();
  for (const Curve::Key& k : c.keys()) a.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
  return a;
}

// componentType is written only when "component" is given, so the caller's initial value otherwise
// stays. Passing null for it makes "component" an unknown key. JSON null fails here, so a caller
// that permits it must handle it first.
std::string readRefPath(const Json& v, LoadContext& ctx, std::string* componentType) {
  if (v.is_string()) return v.get<std::string>();
  if (!v.is_object() || !v.contains("ref") || !v["ref"].is_string())
    ctx.fail(std::string("expected a reference {\"ref\": \"Object/Path\"") +
             (componentType ? ", optionally with \"component\": \"Type\"" : "") + "} or null, got " + describeJson(v));
  for (const auto& [key, value] : v.items()) {
    if (key == "ref") continue;
    if (key == "component" && componentType) {
      if (!value.is_string()) ctx.fail("\"component\" must name a component type");
      *componentType = value.get<std::string>();
      continue;
    }
    ctx.fail("unknown key \"" + key + "\" in a reference");
  }
  return v["ref"].get<std::string>();
}

// A component is written as its object's place, without the component's type. A null target gives
// JSON null. The root of a named template gives {"template": name}, a form readRefPath does not
// take.
Json refPath(Tracked* target) {
  Object* o = dynamic_cast<Object*>(target);
  if (auto* c = dynamic_cast<Component*>(target)) o = &c->object();
  if (!o) return nullptr;
  if (o->isTemplate() && !o->parent())
    if (const std::string name = o->engine().templateNameOf(*o); !name.empty()) return Json{{"template", name}};
  return o->path();
}

}  // namespace detail

// self must point to an object of the type info describes, since the field functions cast it
// unchecked. Fields missing from v keep their value; required and byDefault are not consulted
// here.
void readRecord(const TypeInfo& info, void* self, const Json& v, LoadContext& ctx) {
  if (!v.is_object()) ctx.fail("expected " + info.name + " as an object of fields, got " + detail::describeJson(v));
  for (const auto& [key, value] : v.items()) {
    const FieldInfo* f = info.findField(key);
    // Pushed before the checks so that even an unknown or internal field is reported at its own
    // key.
    ctx.push(key);
    if (!f) ctx.fail("unknown field \"" + key + "\" of " + info.name);
    if (f->internal) ctx.fail("field \"" + key + "\" of " + info.name + " is internal state, not scene data");
    checkBounds(*f, value, ctx);
    f->read(self, value, ctx);
    ctx.pop();
  }
}

// A value of the wrong JSON type passes through unjudged; the field's read function is left to
// reject it.
void checkBounds(const FieldInfo& f, const Json& v, LoadContext& ctx) {
  if (f.bounded && v.is_number()) {
    const double x = v.get<double>();
    auto shown = [](double d) {
      char s[32];
      std::snprintf(s, sizeof s, "%.9g", d);
      return std::string(s);
    };
    // Both ends are allowed. Written as a negation so that NaN, which fails every comparison, is
    // refused too.
    if (!(x >= f.least && x <= f.most))
      ctx.fail("the value " + v.dump() + " is out of bounds: " + f.name + " must be from " + shown(f.least) + " to " +
               shown(f.most));
  }
  // size() counts bytes, so a non-ASCII character in UTF-8 uses up more than one. A maxLength of 0
  // skips this check and the next.
  if (f.maxLength > 0 && v.is_string() && v.get_ref<const std::string&>().size() > f.maxLength)
    ctx.fail("a text of " + std::to_string(v.get_ref<const std::string&>().size()) + " bytes is too long: " + f.name +
             " may have at most " + std::to_string(f.maxLength));
  if (f.maxLength > 0 && v.is_array() && v.size() > f.maxLength)
    ctx.fail("an array of " + std::to_string(v.size()) + " elements is too long: " + f.name + " may have at most " +
             std::to_string(f.maxLength));
}

// Internal fields are included, so the result for a type that has them cannot be fed back through
// readRecord, which refuses them.
Json writeRecord(const TypeInfo& info, const void* self) {
  Json out = Json::object();
  for (const FieldInfo& f : info.fields) out[f.name] = f.write(self);
  return out;
}

// src and dst must both be of the type info describes; the copy functions cast them unchecked.
void copyRecord(const TypeInfo& info, const void* src, void* dst, CopyContext& ctx) {
  for (const FieldInfo& f : info.fields) f.copy(src, dst, ctx);
}

}  // namespace pl
