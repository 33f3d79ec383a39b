/*
 * Loads the portal ids from a JSON file and looks them up by scene name. Loading is strict: an
 * unknown key, a level outside kLevels, a missing level or an id that is not an integer fails with
 * a JSON pointer to the spot. A loaded object therefore holds ids for exactly the scenes in
 * kLevels, the same table that statName searches.
 */
#include "run/PortalSettings.h"

#include "engine/render/AssetFiles.h"

namespace game {

const char* PortalSettings::statName(const std::string& sceneName) {
  for (const Level& l : kLevels)
    if (sceneName == l.sceneName) return l.statName;
  return nullptr;
}

// Empty for a scene outside kLevels even if the public map has an entry for it, and empty for a
// listed scene in an object that was never loaded.
std::optional<PortalSettings::Ids> PortalSettings::IdsOf(const std::string& sceneName) const {
  if (!statName(sceneName)) return std::nullopt;
  const auto it = levels.find(sceneName);
  if (it == levels.end()) return std::nullopt;
  return it->second;
}

namespace {

int integer(const pl::AssetFile& f, const nlohmann::json& parent, const std::string& key, const std::string& pointer) {
  // Relies on fail not returning: indexing a const json object with an absent key is undefined.
  if (!parent.contains(key)) f.fail(pointer, "missing \"" + key + "\" (an integer id)");
  const nlohmann::json& v = parent[key];
  if (!v.is_number_integer()) f.fail(pointer + "/" + key, "expected an integer id");
  return v.get<int>();
}

}  // namespace

std::shared_ptr<PortalSettings> PortalSettings::loadAsset(const std::string& path) {
  const pl::AssetFile f(path);
  const nlohmann::json& doc = f.root();
  if (!doc.is_object()) f.fail("", "expected {\"levels\": {...}, \"negativeScoreMedal\": id}");
  for (const auto& [key, value] : doc.items())
    if (key != "levels" && key != "negativeScoreMedal") f.fail("/" + key, "unknown key \"" + key + "\"");
  auto s = std::make_shared<PortalSettings>();
  s->negativeScoreMedal = integer(f, doc, "negativeScoreMedal", "");
  if (!doc.contains("levels") || !doc["levels"].is_object())
    f.fail("/levels", "expected an object of levels by scene name");
  const nlohmann::json& levels = doc["levels"];
  for (const auto& [name, ids] : levels.items()) {
    const std::string at = "/levels/" + pl::jsonPointerToken(name);
    if (!statName(name)) f.fail(at, "\"" + name + "\" is not a level of the portal table");
    if (!ids.is_object()) f.fail(at, "expected {\"scoreboard\": id, \"medal\": id}");
    for (const auto& [key, value] : ids.items())
      if (key != "scoreboard" && key != "medal") f.fail(at + "/" + key, "unknown key \"" + key + "\"");
    s->levels[name] = Ids{integer(f, ids, "scoreboard", at), integer(f, ids, "medal", at)};
  }
  // The loop above admits only known names; this one makes sure none of them is left out.
  for (const Level& l : kLevels)
    if (!s->levels.count(l.sceneName)) f.fail("/levels", std::string("missing the ids of \"") + l.sceneName + "\"");
  return s;
}

}  // namespace game
