#pragma once
// The three run events. The player raises each with pl::broadcast (engine/core/Scene.h), which
// delivers it synchronously to every live component on an active object that implements the
// interface; the receiver list is fixed before the first call.
//
//   pl::broadcast(scene(), &game::IFailureResponder::PlayerFailed);
namespace game {

// Who raises each event, and when: what the field reference says of the operations that answer it.
inline constexpr const char* kSpawnedSender = "the player, broadcast as it is created at the spawn point";
inline constexpr const char* kStartedSender =
    "the player, broadcast at the first tap, click or Space of a run, or when the auto-pilot key sequence is complete";
inline constexpr const char* kFailedSender =
    "the player, broadcast when it touches a wall or leaves an auto-pilot run with Escape";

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
