/*
 * Indexes where each value of a JSON text stands, so that an error can name the line and column of
 * a value known only by its JSON pointer. The constructor walks the text twice with the same
 * walker: the first pass counts values and children, the second fills one flat array in which the
 * children of a container lie side by side. Nodes refer to children and keys by offset, with all
 * keys packed into one string. find and duplicateKey read only this index, while positionOf counts
 * directly in a text. The walk tolerates malformed text.
 */
#include "engine/core/JsonLocator.h"

#include <algorithm>
#include <utility>

namespace pl {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Walks the values of a JSON text in text order without recursion, telling `visit` where each
// value starts (and the key it has in its object) and where each container ends. Both passes of
// the index walk the text with this, so they agree on every value.
template <class Visit>
void walk(const std::string& t, Visit& visit) {
  struct Frame {
    bool object;
    // Tells a key from a string value: true after '{' and after each comma in an object, false
    // once the key is read.
    bool expectKey;
  };
  std::vector<Frame> frames;
  std::size_t at = 0;
  std::uint32_t line = 1, column = 1;
  // Offset of the opening quote of the key just read. 0 can mean "no key" because a '{' always
  // stands before a key.
  std::uint32_t pendingKey = 0;
  // Every step through the text goes through here, or line and column would drift from `at`.
  auto advance = [&] {
    if (t[at] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(t[at]) & 0xC0) != 0x80) {
      ++column;  // count characters, not UTF-8 continuation bytes
    }
    ++at;
  };
  auto skipString = [&] {
    advance();  // the opening quote
    while (at < t.size() && t[at] != '"') {
      // Steps over the backslash so that the escaped character, perhaps a quote, does not end the
      // string.
      if (t[at] == '\\' && at + 1 < t.size()) advance();
      advance();
    }
    if (at < t.size()) advance();
  };
  while (at < t.size()) {
    const char c = t[at];
    if (c == '\0') return;  // where the parser, too, takes the text to end
    if (isSpace(c) || c == ':') {
      advance();
      continue;
    }
    if (c == ',') {
      if (!frames.empty() && frames.back().object) frames.back().expectKey = true;
      advance();
      continue;
    }
    if (c == '}' || c == ']') {
      // A stray closer is ignored, so visit.end() is called only for a container that was
      // reported. The visitors rely on this and pop without checking.
      if (!frames.empty()) {
        frames.pop_back();
        visit.end();
      }
      advance();
      continue;
    }
    if (c == '"' && !frames.empty() && frames.back().object && frames.back().expectKey) {
      pendingKey = static_cast<std::uint32_t>(at);
      frames.back().expectKey = false;
      skipString();
      continue;
    }
    const bool container = c == '{' || c == '[';
    // Reported before the container is pushed, so the visitor still has the parent as its
    // innermost container.
    visit.value(pendingKey, line, column, container);
    // Cleared at once so the key does not stick to a nested value: in {"a": [1]} it belongs to the
    // array, not to the 1.
    pendingKey = 0;
    if (container) {
      frames.push_back({c == '{', c == '{'});
      advance();
    } else if (c == '"') {
      skipString();
    } else {
      // A number, a literal or a malformed run ends at the next comma, closer, colon, quote or
      // space.
      do advance();
      while (at < t.size() && t[at] != ',' && t[at] != '}' && t[at] != ']' && t[at] != ':' && t[at] != '"' &&
             !isSpace(t[at]));
    }
  }
}

// First pass: how many values there are, and how many children each container has (in the
// order containers start).
struct Counter {
  std::vector<std::uint32_t> counts;
  std::vector<std::uint32_t> open;  // ordinals of the open containers
  std::uint32_t total = 0, top = 0;
  // For [1, {"a": 2}] this ends with total 4, top 1 and counts {2, 1}: the array has two children,
  // the object one.
  void value(std::uint32_t, std::uint32_t, std::uint32_t, bool container) {
    ++total;
    if (open.empty()) ++top;
    else ++counts[open.back()];
    if (container) {
      open.push_back(static_cast<std::uint32_t>(counts.size()));
      counts.push_back(0);
    }
  }
  void end() { open.pop_back(); }
};

