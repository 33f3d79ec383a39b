/*
 * Checks how asset names are joined to the asset folder: "." and ".." parts and doubled slashes
 * are resolved, and absolute, empty or escaping names are refused with a DataError.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/AssetPath.h"
#include "engine/core/DataError.h"

namespace {

TEST(AssetPath, NamesResolveInsideTheAssetFolderOnly) {
  struct Case {
    const char* name;
    const char* resolved;  // null: refused
  };
  const Case cases[] = {
      {"templates/Player.json", "/a/templates/Player.json"},
      {"templates/../scenes/x.json", "/a/scenes/x.json"},
      {"./settings//Portal.json", "/a/settings/Portal.json"},
      {"..../odd", "/a/..../odd"},
      {"/etc/passwd", nullptr},
      {"../x.json", nullptr},
      {"templates/../../x.json", nullptr},
      {"..", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    // A ".." may cancel a folder inside the name but not climb above the root; "...." is an
    // ordinary folder name.
    if (c.resolved) {
      EXPECT_EQ(pl::resolveAssetName("/a", c.name), c.resolved) << c.name;
      continue;
    }
    try {
      pl::resolveAssetName("/a", c.name);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const pl::DataError& e) {
      // rfind with position 0 matches only at the start, so the message must begin with the quoted
      // name.
      EXPECT_EQ(std::string(e.what()).rfind("\"" + std::string(c.name) + "\" is not a name inside the asset folder", 0),
                0u)
          << e.what();
    }
  }
}

}  // namespace
