#pragma once
// Parsing the JSON text of a data file (scene, template, build list, timeline). Beyond the
// syntax, it refuses what the parser would otherwise take silently or without a position: nesting
// deeper than limits::kJsonDepth, a number out of range, and a key given twice in one object
// (the parser would keep the last). Every error names the file, line and column.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JsonLocator.h"

namespace pl {

// Throws DataError "NAME:line:col: ..."; on success `locator` indexes `text`.
nlohmann::json parseDataJson(const std::string& text, const std::string& displayName, JsonLocator& locator);

// Frees a document's values bottom-up, holding no more than a stack as deep as the document; the
// library's own teardown first moves all elements of an array into a second array, which for a
// file of a million numbers doubles the memory the load takes.
void releaseJson(nlohmann::json& doc) noexcept;

// A parsed document that is released that way when it goes.
struct DataDocument {
  nlohmann::json json;
  DataDocument() = default;
  DataDocument(const DataDocument&) = delete;
  DataDocument& operator=(const DataDocument&) = delete;
  ~DataDocument() { releaseJson(json); }
};

}  // namespace pl
