// The format guide's walk-through is a level that works: the files it shows are the files the game
// ships, and the auto-pilot laps the level, headless, as a user following the guide would see.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <unistd.h>  // Required for: getpid

#include "RunProcess.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRepo = fs::path(POLYLOOP_TEST_DATA_DIR) / ".." / "..";

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each code block that follows a line "File `PATH`:" in the guide, by PATH.
std::map<std::string, std::string> filesShownIn(const std::string& guide) {
  std::map<std::string, std::string> shown;
  std::istringstream in(guide);
  std::string line, path;
  while (std::getline(in, line)) {
    if (line.rfind("File `", 0) == 0 && line.size() > 8 && line.substr(line.size() - 2) == "`:") {
      path = line.substr(6, line.size() - 8);
      continue;
    }
    if (!path.empty() && line.rfind("```", 0) == 0) {
      std::string block;
      while (std::getline(in, line) && line.rfind("```", 0) != 0) block += line + "\n";
      shown[path] = block;
      path.clear();
    }
  }
  return shown;
}

TEST(FormatGuide, ShowsTheOctagonsFilesAsTheyShip) {
  const std::map<std::string, std::string> shown = filesShownIn(readAll(kRepo / "docs/FORMATS.md"));
  for (const char* file : {"assets/materials/OctagonWalls.json", "assets/templates/levels/OctagonPlayer.json",
                           "assets/scenes/OctagonScene.json"}) {
    ASSERT_EQ(shown.count(file), 1u) << "the guide shows no " << file;
    EXPECT_EQ(shown.at(file), readAll(kRepo / file)) << "the guide's copy of " << file << " differs from the file";
  }
}

TEST(FormatGuide, TheAutoPilotLapsTheOctagon) {
  const fs::path dir = fs::temp_directory_path() / ("polyloop-guide-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path dump = dir / "dump.json";
  // 20 seconds of the auto-pilot: the count of passes reaches a lap after a lap and a half.
  const runner::Result r = runner::run(
      "--headless --size 64x48 --frames 1200 --scene " + (kRepo / "assets/scenes/OctagonScene.json").string() +
      " --input " + std::string(POLYLOOP_TEST_DATA_DIR) + "/../game/data/plays/AutoPilot.input.json --prefs " +
      (dir / "prefs.json").string() + " --dump " + dump.string());
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(dump);
  const nlohmann::json d = nlohmann::json::parse(in);
  int laps = -1;
  for (const auto& root : d["objects"])
    if (root["name"] == "Level")
      for (const auto& child : root["children"])
        if (child["name"] == "GameState")
          for (const auto& c : child["components"])
            if (c["type"] == "ScoreManager") laps = c["fields"]["curScore"].get<int>();
  EXPECT_GT(laps, 0) << "the auto-pilot's run counted no lap";
  bool piloted = false;
  for (const auto& root : d["objects"])
    if (root["name"] == "Player")
      for (const auto& c : root["components"])
        if (c["type"] == "PlayerController") piloted = c["fields"]["isEasterEgg"].get<bool>();
  EXPECT_TRUE(piloted) << "the run is the auto-pilot's, still under way";
  fs::remove_all(dir);
}

}  // namespace