// Second pass: each container's children get a block of slots of their own when it starts.
std::string decodeString(const std::string& t, std::size_t offset);

// The first slots belong to the top-level values and nextFree starts just after them. For [1,
// {"a": 2}] the array takes slot 0 and reserves 1 and 2, the 1 goes to slot 1, and the object goes
// to slot 2 and reserves 3 for its 2.
struct Filler {
  const std::string& text;
  std::vector<JsonLocator::Node>& nodes;
  std::string& keys;
  const std::vector<std::uint32_t>& counts;
  std::uint32_t nextFree, topNext = 0, container = 0;
  std::vector<std::uint32_t> nextSlot;  // per open container: where its next child goes
  void value(std::uint32_t key, std::uint32_t line, std::uint32_t column, bool isContainer) {
    const std::uint32_t slot = nextSlot.empty() ? topNext++ : nextSlot.back()++;
    JsonLocator::Node& n = nodes[slot];
    n.line = line;
    n.column = column;
    if (key != 0) {
      const std::string k = decodeString(text, key);
      // Stored as offset plus one, so that 0 means no key and even an empty key counts as one. The
      // length in front lets a key hold any byte, a NUL included.
      n.key = static_cast<std::uint32_t>(keys.size()) + 1;
      const std::uint32_t length = static_cast<std::uint32_t>(k.size());
      keys.append(reinterpret_cast<const char*>(&length), sizeof length);
      keys += k;
    }
    if (isContainer) {
      // Works because both passes meet the containers in the same order.
      n.childCount = counts[container++];
      n.firstChild = nextFree;
      nextFree += n.childCount;
      nextSlot.push_back(n.firstChild);
    }
  }
  void end() { nextSlot.pop_back(); }
};

// Encodes one code point: 0xE9 becomes the two bytes C3 A9. A surrogate without its partner is
// encoded as it stands, in three bytes.
void appendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

JsonLocator::JsonLocator(const std::string& text) {
  Counter counter;
  walk(text, counter);
  // Frees the stack before the nodes are allocated. It may still hold entries when the text leaves
  // containers open.
  counter.open.clear();
  counter.open.shrink_to_fit();
  nodes_.resize(counter.total);
  // The values follow the order of Filler's members. The nodes must already have their full size,
  // since the second pass only writes into existing slots.
  Filler filler{text, nodes_, keys_, counter.counts, counter.top, 0, 0, {}};
  walk(text, filler);
  keys_.shrink_to_fit();
}

std::string JsonLocator::keyOf(const Node& n) const {
  if (n.key == 0) return {};  // a value without a key inside an object: only in a text that did not parse
  std::uint32_t length = 0;
  // Copied byte by byte because the length can stand at any offset, aligned or not.
  std::copy_n(keys_.data() + (n.key - 1), sizeof length, reinterpret_cast<char*>(&length));
  return keys_.substr(n.key - 1 + sizeof length, length);
}

namespace {

// The text of the JSON string whose opening quote is at `offset`, its escapes decoded.
std::string decodeString(const std::string& t, std::size_t offset) {
  std::string out;
  std::size_t at = offset + 1;
  // False when fewer than four characters remain or one is not a hex digit; the 'u' is then kept
  // as a plain character.
  auto hex4 = [&](std::size_t from, unsigned& cp) {
    if (from + 4 > t.size()) return false;
    cp = 0;
    for (std::size_t i = from; i < from + 4; ++i) {
      const char h = t[i];
      const int d = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                           : -1;
      if (d < 0) return false;
      cp = cp * 16 + static_cast<unsigned>(d);
    }
    return true;
  };
  while (at < t.size() && t[at] != '"') {
    if (t[at] != '\\' || at + 1 >= t.size()) {
      out += t[at++];
      continue;
    }
    const char e = t[at + 1];
    at += 2;
    unsigned cp = 0;
    if (e == 'u' && hex4(at, cp)) {
      at += 4;
      unsigned low = 0;
      if (cp >= 0xD800 && cp < 0xDC00 && at + 1 < t.size() && t[at] == '\\' && t[at + 1] == 'u' && hex4(at + 2, low) &&
          low >= 0xDC00 && low < 0xE000) {
        // Joins a surrogate pair into one code point: D83D and DE00 give 0x10000 + 0xF400 + 0x200
        // = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        at += 6;
      }
      appendUtf8(out, cp);
    } else {
      // A quote, a backslash, a slash or an unknown escape stands for itself.
      out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
    }
  }
  return out;
}

}  // namespace

