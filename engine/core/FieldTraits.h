#pragma once
// [SECTION] Field kinds
// FieldTraits<M> tells how a member of type M is read from scene data, written to a dump, copied
// into a template instance and animated. Included by Reflection.h; not used directly.
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/DataError.h"
#include "engine/core/DataLimits.h"
#include "engine/core/Curve.h"
#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace pl {

class Tracked;

// What field readers need from the loader. Errors are raised at the value being read, so the
// message carries its file, line, column, object and field.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // Throws a DataError about the value being read.
  [[noreturn]] void fail(const std::string& problem) { throw DataError(where() + problem); }
  // "file:line:col: object 'A', component 'T', field 'f': " for the value being read.
  virtual std::string where() const = 0;
  // Descends into a member or element so errors point inside arrays and records.
  virtual void push(const std::string& key) = 0;
  virtual void push(std::size_t index) = 0;
  virtual void pop() = 0;
  // References are resolved once the whole file is built. `componentType` empty: the object
  // itself; otherwise the first component of that type name ("" lets `accept` pick any).
  // `accept` stores the target and returns false when it has the wrong type.
  virtual void deferRef(const std::string& path, bool wantComponent, const std::string& componentType,
                        const std::string& expected, std::function<bool(Tracked*)> accept) = 0;
  // The root object of a template file, loaded once and kept out of the scene.
  virtual Tracked* templateRoot(const std::string& path) = 0;
  // An asset by path below the asset folder, loaded once by `loader` (given the full path).
  virtual std::shared_ptr<void> asset(const std::string& path, const std::string& assetType,
                                      const std::function<std::shared_ptr<void>(const std::string&)>& loader) = 0;
};

// Maps references that point inside a copied tree onto the copy; others stay as they are.
class CopyContext {
 public:
  virtual ~CopyContext() = default;
  virtual Tracked* remap(Tracked* target) = 0;
};

// Names of an enumeration's members, as scene data and dumps spell them.
template <class E>
struct EnumNames;  // specialise with: static const std::vector<std::pair<E, const char*>>& entries();

#define PL_ENUM_NAMES(Type, ...)                                                \
  template <>                                                                   \
  struct pl::EnumNames<Type> {                                                  \
    static const std::vector<std::pair<Type, const char*>>& entries() {         \
      static const std::vector<std::pair<Type, const char*>> e = {__VA_ARGS__}; \
      return e;                                                                 \
    }                                                                           \
  }

template <class T>
class AssetRef {
 public:
  std::string path;
  std::shared_ptr<T> asset;

  T* get() const { return asset.get(); }
  T* operator->() const { return asset.get(); }
  explicit operator bool() const { return asset != nullptr; }
};

template <class T, class = void>
struct HasEnumNames : std::false_type {};
template <class T>
struct HasEnumNames<T, std::void_t<decltype(EnumNames<T>::entries())>> : std::true_type {};

template <class T, class = void>
struct IsRecord : std::false_type {};
template <class T>
struct IsRecord<T, std::void_t<decltype(T::kTypeName), decltype(&T::describe)>> : std::true_type {};

// JSON Schema (draft 2020-12) of the values each kind reads, for editors (DataSchema.h writes the
// whole files). `def` names a shared definition of the schema's "$defs".
namespace schema {
Json def(const char* name);
Json numbers(int count);  // an array of exactly `count` numbers
Json keyName();
Json forKind(FieldKind kind);  // for a kind whose traits give no schema()
Json record(const TypeInfo& info);
}  // namespace schema

namespace detail {
std::string describeJson(const Json& v);
float number(const Json& v, LoadContext& ctx);
template <int N>
void floats(const Json& v, float* out, LoadContext& ctx) {
  if (!v.is_array() || v.size() != N)
    ctx.fail("expected an array of " + std::to_string(N) + " numbers, got " + describeJson(v));
  for (int i = 0; i < N; ++i) {
    ctx.push(static_cast<std::size_t>(i));
    out[i] = number(v[static_cast<std::size_t>(i)], ctx);
    ctx.pop();
  }
}
std::uint8_t byte(const Json& v, LoadContext& ctx);
void readColorHex(const std::string& s, float rgba[4], LoadContext& ctx);
Quat readRotation(const Json& v, LoadContext& ctx);
Curve readCurve(const Json& v, LoadContext& ctx);
Json writeCurve(const Curve& c);
std::string readRefPath(const Json& v, LoadContext& ctx, std::string* componentType);
// A reference as scene files write it, so that a dumped one can be pasted into a file: an
// object's (or a component's object's) path from the roots, a template's root as
// {"template": "templates/File.json"}, null for none.
Json refPath(Tracked* target);
}  // namespace detail

