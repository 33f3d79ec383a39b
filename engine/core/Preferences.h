#pragma once
// Persisted preferences: integers by string key; an absent key reads as 0.
// Changes live in memory until flush(). A flush locks the store's folder, reads the file as it is
// now, applies only the keys this store set or deleted, and replaces the file whole (see
// FileWrite.h): two games sharing one file each keep the keys only the other changed, a reader
// never meets a half-written file, and nothing but a regular file at the path is ever replaced.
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

  // Writes the store; false (with one warning until a write succeeds again) when it cannot be
  // written. The values stay in memory either way, so the game plays on. After a write the
  // values also hold the keys another program stored meanwhile.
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
  bool warnOnce(const std::string& why);

  std::string path_;
  std::map<std::string, int> values_;
  // What this store changed since it was read or last written (a deleted key has no value),
  // and whether deleteAll() cleared it: a flush applies these onto the file as it then is.
  std::map<std::string, std::optional<int>> changes_;
  bool cleared_ = false;
  bool warnedUnwritable_ = false;
  Writer writer_;
};

}  // namespace pl
