#pragma once
// [SECTION] One description per reflected type
// A component (or a plain record) lists its fields and bindable operations once, in a static
// describe(Describe<T>&). Scene loading, template copies, the state dump and animation all work
// from that one list, so adding a field is one line:
//
//   static void describe(pl::Describe<Foo>& d) {
//     d.field("speed", &Foo::speed).doc("How fast the marker runs").unit("world units/s").between(0, 100);
//     d.field("target", &Foo::target).optional().doc("What the marker runs at; null: straight on");
//     d.field("isMoving", &Foo::isMoving).internal().doc("Set while the run goes on");
//     d.op("Failed", &Foo::Failed).doc("Ends the run").message(kFailedSender);
//   }
//
// A base class with fields of its own is described once and pulled in with d.base<Base>().
// The one-line descriptions, units and bounds written here are what the generated field
// reference (`polyloop --reference`) and the data schema (`polyloop --schema`) show; a field's
// default is its .byDefault() value, else what a default-made instance holds.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/DataError.h"

namespace pl {

class Component;
class Object;
class LoadContext;
class CopyContext;
struct TypeInfo;

using Json = nlohmann::json;

enum class FieldKind {
  Bool,
  Int,
  Float,
  Text,
  Vec2,
  Vec3,
  Vec4,
  Quat,
  Color,
  Color32,
  Enum,
  Key,
  Array,
  Curve,
  ObjectRef,
  ComponentRef,
  AssetRef,
  Record,
  EventList
};
const char* fieldKindName(FieldKind kind);

// How one field is read from scene data, written to a dump and copied into a template instance.
// `self` is the address of the described type (the most-derived component, or the record).
struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Int;
  std::string typeName;   // what scene data must give, for error messages
  bool required = false;  // references: scene data must set them
  bool internal = false;  // runtime state: dumped, never read from scene data nor copied
  // Bounds scene data must keep, checked before the value is read (README "Limits"): a number
  // from `least` to `most`; a text of at most `maxLength` bytes or an array of at most
  // `maxLength` elements (0: the loader-wide bound of DataLimits.h).
  bool bounded = false;
  double least = 0, most = 0;
  std::size_t maxLength = 0;
  // Read in place of a value that scene data leaves out; null: the field keeps its initial value.
  Json byDefault;
  // For the reference and the schema: one line on what the field means, and the unit of its
  // numbers ("s", "beats", "world units", "px", "degrees", "0-1", ...; empty when none applies).
  std::string doc;
  std::string unit;
  // The JSON Schema of the values scene data may give (bounds and nullability added by the
  // schema writer, DataSchema.h); `nullable`: null is a value when the field is not required.
  std::function<Json()> schema;
  bool nullable = false;
  // The described record the values are (or, for an array, its elements are); null when none.
  const TypeInfo* (*record)() = nullptr;
  // References: the component type they point at ("" for objects and unnamed base classes).
  std::string targetType;
  std::function<void(void* self, const Json& value, LoadContext& ctx)> read;
  std::function<Json(const void* self)> write;
  std::function<void(const void* src, void* dst, CopyContext& ctx)> copy;
  // Numeric channels for animation (a float has 1, a colour 4); 0 when not animatable.
  int channels = 0;
  std::function<float(const void* self, int channel)> getChannel;
  std::function<void(void* self, int channel, float value)> setChannel;
};

// A bindable operation: no argument, or one argument given as std::any.
struct OpInfo {
  std::string name;
  bool takesArgument = false;
  std::function<void(void* self, const std::any& argument)> invoke;
  std::string argumentType;  // the argument's kind ("text", "float", ...), for the reference
  std::string doc;           // one line on what it does
  std::string sender;        // a message: who sends it by name at run time, and when; else empty
};

struct TypeInfo {
  std::string name;
  std::string doc;  // one line on what the type is for (Describe::doc)
  std::vector<FieldInfo> fields;
  std::vector<OpInfo> ops;
  std::function<std::unique_ptr<Component>()> create;  // empty for abstract types and records
  // The written value of every field of a default-made instance (empty for abstract types).
  std::function<Json()> defaults;

  const FieldInfo* findField(const std::string& n) const;
  const OpInfo* findOp(const std::string& n) const;
};

// Builder handed to describe(); also lets options be chained on the field just added.
template <class T>
class Describe;

class FieldOptions {
 public:
  explicit FieldOptions(FieldInfo& f) : f_(f) {}
  FieldOptions& optional() {
    f_.required = false;
    return *this;
  }
  FieldOptions& required() {
    f_.required = true;
    return *this;
  }
  FieldOptions& internal() {
    f_.internal = true;
    f_.required = false;
    return *this;
  }
  // A number scene data may set only from `least` to `most`.
  FieldOptions& between(double least, double most) {
    f_.bounded = true;
    f_.least = least;
    f_.most = most;
    return *this;
  }
  // A text (in bytes) or an array (in elements) no longer than `n`.
  FieldOptions& maxLength(std::size_t n) {
    f_.maxLength = n;
    return *this;
  }
  // When scene data leaves the field out, it is read as if it had given `value`.
  FieldOptions& byDefault(Json value) {
    f_.byDefault = std::move(value);
    f_.required = false;
    return *this;
  }
  // One line on what the field means, for the reference and the schema.
  FieldOptions& doc(const char* text) {
    f_.doc = text;
    return *this;
  }
  // The unit of the field's numbers.
  FieldOptions& unit(const char* text) {
    f_.unit = text;
    return *this;
  }

 private:
  FieldInfo& f_;
};

class OpOptions {
 public:
  explicit OpOptions(OpInfo& o) : o_(o) {}
  // One line on what the operation does.
  OpOptions& doc(const char* text) {
    o_.doc = text;
    return *this;
  }
  // The operation is also a message: sent by name at run time by `sender` (who, and when).
  OpOptions& message(const char* sender) {
    o_.sender = sender;
    return *this;
  }