template <class M, class = void>
struct FieldTraits;

// The schema of a member of type M: its traits' schema(), or the generic one of its kind.
template <class M>
Json fieldValueSchema();

template <class M>
struct FieldTraitsBase {
  static constexpr bool requiredByDefault = false;
  static constexpr int channels = 0;
  static void copy(const M& src, M& dst, CopyContext&) { dst = src; }
};

template <>
struct FieldTraits<bool> : FieldTraitsBase<bool> {
  static constexpr FieldKind kind = FieldKind::Bool;
  static std::string typeName() { return "bool"; }
  static void read(const Json& v, bool& out, LoadContext& ctx) {
    if (!v.is_boolean()) ctx.fail("expected true or false, got " + detail::describeJson(v));
    out = v.get<bool>();
  }
  static Json write(bool v) { return v; }
  static Json schema() { return {{"type", "boolean"}}; }
  static constexpr int channels = 1;
  static float getChannel(const bool& v, int) { return v ? 1.0f : 0.0f; }
  static void setChannel(bool& v, int, float f) { v = f >= 0.5f; }
};

template <>
struct FieldTraits<int> : FieldTraitsBase<int> {
  static constexpr FieldKind kind = FieldKind::Int;
  static std::string typeName() { return "int"; }
  static void read(const Json& v, int& out, LoadContext& ctx) {
    if (!v.is_number_integer()) ctx.fail("expected an integer, got " + detail::describeJson(v));
    const auto x = v.get<long long>();
    if (x < INT32_MIN || x > INT32_MAX) ctx.fail("integer out of range: " + v.dump());
    out = static_cast<int>(x);
  }
  static Json write(int v) { return v; }
  static Json schema() { return {{"type", "integer"}, {"minimum", INT32_MIN}, {"maximum", INT32_MAX}}; }
  static constexpr int channels = 1;
  static float getChannel(const int& v, int) { return static_cast<float>(v); }
  static void setChannel(int& v, int, float f) { v = static_cast<int>(std::lround(f)); }
};

template <>
struct FieldTraits<float> : FieldTraitsBase<float> {
  static constexpr FieldKind kind = FieldKind::Float;
  static std::string typeName() { return "float"; }
  static void read(const Json& v, float& out, LoadContext& ctx) { out = detail::number(v, ctx); }
  static Json write(float v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }
  static Json schema() { return {{"type", "number"}}; }
  static constexpr int channels = 1;
  static float getChannel(const float& v, int) { return v; }
  static void setChannel(float& v, int, float f) { v = f; }
};

template <>
struct FieldTraits<std::string> : FieldTraitsBase<std::string> {
  static constexpr FieldKind kind = FieldKind::Text;
  static std::string typeName() { return "text"; }
  static void read(const Json& v, std::string& out, LoadContext& ctx) {
    if (!v.is_string()) ctx.fail("expected a text, got " + detail::describeJson(v));
    if (v.get_ref<const std::string&>().size() > limits::kTextBytes)
      ctx.fail("a text of " + std::to_string(v.get_ref<const std::string&>().size()) + " bytes is too long (at most " +
               std::to_string(limits::kTextBytes) + ")");
    out = v.get<std::string>();
  }
  static Json write(const std::string& v) { return v; }
  static Json schema() { return {{"type", "string"}, {"maxLength", limits::kTextBytes}}; }
};

template <int N, class V, FieldKind K>
struct VecTraits : FieldTraitsBase<V> {
  static constexpr FieldKind kind = K;
  static std::string typeName() { return "array of " + std::to_string(N) + " numbers"; }
  static void read(const Json& v, V& out, LoadContext& ctx) {
    float f[N];
    detail::floats<N>(v, f, ctx);
    for (int i = 0; i < N; ++i) out[i] = f[i];
  }
  static Json write(const V& v) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
  static Json schema() { return schema::numbers(N); }
  static constexpr int channels = N;
  static float getChannel(const V& v, int c) { return v[c]; }
  static void setChannel(V& v, int c, float f) { v[c] = f; }
};
template <>
struct FieldTraits<Vec2> : VecTraits<2, Vec2, FieldKind::Vec2> {};
template <>
struct FieldTraits<Vec3> : VecTraits<3, Vec3, FieldKind::Vec3> {};
template <>
struct FieldTraits<Vec4> : VecTraits<4, Vec4, FieldKind::Vec4> {};

