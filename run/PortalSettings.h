#pragma once
// The portal's scoreboard and medal ids: numbers the portal assigns to this deployment, kept in
// one settings file (assets/settings/Portal.json) rather than in code:
//   { "levels": { "SquareScene": { "scoreboard": 101, "medal": 201 }, ... },
//     "negativeScoreMedal": 300 }
// Every level of the portal table must be listed.
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace game {

struct PortalSettings {
  struct Level {
    const char* sceneName;
    const char* statName;
  };
  // The levels known to the portals, in the order they are looked up.
  static constexpr Level kLevels[] = {{"SquareScene", "SquareHiscore"},
                                      {"TriangleScene", "TriangleHiscore"},
                                      {"HexagonScene", "HexagonHiscore"},
                                      {"PentagonScene", "PentagonHiscore"}};

  struct Ids {
    int scoreboard = 0;
    int medal = 0;
  };
  std::map<std::string, Ids> levels;
  int negativeScoreMedal = 0;

  // The portal stat name of a level scene, or null for a scene outside the portal table.
  static const char* statName(const std::string& sceneName);
  std::optional<Ids> IdsOf(const std::string& sceneName) const;

  static constexpr const char* kAssetType = "portal settings";
  // Throws DataError naming the file, line and field.
  static std::shared_ptr<PortalSettings> loadAsset(const std::string& path);
};

}  // namespace game
