#include "engine/core/Log.h"

#include <cstdio>

namespace pl {

void DebugLog::write(const std::string& line) {
  lines_.push_back(line);
  if (echo_) echo_(line);
}

void warn(const std::string& message) { std::fprintf(stderr, "polyloop: %s\n", message.c_str()); }

}  // namespace pl