// Rotations: [x, y, z] Euler degrees or [x, y, z, w] quaternion in scene data; dumped as x, y, z, w.
template <>
struct FieldTraits<Quat> : FieldTraitsBase<Quat> {
  static constexpr FieldKind kind = FieldKind::Quat;
  static std::string typeName() { return "rotation ([x, y, z] degrees or [x, y, z, w] quaternion)"; }
  static void read(const Json& v, Quat& out, LoadContext& ctx) { out = detail::readRotation(v, ctx); }
  static Json write(const Quat& q) { return Json::array({q.x, q.y, q.z, q.w}); }
  static Json schema() { return schema::def("rotation"); }
  static constexpr int channels = 4;
  static float getChannel(const Quat& q, int c) { return c == 0 ? q.x : c == 1 ? q.y : c == 2 ? q.z : q.w; }
  static void setChannel(Quat& q, int c, float f) { (c == 0 ? q.x : c == 1 ? q.y : c == 2 ? q.z : q.w) = f; }
};

// Colours: [r, g, b, a] from 0 to 1 (alpha may be left out) or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldTraits<Color> : FieldTraitsBase<Color> {
  static constexpr FieldKind kind = FieldKind::Color;
  static std::string typeName() { return "colour ([r, g, b, a] from 0 to 1, or \"#RRGGBBAA\")"; }
  static void read(const Json& v, Color& out, LoadContext& ctx) {
    float f[4] = {0, 0, 0, 1};
    if (v.is_string()) detail::readColorHex(v.get<std::string>(), f, ctx);
    else if (v.is_array() && v.size() == 3) detail::floats<3>(v, f, ctx);
    else detail::floats<4>(v, f, ctx);
    out = {f[0], f[1], f[2], f[3]};
  }
  static Json write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
  static Json schema() { return schema::def("colour"); }
  static constexpr int channels = 4;
  static float getChannel(const Color& c, int i) { return i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a; }
  static void setChannel(Color& c, int i, float f) { (i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a) = f; }
};

template <>
struct FieldTraits<Color32> : FieldTraitsBase<Color32> {
  static constexpr FieldKind kind = FieldKind::Color32;
  static std::string typeName() { return "byte colour ([r, g, b, a] from 0 to 255, or \"#RRGGBBAA\")"; }
  static void read(const Json& v, Color32& out, LoadContext& ctx) {
    if (v.is_string()) {
      float f[4] = {0, 0, 0, 1};
      detail::readColorHex(v.get<std::string>(), f, ctx);
      out = {static_cast<std::uint8_t>(std::lround(f[0] * 255)), static_cast<std::uint8_t>(std::lround(f[1] * 255)),
             static_cast<std::uint8_t>(std::lround(f[2] * 255)), static_cast<std::uint8_t>(std::lround(f[3] * 255))};
      return;
    }
    if (!v.is_array() || (v.size() != 3 && v.size() != 4))
      ctx.fail("expected [r, g, b, a] bytes, got " + detail::describeJson(v));
    std::uint8_t b[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < v.size(); ++i) {
      ctx.push(i);
      b[i] = detail::byte(v[i], ctx);
      ctx.pop();
    }
    out = {b[0], b[1], b[2], b[3]};
  }
  static Json write(const Color32& c) { return Json::array({c.r, c.g, c.b, c.a}); }
  static Json schema() { return schema::def("byteColour"); }
};