 private:
  OpInfo& o_;
};

template <class T>
const TypeInfo& typeInfoOf();

// Fails at the value when it breaks the field's declared bounds (before it is read, so that a
// huge count or length costs nothing).
void checkBounds(const FieldInfo& f, const Json& value, LoadContext& ctx);

}  // namespace pl

#include "engine/core/FieldTraits.h"

namespace pl {

template <class T>
class Describe {
 public:
  explicit Describe(TypeInfo& info) : info_(info) {}

  template <class C, class M>
  FieldOptions field(const char* name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to the described type");
    using Traits = FieldTraits<M>;
    FieldInfo f;
    f.name = name;
    f.kind = Traits::kind;
    f.typeName = Traits::typeName();
    f.required = Traits::requiredByDefault;
    f.read = [member](void* self, const Json& v, LoadContext& ctx) {
      Traits::read(v, static_cast<T*>(self)->*member, ctx);
    };
    f.write = [member](const void* self) { return Traits::write(static_cast<const T*>(self)->*member); };
    f.copy = [member](const void* src, void* dst, CopyContext& ctx) {
      Traits::copy(static_cast<const T*>(src)->*member, static_cast<T*>(dst)->*member, ctx);
    };
    f.schema = [] { return fieldValueSchema<M>(); };
    f.record = [] { return recordTypeOf<M>(); };
    f.targetType = refTargetName<M>();
    // References and assets: null clears an optional one.
    f.nullable = Traits::kind == FieldKind::ObjectRef || Traits::kind == FieldKind::ComponentRef ||
                 Traits::kind == FieldKind::AssetRef;
    f.channels = Traits::channels;
    if constexpr (Traits::channels > 0) {
      f.getChannel = [member](const void* self, int c) {
        return Traits::getChannel(static_cast<const T*>(self)->*member, c);
      };
      f.setChannel = [member](void* self, int c, float v) { Traits::setChannel(static_cast<T*>(self)->*member, c, v); };
    }
    info_.fields.push_back(std::move(f));
    return FieldOptions(info_.fields.back());
  }

  // One line on what the described type is for.
  void doc(const char* text) { info_.doc = text; }

  template <class C>
  OpOptions op(const char* name, void (C::*fn)()) {
    static_assert(std::is_base_of_v<C, T>);
    OpInfo o;
    o.name = name;
    o.invoke = [fn](void* self, const std::any&) { (static_cast<T*>(self)->*fn)(); };
    info_.ops.push_back(std::move(o));
    return OpOptions(info_.ops.back());
  }

  template <class C, class A>
  OpOptions op(const char* name, void (C::*fn)(A)) {
    static_assert(std::is_base_of_v<C, T>);
    using Arg = std::decay_t<A>;
    OpInfo o;
    o.name = name;
    o.takesArgument = true;
    o.argumentType = argumentTypeName<Arg>();
    o.invoke = [fn, name](void* self, const std::any& a) {
      if (!a.has_value()) return (static_cast<T*>(self)->*fn)(Arg{});
      const Arg* value = std::any_cast<Arg>(&a);
      if (!value)
        throw std::invalid_argument(std::string("operation ") + name + " was given an argument of the wrong type");
      (static_cast<T*>(self)->*fn)(*value);
    };
    info_.ops.push_back(std::move(o));
    return OpOptions(info_.ops.back());
  }

  // Pulls in the fields and operations of a described base class, adjusting `self` to it.
  template <class B>
  void base() {
    static_assert(std::is_base_of_v<B, T>);
    TypeInfo tmp;
    Describe<B> d(tmp);
    B::describe(d);
    auto toBase = [](void* self) -> void* { return static_cast<B*>(static_cast<T*>(self)); };
    auto toBaseC = [](const void* self) -> const void* { return static_cast<const B*>(static_cast<const T*>(self)); };
    for (FieldInfo& f : tmp.fields) {
      FieldInfo g = f;
      g.read = [r = f.read, toBase](void* self, const Json& v, LoadContext& ctx) { r(toBase(self), v, ctx); };
      g.write = [w = f.write, toBaseC](const void* self) { return w(toBaseC(self)); };
      g.copy = [c = f.copy, toBase, toBaseC](const void* s, void* d2, CopyContext& ctx) {
        c(toBaseC(s), toBase(d2), ctx);
      };
      if (f.channels > 0) {
        g.getChannel = [gc = f.getChannel, toBaseC](const void* self, int c) { return gc(toBaseC(self), c); };
        g.setChannel = [sc = f.setChannel, toBase](void* self, int c, float v) { sc(toBase(self), c, v); };
      }
      info_.fields.push_back(std::move(g));
    }
    for (OpInfo& o : tmp.ops) {
      OpInfo p = o;
      p.invoke = [inv = o.invoke, toBase](void* self, const std::any& a) { inv(toBase(self), a); };
      info_.ops.push_back(std::move(p));
    }
  }

 private:
  TypeInfo& info_;
};

// The description of T, built once on first use.
template <class T>
const TypeInfo& typeInfoOf() {
  static const TypeInfo info = [] {
    TypeInfo i;
    i.name = T::kTypeName;
    if constexpr (!std::is_abstract_v<T> && std::is_base_of_v<Component, T> && std::is_default_constructible_v<T>)
      i.create = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      i.defaults = [] {
        const T made{};
        Json out = Json::object();
        for (const FieldInfo& f : typeInfoOf<T>().fields) out[f.name] = f.write(&made);
        return out;
      };
    Describe<T> d(i);
    T::describe(d);
    return i;
  }();
  return info;
}

}  // namespace pl
