/*
 * Checks the index that maps places in a JSON text to line and column, and the parser that uses it
 * to say where a text is wrong. JsonLocator scans the text by itself, apart from the parser, so it
 * can be asked about texts that do not parse. The tests look up values by JSON pointer, find
 * repeated keys and measure the size of the index. parseDataJson is then held to exact message
 * beginnings, and releaseJson to leaving a deep document empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/DataError.h"
#include "engine/core/DataJson.h"
#include "engine/core/DataLimits.h"
#include "engine/core/JsonLocator.h"

namespace {

TEST(JsonLocator, FindsEveryValueByPointer) {
  const std::string text = "{ \"a\": [10, {\"b/c\": true, \"~d\": null}],\n  \"\\u00e9t\\u00e9\": \"x\", \"e\": {} }";
  const pl::JsonLocator where(text);
  struct Case {
    const char* pointer;
    int line, column;
  };
  const Case cases[] = {
      {"", 1, 1},      {"/a", 1, 8},  {"/a/0", 1, 9}, {"/a/1", 1, 13},    {"/a/1/b~1c", 1, 21}, {"/a/1/~0d", 1, 33},
      {"/été", 2, 20}, {"/e", 2, 30}, {"/a/2", 0, 0}, {"/missing", 0, 0}, {"/a/x", 0, 0},       {"/a/0/deeper", 0, 0},
  };
  for (const Case& c : cases) {
    const pl::TextPosition p = where.find(c.pointer);
    EXPECT_EQ(p.line, c.line) << c.pointer;
    EXPECT_EQ(p.column, c.column) << c.pointer;
  }
}

// The index holds a fixed record per value, however deep the value sits: a text of a million
// numbers inside 500 arrays costs what the same numbers cost at the top.
TEST(JsonLocator, IndexCostsTheSameAtAnyDepth) {
  std::string numbers;
  for (int i = 0; i < 100000; ++i) numbers += i ? ",1" : "1";
  const std::string flat = "[" + numbers + "]";
  const std::string deep = std::string(500, '[') + numbers + std::string(500, ']');
  const pl::JsonLocator flatIndex(flat), deepIndex(deep);
  // Each array counts as a value of its own: 100000 numbers and 1 array in the flat text, 100000
  // numbers and 500 arrays in the deep one.
  EXPECT_EQ(flatIndex.valueCount(), 100001u);
  EXPECT_EQ(deepIndex.valueCount(), 100500u);
  EXPECT_EQ(flatIndex.indexBytes(), flatIndex.valueCount() * sizeof(pl::JsonLocator::Node));
  EXPECT_EQ(deepIndex.indexBytes(), deepIndex.valueCount() * sizeof(pl::JsonLocator::Node));
  // At 20 bytes a value the deep index takes 100500 * 20 = 2010000 bytes. The text has 200999
  // bytes, so the bound is 2009990 + 10000 = 2019990; the second term is needed because the
  // innermost numbers alone nearly use up the first.
  EXPECT_LE(deepIndex.indexBytes(), 10 * deep.size() + 20 * 500)
      << "20 bytes per value, and a value takes at least 2 bytes of text";
  // Builds "/0" 500 times. The root is the first array, so 499 steps reach the innermost one, and
  // /99999 is its last number. Before that number stand 500 brackets and 99999 pairs of digit and
  // comma, which gives column 200499.
  std::string pointer(500 * 2, '/');
  for (std::size_t i = 0; i < 500; ++i) pointer[2 * i + 1] = '0';
  EXPECT_EQ(deepIndex.find(pointer.substr(0, 2 * 499) + "/99999").column, 500 + 2 * 99999 + 1);
}

TEST(JsonLocator, FindsTheFirstKeyGivenTwice) {
  EXPECT_FALSE(pl::JsonLocator(R"({"a": {"b": 1, "c": 2}, "b": [ {"a": 1}, {"a": 2} ]})").duplicateKey());
  const auto dup = pl::JsonLocator("{\"a\": {\"b\": 1, \"c\": 2,\n \"b\": 3}, \"z\": 1, \"z\": 2}").duplicateKey();
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->key, "b");
  EXPECT_EQ(dup->position.line, 2);
  EXPECT_EQ(dup->position.column, 7);
  EXPECT_EQ(pl::JsonLocator(R"({"\u0041": 1, "A": 2})").duplicateKey()->key, "A")
      << "escapes are read as the parser reads them";
}

// The locator also indexes texts that other readers parsed less strictly, or not at all; it must
// never read outside its index for them. The parser ends a text at a NUL byte, and so does the index.
TEST(JsonLocator, ToleratesTextsThatDidNotParse) {
  // The explicit length carries the NUL and what follows it into the string; built from the
  // literal alone, the string would end at the NUL.
  const std::string texts[] = {"{1, \"a\": 2, \"a\": 3, 4}",
                               "{\"a\": 1, 2, \"b\"}",
                               "]]}}{[",
                               "[1, {\"a\"",
                               std::string("[1]\0{\"x\": 1, \"x\": 2}", 19),
                               "\"unterminated",
                               "{\"a\":}",
                               ""};
  for (const std::string& t : texts) {
    const pl::JsonLocator where(t);
    where.find("/a");
    where.find("/0/a");
    where.find("/1");
    where.duplicateKey();
  }
  // Two values are the array and its 1; the object behind the NUL is not indexed.
  EXPECT_EQ(pl::JsonLocator(std::string("[1]\0{\"x\": 1, \"x\": 2}", 19)).valueCount(), 2u);
}

TEST(DataJson, RefusesWithThePositionWhatTheParserTakesSilently) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // how the message starts, or empty: the text parses
  };
  // A text nested too deep is reported at the first bracket over the limit, hence column
  // kJsonDepth + 1. The 30-digit integer does not fit 64 bits but is well within the range of a
  // float, so it is accepted, unlike -1e400, which is out of range even for a double.
  const Case cases[] = {
      {"duplicate key", "{\"a\": 1,\n \"a\": 2}", "f.json:2:7: the key \"a\" is given twice in one object"},
      {"number out of range", "{\"a\": [0, -1e400]}", "f.json:1:11: number out of range: -1e400"},
      {"syntax", "{\"a\": [0,, 1]}", "f.json:1:10: invalid JSON: "},
      {"too deep", std::string(pl::limits::kJsonDepth + 1, '[') + std::string(pl::limits::kJsonDepth + 1, ']'),
       "f.json:1:" + std::to_string(pl::limits::kJsonDepth + 1) + ": arrays and objects are nested more than " +
           std::to_string(pl::limits::kJsonDepth) + " deep"},
      {"deep but within the limit", std::string(pl::limits::kJsonDepth, '[') + std::string(pl::limits::kJsonDepth, ']'),
       ""},
      {"a huge integer still fits a float", "[123456789012345678901234567890]", ""},
  };
  for (const Case& c : cases) {
    pl::JsonLocator where;
    std::string message;
    try {
      pl::DataDocument doc;
      doc.json = pl::parseDataJson(c.text, "f.json", where);
    } catch (const pl::DataError& e) { message = e.what(); }
    // Messages are compared by their beginning, since the syntax case ends in the parser's own
    // wording. For a text that must parse, the message has to be empty, so an unexpected error
    // shows up in full.
    if (c.message.empty()) EXPECT_EQ(message, "") << c.what;
    else EXPECT_EQ(message.substr(0, c.message.size()), c.message) << c.what << ": " << message;
  }
}

// The document is deep through 600 nested arrays and wide through 1000 objects in the innermost
// one, so releasing it has to cope with both. What is left is an empty value that is still an
// array.
TEST(DataJson, ReleasesDeepAndWideDocumentsCompletely) {
  std::string text = std::string(600, '[');
  for (int i = 0; i < 1000; ++i) text += i ? ",{\"k\": [1, 2, {\"z\": \"s\"}]}" : "{\"k\": []}";
  text += std::string(600, ']');
  pl::JsonLocator where;
  nlohmann::json doc = pl::parseDataJson(text, "f.json", where);
  pl::releaseJson(doc);
  EXPECT_TRUE(doc.is_array());
  EXPECT_TRUE(doc.empty());
}

}  // namespace