template <>
struct FieldTraits<Key> : FieldTraitsBase<Key> {
  static constexpr FieldKind kind = FieldKind::Key;
  static std::string typeName() { return "key name"; }
  static void read(const Json& v, Key& out, LoadContext& ctx) {
    if (!v.is_string()) ctx.fail("expected a key name, got " + detail::describeJson(v));
    const auto k = parseKey(v.get<std::string>());
    if (!k) ctx.fail("unknown key \"" + v.get<std::string>() + "\" (known keys: " + keyNameList() + ")");
    out = *k;
  }
  static Json write(Key k) { return keyName(k); }
  static Json schema() { return schema::keyName(); }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E> && HasEnumNames<E>::value>> : FieldTraitsBase<E> {
  static constexpr FieldKind kind = FieldKind::Enum;
  static std::string typeName() {
    std::string s = "one of";
    for (const auto& [value, name] : EnumNames<E>::entries()) s += std::string(" \"") + name + "\"";
    return s;
  }
  static void read(const Json& v, E& out, LoadContext& ctx) {
    if (v.is_string())
      for (const auto& [value, name] : EnumNames<E>::entries())
        if (v.get<std::string>() == name) {
          out = value;
          return;
        }
    ctx.fail("expected " + typeName() + ", got " + detail::describeJson(v));
  }
  static Json write(E e) {
    for (const auto& [value, name] : EnumNames<E>::entries())
      if (value == e) return name;
    return static_cast<long long>(e);
  }
  static Json schema() {
    Json names = Json::array();
    for (const auto& [value, name] : EnumNames<E>::entries()) names.push_back(name);
    return {{"enum", names}};
  }
};

template <>
struct FieldTraits<Curve> : FieldTraitsBase<Curve> {
  static constexpr FieldKind kind = FieldKind::Curve;
  static std::string typeName() { return "curve"; }
  static void read(const Json& v, Curve& out, LoadContext& ctx) { out = detail::readCurve(v, ctx); }
  static Json write(const Curve& c) { return detail::writeCurve(c); }
  static Json schema() { return schema::def("curve"); }
};

template <class E>
struct FieldTraits<std::vector<E>> : FieldTraitsBase<std::vector<E>> {
  using Elem = FieldTraits<E>;
  static constexpr FieldKind kind = FieldKind::Array;
  static std::string typeName() { return "array of " + Elem::typeName(); }
  static void read(const Json& v, std::vector<E>& out, LoadContext& ctx) {
    if (!v.is_array()) ctx.fail("expected an array, got " + detail::describeJson(v));
    if (v.size() > limits::kArrayLength)
      ctx.fail("an array of " + std::to_string(v.size()) + " elements is too long (at most " +
               std::to_string(limits::kArrayLength) + ")");
    out.clear();
    out.reserve(v.size());  // references point into the elements: no reallocation after this
    for (std::size_t i = 0; i < v.size(); ++i) {
      ctx.push(i);
      out.emplace_back();
      Elem::read(v[i], out.back(), ctx);
      ctx.pop();
    }
  }
  static Json write(const std::vector<E>& v) {
    Json a = Json::array();
    for (const E& e : v) a.push_back(Elem::write(e));
    return a;
  }
  static Json schema() {
    Json item = fieldValueSchema<E>();
    // An element reference or asset may be null (an empty slot), as a field that is not required.
    if constexpr (Elem::kind == FieldKind::ObjectRef || Elem::kind == FieldKind::ComponentRef ||
                  Elem::kind == FieldKind::AssetRef)
      item = {{"anyOf", Json::array({item, {{"type", "null"}}})}};
    return {{"type", "array"}, {"items", item}, {"maxItems", limits::kArrayLength}};
  }
  static void copy(const std::vector<E>& src, std::vector<E>& dst, CopyContext& ctx) {
    dst.resize(src.size());
    for (std::size_t i = 0; i < src.size(); ++i) Elem::copy(src[i], dst[i], ctx);
  }
};

// References: {"ref": "Path/To/Object"} (optionally with "component": "Type"), "." for the owner's
// own object, or null. A template reference is {"template": "templates/File.json"}.
template <class T>
struct FieldTraits<Ref<T>> : FieldTraitsBase<Ref<T>> {
  static constexpr bool isObject = std::is_same_v<T, Object>;
  static constexpr FieldKind kind = isObject ? FieldKind::ObjectRef : FieldKind::ComponentRef;
  static constexpr bool requiredByDefault = true;
  static std::string typeName() { return isObject ? "object reference" : "component reference"; }
  static void read(const Json& v, Ref<T>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out.reset();
      return;
    }
    if constexpr (isObject) {
      if (v.is_object() && v.contains("template")) {
        if (v.size() != 1 || !v["template"].is_string()) ctx.fail("expected {\"template\": \"path\"}");
        out = dynamic_cast<T*>(ctx.templateRoot(v["template"].template get<std::string>()));
        return;
      }
    }
    std::string componentType;
    const std::string path = detail::readRefPath(v, ctx, isObject ? nullptr : &componentType);
    Ref<T>* target = &out;
    ctx.deferRef(path, !isObject, componentType, typeName(), [target](Tracked* t) {
      T* p = dynamic_cast<T*>(t);
      if (!p) return false;
      *target = p;
      return true;
    });
  }
  static Json write(const Ref<T>& r) { return detail::refPath(dynamic_cast<Tracked*>(r.get())); }
  static Json schema() { return schema::def(isObject ? "objectRef" : "componentRef"); }
  static void copy(const Ref<T>& src, Ref<T>& dst, CopyContext& ctx) {
    T* p = src.get();
    dst = p ? dynamic_cast<T*>(ctx.remap(dynamic_cast<Tracked*>(p))) : nullptr;
  }
};

