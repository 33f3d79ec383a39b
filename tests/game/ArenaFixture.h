#pragma once
// A flat arena: the shared level rig, a spawn point at the origin facing +x and one wall that
// tests move about. The player comes from the real player template.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/Scene.h"
#include "run/GameStateManager.h"
#include "run/RunEvents.h"
#include "run/ScoreManager.h"

namespace gametest {

// Records the run events in the order they arrive, with whether the player they concern has
// run its creation step.
class EventRecorder : public pl::Component,
                      public game::ISpawnResponder,
                      public game::IStartGameResponder,
                      public game::IFailureResponder {
  PL_COMPONENT(EventRecorder)

 public:
  std::vector<std::string> events;
  static void describe(pl::Describe<EventRecorder>&) {}

  void PlayerSpawned() override { events.push_back("spawned" + players()); }
  void GameStarted() override { events.push_back("started" + players()); }
  void PlayerFailed() override { events.push_back("failed" + players()); }

 private:
  // "/N:c" per player: N players exist, c of them created.
  std::string players() const {
    const auto all = scene().findAll<game::PlayerController>();
    int created = 0;
    for (auto* p : all) created += p->isCreated() ? 1 : 0;
    std::string s = " ";
    s += std::to_string(all.size());
    s += '/';
    s += std::to_string(created);
    return s;
  }
};

struct ArenaFixture : GameFixture {
  using GameFixture::GameFixture;
  EventRecorder* recorder = nullptr;

  void loadArena() {
    load(std::string(POLYLOOP_TEST_DATA_DIR) + "/../game/data/Arena.json");
    recorder = engine.scene().createObject("Recorder")->addComponent<EventRecorder>();
  }
  // Loads the arena and waits out the grow-in.
  game::PlayerController* waitingPlayer() {
    loadArena();
    step(2);
    game::PlayerController* p = player();
    if (p) stepUntil([&] { return !p->isAnimating; });
    return p;
  }
  // Places the wall's near face `distance` ahead of the player along +x.
  void wallAhead(float distance) {
    pl::Object* wall = engine.scene().find("Wall");
    wall->setPosition({player()->object().position().x + distance + 0.5f, 0.0f, 0.0f});
  }
  pl::Object& wall() { return *engine.scene().find("Wall"); }
  game::ScoreManager& score() { return *first<game::ScoreManager>(); }
  game::GameStateManager& state() { return *first<game::GameStateManager>(); }
};

}  // namespace gametest
