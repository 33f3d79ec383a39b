#include "engine/core/DataJson.h"

#include "engine/core/DataError.h"
#include "engine/core/DataLimits.h"

namespace pl {

namespace {

using Json = nlohmann::json;

// Builds the document as the parser's own builder does, counting the depth as it goes and
// keeping the position of a parse error (the parser's exceptions lose it for some errors).
class BoundedBuilder {
 public:
  explicit BoundedBuilder(Json& root) : dom_(root, false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  bool start_object(std::size_t n) { return deeper() && dom_.start_object(n); }
  bool key(Json::string_t& k) { return dom_.key(k); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return deeper() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    errorAt = position;
    lastToken = token;
    errorId = e.id;
    message = e.what();
    return false;
  }

  bool tooDeep = false;
  std::size_t errorAt = 0;
  std::string lastToken, message;
  int errorId = 0;

 private:
  bool deeper() {
    if (++depth_ <= limits::kJsonDepth) return true;
    tooDeep = true;
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  int depth_ = 0;
};

// Offset of the bracket that opens a container deeper than `limit`.
std::size_t tooDeepAt(const std::string& t, int limit) {
  int depth = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '"') {
      for (++i; i < t.size() && t[i] != '"'; ++i)
        if (t[i] == '\\') ++i;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return i;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return t.size();
}

std::string at(const std::string& name, const TextPosition& p) {
  return name + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": ";
}

}  // namespace

Json parseDataJson(const std::string& text, const std::string& displayName, JsonLocator& locator) {
  Json doc;
  BoundedBuilder builder(doc);
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &builder);
  } catch (const Json::exception& e) {  // from the builder: e.g. an object too large for any type
    throw DataError(displayName + ": invalid JSON: " + e.what());
  }
  if (!ok) {
    if (builder.tooDeep)
      throw DataError(at(displayName, JsonLocator::positionOf(text, tooDeepAt(text, limits::kJsonDepth))) +
                      "arrays and objects are nested more than " + std::to_string(limits::kJsonDepth) + " deep");
    if (builder.errorId == 406) {  // a number the parser cannot hold: point at its first digit
      const std::size_t start =
          builder.errorAt >= builder.lastToken.size() ? builder.errorAt - builder.lastToken.size() : 0;
      throw DataError(at(displayName, JsonLocator::positionOf(text, start)) +
                      "number out of range: " + builder.lastToken);
    }
    // "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error ...": the
    // position is given in our own form.
    const std::string& what = builder.message;
    const std::size_t column = what.find(", column ");
    const std::size_t cut = column == std::string::npos ? std::string::npos : what.find(": ", column);
    throw DataError(at(displayName, JsonLocator::positionOf(text, builder.errorAt > 0 ? builder.errorAt - 1 : 0)) +
                    "invalid JSON: " + (cut != std::string::npos ? what.substr(cut + 2) : what));
  }
  locator = JsonLocator(text);
  if (const auto dup = locator.duplicateKey())
    throw DataError(at(displayName, dup->position) + "the key \"" + dup->key + "\" is given twice in one object");
  return doc;
}

void releaseJson(Json& doc) noexcept {
  struct Frame {
    Json* node;
    Json::iterator next;
  };
  std::vector<Frame> stack;
  try {
    stack.reserve(limits::kJsonDepth + 1);
  } catch (...) {
    return;  // the library's teardown then frees it
  }
  if (doc.is_structured()) stack.push_back({&doc, doc.begin()});
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next != f.node->end()) {
      Json& child = *f.next;
      ++f.next;
      // Deeper than the reserve: left to the library (a document that did not come from parseDataJson).
      if (child.is_structured() && !child.empty() && stack.size() < stack.capacity())
        stack.push_back({&child, child.begin()});
      continue;
    }
    f.node->clear();  // its children are scalars or empty by now: nothing is moved
    stack.pop_back();
  }
}

}  // namespace pl
