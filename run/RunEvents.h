#pragma once
// The three run events. The player raises each with pl::broadcast (engine/core/Scene.h), which
// delivers it synchronously to every live component on an active object that implements the
// interface; the receiver list is fixed before the first call.
//
//   pl::broadcast(scene(), &game::IFailureResponder::PlayerFailed);
namespace game {

// A newly spawned player runs its creation step (before its first per-frame step).
class ISpawnResponder {
 public:
  virtual ~ISpawnResponder() = default;
  virtual void PlayerSpawned() = 0;
};

// The first valid input of a run arrived, or the auto-pilot key sequence is complete.
class IStartGameResponder {
 public:
  virtual ~IStartGameResponder() = default;
  virtual void GameStarted() = 0;
};

// The player touched a wall, or left an auto-pilot run with Escape.
class IFailureResponder {
 public:
  virtual ~IFailureResponder() = default;
  virtual void PlayerFailed() = 0;
};

}  // namespace game
