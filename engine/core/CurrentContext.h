#pragma once
// The current engine's module context, for module calls without an engine argument (see
// Engine::current() and ModuleContexts.h).
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"

namespace pl {

// The current engine's T, made on first use; throws std::logic_error naming `call` (say
// "Gui::button") when no engine is current, since the state it asks for belongs to one.
template <class T>
T& currentContext(const char* call) {
  Engine* engine = Engine::current();
  if (!engine)
    throw std::logic_error(std::string(call) + ": no current engine (its state belongs to one; make an Engine first)");
  return engine->modules().get<T>();
}

}  // namespace pl
