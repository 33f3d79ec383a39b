// libFuzzer target: any input script either parses or is rejected with a DataError.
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
  } catch (const pl::DataError&) {
  }
  return 0;
}
