#include "engine/core/JsonLocator.h"

namespace pl {

namespace {

class Scanner {
 public:
  Scanner(const std::string& t, std::unordered_map<std::string, TextPosition>& out) : text_(t), out_(out) {}

  void value(const std::string& pointer, int depth) {
    skipSpace();
    if (at_ >= text_.size()) return;
    if (depth > kMaxDepth) {
      skipValue();  // too deep to index (and to recurse into): errors there name the nearest level above
      return;
    }
    out_[pointer] = {line_, column_};
    const char c = text_[at_];
    if (c == '{') {
      advance();
      for (;;) {
        skipSpace();
        if (at_ >= text_.size() || text_[at_] == '}') break;
        if (text_[at_] == ',') {
          advance();
          continue;
        }
        const std::string key = string();
        skipSpace();
        if (at_ < text_.size() && text_[at_] == ':') advance();
        value(pointer + "/" + jsonPointerToken(key), depth + 1);
      }
      advance();
    } else if (c == '[') {
      advance();
      std::size_t index = 0;
      for (;;) {
        skipSpace();
        if (at_ >= text_.size() || text_[at_] == ']') break;
        if (text_[at_] == ',') {
          advance();
          continue;
        }
        value(pointer + "/" + std::to_string(index++), depth + 1);
      }
      advance();
    } else if (c == '"') {
      string();
    } else {
      while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']' && !isSpace(text_[at_]))
        advance();
    }
  }

 private:
  static constexpr int kMaxDepth = 512;

  // Steps over one value without recording anything, without recursion.
  void skipValue() {
    int open = 0;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '"') {
        string();
        if (open == 0) return;
        continue;
      }
      if (c == '{' || c == '[') {
        ++open;
      } else if (c == '}' || c == ']') {
        if (open == 0) return;  // the enclosing container's end
        advance();
        if (--open == 0) return;
        continue;
      } else if (open == 0 && (c == ',' || isSpace(c))) {
        return;  // the end of a scalar
      }
      advance();
    }
  }

  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  void advance() {
    if (at_ >= text_.size()) return;
    if (text_[at_] == '\n') {
      ++line_;
      column_ = 1;
    } else if ((static_cast<unsigned char>(text_[at_]) & 0xC0) != 0x80) {
      ++column_;  // count characters, not UTF-8 continuation bytes
    }
    ++at_;
  }
  void skipSpace() {
    while (at_ < text_.size() && isSpace(text_[at_])) advance();
  }
  // Reads a string token; keys are returned unescaped for the simple escapes scene data uses.
  std::string string() {
    std::string out;
    if (at_ >= text_.size() || text_[at_] != '"') return out;
    advance();
    while (at_ < text_.size() && text_[at_] != '"') {
      if (text_[at_] == '\\' && at_ + 1 < text_.size()) {
        advance();
        const char e = text_[at_];
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        advance();
        continue;
      }
      out += text_[at_];
      advance();
    }
    advance();
    return out;
  }

  const std::string& text_;
  std::unordered_map<std::string, TextPosition>& out_;
  std::size_t at_ = 0;
  int line_ = 1, column_ = 1;
};

}  // namespace

JsonLocator::JsonLocator(const std::string& text) { Scanner(text, positions_).value("", 0); }

TextPosition JsonLocator::find(const std::string& pointer) const {
  const auto it = positions_.find(pointer);
  return it == positions_.end() ? TextPosition{} : it->second;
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
