#pragma once
// Where each value of a JSON text starts. nlohmann-json keeps no positions, so errors about a
// value (not about the syntax) look its line and column up here by JSON pointer.
//
// The index costs a fixed 20 bytes per value, whatever the depth, plus the bytes of the keys: a
// value records its position, its key and where its children are; the children of a container
// sit side by side, so an array element is found at once and a member by its key among its
// siblings.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pl {

struct TextPosition {
  int line = 0;    // 1-based; 0 when unknown
  int column = 0;  // 1-based
};

class JsonLocator {
 public:
  // One indexed value.
  struct Node {
    std::uint32_t line = 0, column = 0;
    std::uint32_t key = 0;  // 1 + where its key is in keys_ (a 4-byte length, then the bytes); 0 in an array
    std::uint32_t firstChild = 0, childCount = 0;
  };

  struct DuplicateKey {
    std::string key;
    TextPosition position;  // of the second value with that key
  };

  JsonLocator() = default;
  // Indexes a text that has already parsed as JSON.
  explicit JsonLocator(const std::string& text);
  TextPosition find(const std::string& pointer) const;
  // The first object (in text order) that gives a key twice; nlohmann-json keeps only the last.
  std::optional<DuplicateKey> duplicateKey() const;
  // Bytes the index holds, for its bound of sizeof(Node) per value.
  std::size_t indexBytes() const { return nodes_.capacity() * sizeof(Node) + keys_.size(); }
  std::size_t valueCount() const { return nodes_.size(); }

  // Line and column of a byte offset (for the parser's own syntax errors).
  static TextPosition positionOf(const std::string& text, std::size_t offset);

 private:
  std::string keyOf(const Node& n) const;

  std::vector<Node> nodes_;
  std::string keys_;  // nodes_[0] is the whole text's value
};

// Escapes a key for a JSON pointer ("~" and "/").
std::string jsonPointerToken(const std::string& key);

}  // namespace pl
