#pragma once
#include <stdexcept>
#include <string>

namespace pl {

// Bad outside data (scene files, templates, input scripts): the message names the file, the line
// and column where known, the object and the field, and what was expected.
class DataError : public std::runtime_error {
 public:
  explicit DataError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace pl