// Assets: a path below the asset folder; T provides kAssetType and loadAsset(fullPath).
template <class T>
struct FieldTraits<AssetRef<T>> : FieldTraitsBase<AssetRef<T>> {
  static constexpr FieldKind kind = FieldKind::AssetRef;
  static constexpr bool requiredByDefault = true;
  static std::string typeName() { return std::string("path of a ") + T::kAssetType; }
  static void read(const Json& v, AssetRef<T>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out = {};
      return;
    }
    if (!v.is_string()) ctx.fail("expected " + typeName() + ", got " + detail::describeJson(v));
    out.path = v.template get<std::string>();
    out.asset = std::static_pointer_cast<T>(ctx.asset(out.path, T::kAssetType, [](const std::string& full) {
      return std::static_pointer_cast<void>(T::loadAsset(full));
    }));
  }
  static Json write(const AssetRef<T>& a) { return a.asset ? Json(a.path) : Json(nullptr); }
  static Json schema() { return {{"type", "string"}, {"minLength", 1}, {"maxLength", limits::kTextBytes}}; }
};

// Records: plain structs with kTypeName and describe(), read as JSON objects.
void readRecord(const TypeInfo& info, void* self, const Json& v, LoadContext& ctx);
Json writeRecord(const TypeInfo& info, const void* self);
void copyRecord(const TypeInfo& info, const void* src, void* dst, CopyContext& ctx);

template <class R>
struct FieldTraits<R, std::enable_if_t<IsRecord<R>::value && !std::is_base_of_v<Tracked, R>>> : FieldTraitsBase<R> {
  static constexpr FieldKind kind = FieldKind::Record;
  static std::string typeName() { return std::string("record ") + R::kTypeName; }
  static void read(const Json& v, R& out, LoadContext& ctx) { readRecord(typeInfoOf<R>(), &out, v, ctx); }
  static Json write(const R& r) { return writeRecord(typeInfoOf<R>(), &r); }
  static Json schema() { return schema::record(typeInfoOf<R>()); }
  static void copy(const R& src, R& dst, CopyContext& ctx) { copyRecord(typeInfoOf<R>(), &src, &dst, ctx); }
};

template <class Tr, class = void>
struct HasSchema : std::false_type {};
template <class Tr>
struct HasSchema<Tr, std::void_t<decltype(Tr::schema())>> : std::true_type {};

template <class M>
Json fieldValueSchema() {
  if constexpr (HasSchema<FieldTraits<M>>::value) return FieldTraits<M>::schema();
  else return schema::forKind(FieldTraits<M>::kind);
}

template <class M>
struct RecordTypeOf {
  static const TypeInfo* get() {
    if constexpr (IsRecord<M>::value && !std::is_base_of_v<Tracked, M>) return &typeInfoOf<M>();
    else return nullptr;
  }
};
template <class E>
struct RecordTypeOf<std::vector<E>> {
  static const TypeInfo* get() { return RecordTypeOf<E>::get(); }
};
template <class M>
const TypeInfo* recordTypeOf() {
  return RecordTypeOf<M>::get();
}

template <class T, class = void>
struct HasTypeName : std::false_type {};
template <class T>
struct HasTypeName<T, std::void_t<decltype(T::kTypeName)>> : std::true_type {};

template <class M>
struct RefTargetName {
  static std::string get() { return {}; }
};
template <class T>
struct RefTargetName<Ref<T>> {
  static std::string get() {
    if constexpr (HasTypeName<T>::value) return T::kTypeName;
    else return {};
  }
};
template <class E>
struct RefTargetName<std::vector<E>> {
  static std::string get() { return RefTargetName<E>::get(); }
};
template <class M>
std::string refTargetName() {
  return RefTargetName<M>::get();
}

// How the reference names an operation's argument.
template <class A>
std::string argumentTypeName() {
  if constexpr (std::is_same_v<A, std::string>) return "text";
  else if constexpr (std::is_same_v<A, bool>) return "bool";
  else if constexpr (std::is_same_v<A, int>) return "int";
  else if constexpr (std::is_same_v<A, float>) return "float";
  else if constexpr (std::is_same_v<A, Vec2>) return "vector2";
  else return "value";
}

}  // namespace pl
