#pragma once
// A parameterless event set up in scene data, a list of "object, component, operation" calls
// (docs/FORMATS.md).
#include <string>
#include <vector>

#include "engine/core/Reflection.h"

namespace pl {

struct EventCall {
  Ref<Object> target;
  std::string component;  // type name of the component on target
  std::string operation;  // a bound operation of that component
};

class EventList {
 public:
  std::vector<EventCall> calls;

  // Calls each operation in order; targets destroyed since loading are skipped.
  void invoke() const;
  bool empty() const { return calls.empty(); }
};

template <>
struct FieldTraits<EventList> : FieldTraitsBase<EventList> {
  static constexpr FieldKind kind = FieldKind::EventList;
  static std::string typeName() { return "event list"; }
  static void read(const Json& v, EventList& out, LoadContext& ctx);
  static Json write(const EventList& e);
  static Json schema() { return schema::def("eventList"); }
  static void copy(const EventList& src, EventList& dst, CopyContext& ctx);
};

}  // namespace pl
