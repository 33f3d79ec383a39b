#pragma once
// Where each value of a JSON text starts. nlohmann-json keeps no positions, so errors about a
// value (not about the syntax) look its line and column up here by JSON pointer.
#include <string>
#include <unordered_map>

namespace pl {

struct TextPosition {
  int line = 0;    // 1-based; 0 when unknown
  int column = 0;  // 1-based
};

class JsonLocator {
 public:
  JsonLocator() = default;
  // Indexes a text that has already parsed as JSON.
  explicit JsonLocator(const std::string& text);
  TextPosition find(const std::string& pointer) const;
  // Line and column of a byte offset (for the parser's own syntax errors).
  static TextPosition positionOf(const std::string& text, std::size_t offset);

 private:
  std::unordered_map<std::string, TextPosition> positions_;
};

// Escapes a key for a JSON pointer ("~" and "/").
std::string jsonPointerToken(const std::string& key);

}  // namespace pl
