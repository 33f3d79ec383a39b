/*
 * Turns scene data into a list of component calls and runs them. Reading checks component and
 * operation names against the registry at once, but targets are filled in later, when the loader
 * resolves the deferred references. Running then looks each component up by name on its target,
 * and copying redirects targets into the new tree.
 */
#include "engine/core/EventList.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace pl {

void EventList::invoke() const {
  // Copy: a call may change the list's owner.
  const std::vector<EventCall> now = calls;
  for (const EventCall& call : now) {
    Object* target = call.target.get();
    if (!target) continue;
    Component* c = target->getComponent(call.component);
    if (!c) {
      warn("event call: '" + target->name() + "' has no " + call.component);
      continue;
    }
    // A failed operation is logged and the loop goes on, so one std::exception does not stop the
    // later calls.
    try {
      c->invoke(call.operation);
    } catch (const std::exception& e) {
      warn("event call " + call.component + "." + call.operation + " on '" + target->name() + "' failed: " + e.what());
    }
  }
}

void FieldTraits<EventList>::read(const Json& v, EventList& out, LoadContext& ctx) {
  if (!v.is_array())
    ctx.fail("expected an event list: [{\"object\": ..., \"component\": ..., \"operation\": ...}, ...]");
  out.calls.clear();
  if (v.size() > limits::kArrayLength)
    ctx.fail("an event list of " + std::to_string(v.size()) + " calls is too long (at most " +
             std::to_string(limits::kArrayLength) + ")");
  out.calls.reserve(v.size());  // the deferred references point into the elements
  for (std::size_t i = 0; i < v.size(); ++i) {
    ctx.push(i);
    const Json& e = v[i];
    // The size test rejects extra keys: the three names plus a fourth, misspelt one fail here
    // instead of being ignored.
    if (!e.is_object() || !e.contains("object") || !e.contains("component") || !e.contains("operation") ||
        e.size() != 3 || !e["object"].is_string() || !e["component"].is_string() || !e["operation"].is_string())
      ctx.fail("expected {\"object\": \"Path\", \"component\": \"Type\", \"operation\": \"Name\"}");
    out.calls.push_back({nullptr, e["component"].get<std::string>(), e["operation"].get<std::string>()});
    const TypeInfo* type = ComponentRegistry::instance().find(out.calls.back().component);
    if (!type) {
      // Pushed only to make the error point at this value; fail throws, so no pop follows.
      ctx.push("component");
      ctx.fail("unknown component type \"" + out.calls.back().component + "\"");
    }
    const OpInfo* op = type->findOp(out.calls.back().operation);
    if (!op || op->takesArgument) {
      ctx.push("operation");
      ctx.fail(type->name + " has no parameterless operation \"" + out.calls.back().operation + "\"");
    }
    // The deferred callback writes through this pointer, so the list must neither reallocate nor
    // be destroyed before references are resolved.
    EventCall* call = &out.calls.back();
    const std::string componentName = call->component;
    ctx.push("object");
    ctx.deferRef(e["object"].get<std::string>(), true, componentName, "an object with a " + componentName,
                 [call](Tracked* t) {
                   auto* c = dynamic_cast<Component*>(t);
                   if (!c) return false;
                   // The resolved reference is a component, but its owning object is what gets
                   // stored.
                   call->target = &c->object();
                   return true;
                 });
    ctx.pop();
    ctx.pop();
  }
}

Json FieldTraits<EventList>::write(const EventList& e) {
  Json a = Json::array();
  for (const EventCall& c : e.calls)
    a.push_back({{"object", detail::refPath(c.target.get())}, {"component", c.component}, {"operation", c.operation}});
  return a;
}

void FieldTraits<EventList>::copy(const EventList& src, EventList& dst, CopyContext& ctx) {
  dst.calls = src.calls;
  // The assignment above copied the source's targets; remapping moves those inside the copied tree
  // onto the copy and leaves outside ones alone.
  for (EventCall& c : dst.calls) c.target = dynamic_cast<Object*>(ctx.remap(c.target.get()));
}

}  // namespace pl
