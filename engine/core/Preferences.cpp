#include "engine/core/Preferences.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/DataJson.h"
#include "engine/core/FileText.h"
#include "engine/core/FileWrite.h"
#include "engine/core/Log.h"

namespace pl {

namespace fs = std::filesystem;

namespace {

// The store's values from the file's text; throws std::exception saying what is wrong (a key
// given twice is refused, not settled by keeping one of them).
std::map<std::string, int> parseStore(const std::string& text, const std::string& name) {
  JsonLocator where;
  DataDocument parsed;
  parsed.json = parseDataJson(text, name, where);
  const nlohmann::json& doc = parsed.json;
  if (!doc.is_object()) throw std::runtime_error("the top level is not an object");
  std::map<std::string, int> values;
  for (const auto& [key, value] : doc.items()) {
    if (!value.is_number_integer()) throw std::runtime_error("key \"" + key + "\" does not hold an integer");
    const auto v = value.get<long long>();
    if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error("key \"" + key + "\" is out of range");
    values[key] = static_cast<int>(v);
  }
  return values;
}

}  // namespace

Preferences::Preferences(std::string path) : path_(std::move(path)) { load(); }

int Preferences::getInt(const std::string& key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void Preferences::setInt(const std::string& key, int value) {
  values_[key] = value;
  changes_[key] = value;
}

void Preferences::deleteKey(const std::string& key) {
  values_.erase(key);
  changes_[key] = std::nullopt;
}

void Preferences::deleteAll() {
  values_.clear();
  changes_.clear();
  cleared_ = true;
}

std::string Preferences::defaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / "polyloop" / "prefs.json").string();
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".local" / "share" / "polyloop" / "prefs.json").string();
  return "polyloop-prefs.json";
}

bool Preferences::warnOnce(const std::string& why) {
  if (!warnedUnwritable_)
    warn("cannot write preferences to " + path_ + ": " + why + "; values are kept only while the game runs");
  warnedUnwritable_ = true;
  return false;
}

void Preferences::load() {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path_, ec))) return;
  // Another game may be writing the store; its folder's lock keeps a file it is replacing from
  // being mistaken for a corrupt one and moved aside.
  const FolderLock lock(path_);

  const std::string other = describeNonRegular(path_);
  const FileText file = readFileText(path_);
  if (file.status == FileReadStatus::NotAFile) {
    // Something else stands where the file belongs; it is not ours to move or replace.
    warn("preferences file " + path_ + " is not a regular file (" + other +
         "); it is left alone, so values are kept only while the game runs");
    warnedUnwritable_ = true;
    return;
  }
  if (file.status == FileReadStatus::Missing) return;  // gone since it was looked at
  std::string problem;
  if (file.status == FileReadStatus::TooLarge) {
    problem = "is corrupt (" + file.problem() + ")";
  } else if (!file.ok()) {
    problem = "cannot be read";
  } else {
    try {
      values_ = parseStore(file.text, fs::path(path_).filename().string());
      return;
    } catch (const std::exception& e) { problem = std::string("is corrupt (") + e.what() + ")"; }
  }
  // Keep the bad file for inspection instead of overwriting it at the next flush.
  const std::string aside = path_ + ".corrupt";
  fs::rename(path_, aside, ec);
  warn("preferences file " + path_ + " " + problem + "; starting with empty preferences" +
       (ec ? " (could not move it aside: " + ec.message() + ")" : ", the old file is kept as " + aside));
}

bool Preferences::flush() {
  if (writer_) {
    if (!writer_(values_)) return false;
    changes_.clear();
    cleared_ = false;
    return true;
  }
  if (path_.empty()) return true;

  std::error_code ec;
  const fs::path target(path_);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) return warnOnce(ec.message());

  const FolderLock lock(path_);
  if (lock.busy()) return warnOnce(lock.problem());
  const std::string other = describeNonRegular(path_);
  if (!other.empty()) return warnOnce("it is " + other + ", not a regular file; it is left alone");

  // The file as it is now: another game may have stored keys since this store read it. Without
  // a readable file, this store's own view is all there is.
  std::map<std::string, int> merged;
  if (!cleared_) {
    merged = values_;
    const FileText file = readFileText(path_);
    if (file.ok()) {
      try {
        merged = parseStore(file.text, fs::path(path_).filename().string());
      } catch (const std::exception&) {}
    }
  }
  for (const auto& [key, value] : changes_) {
    if (value) merged[key] = *value;
    else merged.erase(key);
  }

  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : merged) doc[key] = value;
  std::string why;
  if (!replaceFile(path_, doc.dump(2) + "\n", &why)) return warnOnce(why);
  values_ = std::move(merged);
  changes_.clear();
  cleared_ = false;
  warnedUnwritable_ = false;
  return true;
}

}  // namespace pl
