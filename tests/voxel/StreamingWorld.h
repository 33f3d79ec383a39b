#pragma once
// Fixtures of the streaming tests: a headless host with the renderer (null device) and the UI
// installed, a manager on its object with a target to stream around, and generators whose
// output is known voxel by voxel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "TestWorld.h"
#include "engine/core/Engine.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"
#include "voxel/render/ChunkRenderObject.h"
#include "voxel/overlay/VoxelEngineManagerOverlay.h"

namespace VoxelEngine::test {

// A gate that workers wait at until the test opens it.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> l(m_);
    open_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> l(m_);
    ++waiting_;
    cv_.wait(l, [this] { return open_; });
  }
  int Waiting() {
    std::lock_guard<std::mutex> l(m_);
    return waiting_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  int waiting_ = 0;
};

class StreamingWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::installRenderer(engine);
    pl::installUi();
    pl::Graphics::setScreenSize(1280, 720);
    root = engine.scene().createObject("Voxel Engine");
    target = engine.scene().createObject("Target");
    pl::Object* gens = engine.scene().createObject("Generators");
    gen = gens->addComponent<FunctionGenerator>();
    // The manager as scene data makes it, drawing its overlay.
    manager = root->addComponent<VoxelEngineManagerOverlay>();
    manager->SetTerrainGenerator(gen);
    manager->targetTransform = target;
    manager->meshMaterial.asset = std::make_shared<pl::Material>(nullptr);
  }
  void TearDown() override {
    gate.Open();
    manager->JoinWorkers();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.step(1.0f / 60.0f);
  }
  // Steps until cond holds, for at most `seconds` of wall time (sanitizers slow the workers).
  template <class F>
  bool StepUntil(F cond, double seconds = 60.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (cond()) return true;
      Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return cond();
  }
  // Solid below world y = 16: the chunks at chunk y 0 hold the ground's surface.
  void Floor() {
    gen->SetFunction([](int, int y, int) { return y < 16 ? SOLID : OPEN; });
  }

  // Outlives the workers that wait at it (TearDown joins them).
  Gate gate;
  pl::Engine engine{pl::EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
  pl::Object* root = nullptr;
  pl::Object* target = nullptr;
  FunctionGenerator* gen = nullptr;
  VoxelEngineManager* manager = nullptr;
};

}  // namespace VoxelEngine::test
