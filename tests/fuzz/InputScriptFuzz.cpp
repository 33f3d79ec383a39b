// libFuzzer target: any input script either parses or is rejected with a DataError, and one that
// parses writes itself out (as a recording does) and reads back to the same events and durations.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/DataError.h"
#include "engine/core/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto script = pl::InputScript::parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json");
    pl::Input input;
    for (std::uint64_t f = 1; f < 5; ++f) {
      script.feed(f, input);
      input.beginFrame();
    }
    // What a script holds writes itself out and reads back the same, as a recording must.
    const auto back = pl::InputScript::parse(script.toJson(), "again.json");
    if (back.events().size() != script.events().size() || back.durations() != script.durations()) __builtin_trap();
    for (std::size_t i = 0; i < back.events().size(); ++i) {
      const pl::ScriptedEvent &a = script.events()[i], &b = back.events()[i];
      if (a.frame != b.frame || a.event.type != b.event.type || a.event.key != b.event.key ||
          a.event.position != b.event.position || a.event.touchId != b.event.touchId)
        __builtin_trap();
    }
  } catch (const pl::DataError&) {}
  return 0;
}
