// The terrain scene as scene data: the manager, the six generators and their noise sources are
// wired by the host's loader, generators configure themselves in their creation step, and the
// chunks they make hash the same on one and on eight threads; and the controls of the target
// the terrain streams around.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "TestWorld.h"
#include "engine/core/DataError.h"
#include "engine/core/Engine.h"
#include "voxel/generators/TerrainGeneratorSIMD_Caves.h"
#include "voxel/generators/TerrainGeneratorSIMD_Desert.h"
#include "voxel/generators/TerrainGeneratorSIMD_FloatingIslands.h"
#include "voxel/generators/TerrainGenerator_AlienPlanet.h"
#include "voxel/generators/TerrainGenerator_CrackedSurface.h"
#include "voxel/generators/TerrainGenerator_GrassLand.h"
#include "voxel/scene/TargetFlyer.h"
#include "voxel/scene/VoxelComponents.h"

namespace VoxelEngine {
namespace {

const std::string kScene = VOXEL_TEST_DATA_DIR "/VoxelTerrain.json";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TerrainScene : public ::testing::Test {
 protected:
  void SetUp() override {
    registerVoxelComponents();
    engine.loadSceneNow(kScene);
    engine.step(1.0f / 60.0f);  // creation steps: the generators configure themselves
    manager = engine.scene().findFirst<VoxelEngineManager>();
    ASSERT_NE(manager, nullptr);
  }
  std::vector<TerrainGeneratorBase*> Generators() const { return engine.scene().findAll<TerrainGeneratorBase>(); }
  pl::Engine engine;
  VoxelEngineManager* manager = nullptr;
};

TEST_F(TerrainScene, WiresTheManagerGeneratorsAndNoiseSources) {
  auto* grass = engine.scene().findFirst<TerrainGenerator_GrassLand>();
  ASSERT_NE(grass, nullptr);
  EXPECT_EQ(manager->terrainGenerator.load(), grass);
  EXPECT_EQ(manager->ParentObject()->name(), "Voxel Engine");
  ASSERT_EQ(grass->noiseSources.size(), 2u);
  EXPECT_EQ(grass->noiseSources[1]->object().name(), "Perturbation");
  // Bounds move with the perturbation amplitude of slot 1 (8 in the scene).
  EXPECT_EQ(grass->MinHeight(), -28.0f);
  EXPECT_EQ(grass->MaxHeight(), 28.0f);
  EXPECT_EQ(grass->InterpSize(), 9);
  auto* desert = engine.scene().findFirst<TerrainGeneratorSIMD_Desert>();
  ASSERT_NE(desert, nullptr);
  EXPECT_EQ(desert->InterpSize(), 17);
  EXPECT_EQ(desert->MaxHeight(), 60.0f);
  EXPECT_EQ(Generators().size(), 6u);
}

// Every generator makes terrain with the scene's noise (a mixed chunk near the origin), and
// that chunk hashes the same generated alone or by 8 threads at once.
TEST_F(TerrainScene, SurfaceChunksAreMixedAndDeterministicAcrossThreads) {
  for (TerrainGeneratorBase* g : Generators()) {
    manager->SetTerrainGenerator(g);
    Vector3i pos;
    bool mixed = false;
    std::uint64_t expected = 0;
    for (int i = 0; i < 64 && !mixed; ++i) {
      Chunk c;
      c.Setup(Vector3i(i % 4, (i / 16) % 2 == 0 ? -(i / 32) : i / 32 - 1, (i / 4) % 4 - 2));
      if (!c.CheckTerrainBounds(*g)) continue;
      c.GenerateVoxelData(*g);
      if (c.fillType != Chunk::FillType::Mixed) continue;
      mixed = true;
      pos = c.chunkPos;
      expected = test::HashVoxels(c);
    }
    ASSERT_TRUE(mixed) << g->Name();
    std::vector<std::unique_ptr<Chunk>> chunks;
    for (int t = 0; t < 8; ++t) {
      chunks.push_back(std::make_unique<Chunk>());
      chunks.back()->Setup(pos);
    }
    std::vector<std::thread> threads;
    for (auto& c : chunks) threads.emplace_back([&c, g] { c->GenerateVoxelData(*g); });
    for (auto& t : threads) t.join();
    for (auto& c : chunks) EXPECT_EQ(test::HashVoxels(*c), expected) << g->Name();
  }
}

TEST(TerrainSceneData, BadNoiseSettingIsNamed) {
  registerVoxelComponents();
  const std::string good = ReadFile(kScene);
  ASSERT_FALSE(good.empty());
  const std::string bad =
      std::regex_replace(good, std::regex("\"octaves\": 3"), "\"octaves\": 0", std::regex_constants::format_first_only);
  const auto path = std::filesystem::temp_directory_path() / "polyloop-bad-terrain.json";
  std::ofstream(path) << bad;
  pl::Engine engine;
  try {
    engine.loadSceneNow(path.string());
    FAIL() << "octaves 0 accepted";
  } catch (const pl::DataError& e) {
    EXPECT_NE(std::string(e.what()).find("Terrain Generators/GrassLand/Terrain Noise"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("octaves: expected an integer from 1 to 16"), std::string::npos) << e.what();
  }
  std::filesystem::remove(path);
}

// A flying target of its own at the origin, facing +z, at the default 60 voxels a second and 90
// degrees a second. Its automatic path goes straight on, so that the heading stays 0 until the
// user takes over.
struct Flight {
  pl::Engine engine;
  TargetFlyer* flyer = engine.scene().createObject("Target")->addComponent<TargetFlyer>();
  Flight() {
    flyer->pathSwingDegrees = 0.0f;
    frame();  // its creation step
  }
  void frame() { engine.step(1.0f / 60.0f); }
  void send(pl::InputEvent::Type type, pl::Key key = pl::Key::None, pl::Vec2 at = pl::Vec2(0.0f)) {
    engine.input().queue({type, key, at, 0});
  }
  pl::Vec3 position() const { return flyer->object().position(); }
};

TEST(TargetFlight, KeysMoveAndTurnTheTarget) {
  using pl::Key;
  struct Case {
    std::vector<Key> held;
    pl::Vec3 move;  // in one frame
    float yaw;      // degrees after one frame
  };
  const Case cases[] = {
      {{Key::W}, {0, 0, 1}, 0},
      {{Key::Up}, {0, 0, 1}, 0},
      {{Key::S}, {0, 0, -1}, 0},
      {{Key::Down}, {0, 0, -1}, 0},
      {{Key::LeftShift, Key::W}, {0, 0, 4}, 0},
      {{Key::LeftShift, Key::S}, {0, 0, -4}, 0},
      {{Key::E}, {0, 1, 0}, 0},
      {{Key::Q}, {0, -1, 0}, 0},
      {{Key::LeftShift, Key::E}, {0, 4, 0}, 0},
      {{Key::LeftShift, Key::Q}, {0, -4, 0}, 0},
      {{Key::W, Key::E}, {0, 1, 1}, 0},
      {{Key::D}, {0, 0, 0}, 1.5f},
      {{Key::Right}, {0, 0, 0}, 1.5f},
      {{Key::A}, {0, 0, 0}, -1.5f},
      {{Key::Left}, {0, 0, 0}, -1.5f},
  };
  for (const Case& c : cases) {
    std::string keys;
    for (Key k : c.held) keys += std::string(pl::keyName(k)) + " ";
    SCOPED_TRACE(keys);
    Flight f;
    for (Key k : c.held) f.send(pl::InputEvent::Type::KeyDown, k);
    const pl::Vec3 before = f.position();
    f.frame();
    EXPECT_FALSE(f.flyer->automatic) << "a flying key takes over";
    const pl::Vec3 moved = f.position() - before;
    EXPECT_NEAR(moved.x, c.move.x, 1e-4f);
    EXPECT_NEAR(moved.y, c.move.y, 1e-4f);
    EXPECT_NEAR(moved.z, c.move.z, 1e-4f);
    EXPECT_NEAR(f.flyer->yaw, c.yaw, 1e-4f);
    EXPECT_EQ(f.flyer->pitch, 0.0f);
  }
  // Turned right by a quarter, forward is +x.
  Flight f;
  f.send(pl::InputEvent::Type::KeyDown, Key::D);
  for (int i = 0; i < 60; ++i) f.frame();
  f.send(pl::InputEvent::Type::KeyUp, Key::D);
  f.send(pl::InputEvent::Type::KeyDown, Key::W);
  const pl::Vec3 before = f.position();
  f.frame();
  EXPECT_NEAR(f.flyer->yaw, 90.0f, 1e-3f);
  EXPECT_NEAR(f.position().x - before.x, 1.0f, 1e-4f);
  EXPECT_NEAR(f.position().z - before.z, 0.0f, 1e-4f);
}

// A drag with the primary button turns by its x and pitches by its y (dragging up looks up), a
// quarter of a degree a pixel, the pitch held within 85 degrees; forward then follows the view.
TEST(TargetFlight, ADragTurnsAndPitchesAndForwardFollowsTheView) {
  struct Case {
    pl::Vec2 from, to;  // pixels, y up
    float yaw, pitch;
  };
  const Case cases[] = {
      {{100, 100}, {120, 140}, 5.0f, -10.0f},
      {{100, 100}, {80, 60}, -5.0f, 10.0f},
      {{300, 500}, {300, 100}, 0.0f, 85.0f},
      {{300, 100}, {300, 500}, 0.0f, -85.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "drag to " << c.to.x << ", " << c.to.y);
    Flight f;
    f.send(pl::InputEvent::Type::MouseDown, pl::Key::None, c.from);
    f.frame();
    f.send(pl::InputEvent::Type::MouseMove, pl::Key::None, c.to);
    f.frame();
    EXPECT_FALSE(f.flyer->automatic) << "a drag takes over";
    EXPECT_NEAR(f.flyer->yaw, c.yaw, 1e-4f);
    EXPECT_NEAR(f.flyer->pitch, c.pitch, 1e-4f);
    f.send(pl::InputEvent::Type::MouseUp, pl::Key::None, c.to);
    f.send(pl::InputEvent::Type::KeyDown, pl::Key::W);
    const pl::Vec3 before = f.position();
    f.frame();
    // Positive pitch looks down.
    const float yaw = glm::radians(c.yaw), pitch = glm::radians(c.pitch);
    const pl::Vec3 view(std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch));
    const pl::Vec3 moved = f.position() - before;
    EXPECT_NEAR(moved.x, view.x, 1e-4f);
    EXPECT_NEAR(moved.y, view.y, 1e-4f);
    EXPECT_NEAR(moved.z, view.z, 1e-4f);
    f.send(pl::InputEvent::Type::MouseMove, pl::Key::None, c.from);
    f.frame();
    EXPECT_NEAR(f.flyer->pitch, c.pitch, 1e-4f) << "a released button drags no more";
  }
}

// On a touch screen one finger drags the view as the mouse does, and a second finger held flies
// forward along it; lifting the second stops, lifting both ends the drag.
TEST(TargetFlight, OneFingerLooksAndASecondFliesForward) {
  Flight f;
  auto touch = [&](pl::InputEvent::Type type, int id, pl::Vec2 at) {
    f.engine.input().queue({type, pl::Key::None, at, id});
  };
  touch(pl::InputEvent::Type::TouchBegan, 1, {100, 100});
  f.frame();
  touch(pl::InputEvent::Type::TouchMoved, 1, {460, 100});
  f.frame();
  EXPECT_FALSE(f.flyer->automatic) << "a touch drag takes over";
  EXPECT_NEAR(f.flyer->yaw, 90.0f, 1e-4f);
  pl::Vec3 before = f.position();
  f.frame();
  EXPECT_NEAR(glm::length(f.position() - before), 0.0f, 1e-5f) << "one finger only looks";
  touch(pl::InputEvent::Type::TouchBegan, 2, {300, 300});
  f.frame();
  before = f.position();
  f.frame();
  EXPECT_NEAR(f.position().x - before.x, 1.0f, 1e-4f) << "two fingers fly forward, now along +x";
  EXPECT_NEAR(f.position().z - before.z, 0.0f, 1e-4f);
  touch(pl::InputEvent::Type::TouchEnded, 2, {300, 300});
  f.frame();
  before = f.position();
  f.frame();
  EXPECT_NEAR(glm::length(f.position() - before), 0.0f, 1e-5f) << "the second finger lifted";
  touch(pl::InputEvent::Type::TouchEnded, 1, {460, 100});
  f.frame();
  touch(pl::InputEvent::Type::TouchBegan, 3, {10, 10});
  touch(pl::InputEvent::Type::TouchMoved, 3, {10, 10});
  f.frame();
  EXPECT_NEAR(f.flyer->yaw, 90.0f, 1e-4f) << "a new touch starts a new drag";
}

}  // namespace
}  // namespace VoxelEngine
