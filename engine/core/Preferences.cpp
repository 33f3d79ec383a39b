#include "engine/core/Preferences.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>
#include <unistd.h>  // Required for: fsync, so the rename never publishes unwritten data

#include "engine/core/FileText.h"
#include "engine/core/Log.h"

namespace pl {

namespace fs = std::filesystem;

Preferences::Preferences(std::string path) : path_(std::move(path)) { load(); }

int Preferences::getInt(const std::string& key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

void Preferences::setInt(const std::string& key, int value) { values_[key] = value; }

void Preferences::deleteKey(const std::string& key) { values_.erase(key); }

void Preferences::deleteAll() { values_.clear(); }

std::string Preferences::defaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / "polyloop" / "prefs.json").string();
  const char* home = std::getenv("HOME");
  if (home && *home) return (fs::path(home) / ".local" / "share" / "polyloop" / "prefs.json").string();
  return "polyloop-prefs.json";
}

void Preferences::load() {
  std::error_code ec;
  if (!fs::exists(path_, ec)) return;

  const FileText file = readFileText(path_);
  if (file.status == FileReadStatus::NotAFile) {
    // Something else stands where the file belongs; it is not ours to move.
    warn("preferences file " + path_ + " is not a regular file; starting with empty preferences");
    return;
  }
  std::string problem;
  if (file.status == FileReadStatus::TooLarge) {
    problem = "is corrupt (" + file.problem() + ")";
  } else if (!file.ok()) {
    problem = "cannot be read";
  } else {
    try {
      const nlohmann::json doc = nlohmann::json::parse(file.text);
      if (!doc.is_object()) throw std::runtime_error("the top level is not an object");
      std::map<std::string, int> loaded;
      for (const auto& [key, value] : doc.items()) {
        if (!value.is_number_integer())
          throw std::runtime_error("key \"" + key + "\" does not hold an integer");
        const auto v = value.get<long long>();
        if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error("key \"" + key + "\" is out of range");
        loaded[key] = static_cast<int>(v);
      }
      values_ = std::move(loaded);
      return;
    } catch (const std::exception& e) {
      problem = std::string("is corrupt (") + e.what() + ")";
    }
  }
  // Keep the bad file for inspection instead of overwriting it at the next flush.
  const std::string aside = path_ + ".corrupt";
  fs::rename(path_, aside, ec);
  warn("preferences file " + path_ + " " + problem + "; starting with empty preferences" +
       (ec ? " (could not move it aside: " + ec.message() + ")" : ", the old file is kept as " + aside));
}

bool Preferences::flush() {
  if (writer_) return writer_(values_);
  if (path_.empty()) return true;
  auto fail = [this](const std::string& why) {
    if (!warnedUnwritable_) warn("cannot write preferences to " + path_ + ": " + why + "; values are kept only while the game runs");
    warnedUnwritable_ = true;
    return false;
  };

  std::error_code ec;
  const fs::path target(path_);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) return fail(ec.message());

  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_) doc[key] = value;
  const std::string text = doc.dump(2) + "\n";

  const std::string temp = path_ + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return fail(std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
                       ::fsync(fileno(f)) == 0;
  const int savedErrno = errno;
  if (std::fclose(f) != 0 || !written) {
    fs::remove(temp, ec);
    return fail(std::strerror(savedErrno ? savedErrno : EIO));
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return fail(ec.message());
  }
  warnedUnwritable_ = false;
  return true;
}

}  // namespace pl
