// libFuzzer target: any preference file loads (or is set aside as corrupt) and can be rewritten.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>  // Required for: getpid, so parallel fuzzers use their own files

#include "engine/core/Preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/polyloop-prefs-fuzz-" + std::to_string(::getpid()) + ".json";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  pl::Preferences prefs(path);
  prefs.setInt("HighestScoreSquareScene", prefs.getInt("HighestScoreSquareScene") + 1);
  prefs.flush();
  pl::Preferences again(path);
  if (again.getInt("HighestScoreSquareScene") != prefs.getInt("HighestScoreSquareScene")) __builtin_trap();
  std::remove(path.c_str());
  std::remove((path + ".corrupt").c_str());
  return 0;
}