// Follows the pointer one token per round from the first node, so an empty pointer gives the root.
// A step that matches nothing gives an empty position.
TextPosition JsonLocator::find(const std::string& pointer) const {
  if (nodes_.empty()) return {};
  const Node* n = &nodes_[0];
  std::size_t at = 0;
  while (at < pointer.size()) {
    if (pointer[at] != '/') return {};
    const std::size_t end = std::min(pointer.find('/', at + 1), pointer.size());
    std::string token;
    for (std::size_t i = at + 1; i < end; ++i) {
      // Both escapes are decoded in one pass, so "~01" becomes "~1" and not "/".
      if (pointer[i] == '~' && i + 1 < end && (pointer[i + 1] == '0' || pointer[i + 1] == '1')) {
        token += pointer[i + 1] == '0' ? '~' : '/';
        ++i;
      } else {
        token += pointer[i];
      }
    }
    at = end;
    // Covers scalars and empty containers, and must come before children[0] is read.
    if (n->childCount == 0) return {};
    const Node* children = &nodes_[n->firstChild];
    const Node* next = nullptr;
    if (children[0].key == 0) {  // an array
      // Nine digits at most, so the conversion cannot overflow.
      if (token.empty() || token.size() > 9 || token.find_first_not_of("0123456789") != std::string::npos) return {};
      const std::size_t index = std::stoul(token);
      if (index < n->childCount) next = &children[index];
    } else {
      for (std::uint32_t i = 0; i < n->childCount; ++i)  // the last of equal keys, as the parser keeps
        if (keyOf(children[i]) == token) next = &children[i];
    }
    if (!next) return {};
    n = next;
  }
  return {static_cast<int>(n->line), static_cast<int>(n->column)};
}

std::optional<JsonLocator::DuplicateKey> JsonLocator::duplicateKey() const {
  std::optional<DuplicateKey> first;
  auto before = [](const Node& a, const TextPosition& b) {
    return static_cast<int>(a.line) < b.line ||
           (static_cast<int>(a.line) == b.line && static_cast<int>(a.column) < b.column);
  };
  std::vector<std::pair<std::string, std::uint32_t>> keys;
  for (const Node& n : nodes_) {
    // One child cannot repeat a key, and a first child without a key means an array.
    if (n.childCount < 2 || nodes_[n.firstChild].key == 0) continue;
    keys.clear();
    for (std::uint32_t i = n.firstChild; i < n.firstChild + n.childCount; ++i) keys.emplace_back(keyOf(nodes_[i]), i);
    std::sort(keys.begin(), keys.end());  // equal keys end up side by side, in text order
    for (std::size_t i = 1; i < keys.size(); ++i) {
      if (keys[i].first != keys[i - 1].first) continue;
      const Node& second = nodes_[keys[i].second];
      // Nodes are not stored in text order across containers, so each repeat is compared with the
      // earliest so far.
      if (!first || before(second, first->position))
        first = DuplicateKey{keys[i].first, {static_cast<int>(second.line), static_cast<int>(second.column)}};
    }
  }
  return first;
}

TextPosition JsonLocator::positionOf(const std::string& text, std::size_t offset) {
  TextPosition p{1, 1};
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++p.line;
      p.column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++p.column;
    }
  }
  return p;
}

// The reverse of the decoding in find: a/b~ becomes a~1b~0. Without it, a slash in a key would
// split into two tokens.
std::string jsonPointerToken(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

}  // namespace pl
