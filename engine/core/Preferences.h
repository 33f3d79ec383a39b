#pragma once
// Persisted preferences: integers by string key; an absent key reads as 0.
// Changes live in memory until flush(), which writes a temporary file beside the store and
// renames it over the old one, so a crash or a full disk never leaves a half-written store.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace pl {

class Preferences {
 public:
  // No file: values live only while the program runs (tests, and web builds that bring their own).
  Preferences() = default;
  // Loads the store at path. A missing file starts empty. A corrupt or unreadable one gives a
  // warning, is kept aside as "<path>.corrupt" and the store starts empty.
  explicit Preferences(std::string path);

  int getInt(const std::string& key) const;  // 0 when absent
  void setInt(const std::string& key, int value);
  bool hasKey(const std::string& key) const { return values_.count(key) != 0; }
  void deleteKey(const std::string& key);
  void deleteAll();
  const std::map<std::string, int>& values() const { return values_; }

  // Writes the store; false (with one warning per failing path) when it cannot be written.
  // The values stay in memory either way, so the game plays on.
  bool flush();
  const std::string& path() const { return path_; }

  // Another store than a file (the web page's localStorage): flush() hands it all values instead
  // of writing the file, and returns what it returns. Whoever installs it loads the stored values
  // with setInt first.
  using Writer = std::function<bool(const std::map<std::string, int>&)>;
  void setWriter(Writer writer) { writer_ = std::move(writer); }

  // $XDG_DATA_HOME/polyloop/prefs.json, else $HOME/.local/share/polyloop/prefs.json.
  static std::string defaultPath();

 private:
  void load();

  std::string path_;
  std::map<std::string, int> values_;
  bool warnedUnwritable_ = false;
  Writer writer_;
};

}  // namespace pl
