#pragma once
// Extra copies of the player: each PlayerCloneContainer holds one PlayerClone per spawned player,
// which repeats the player's local pose inside the container's frame (so a rotated, mirrored or
// offset container shows a transformed copy) and bursts into particles when the player fails.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "run/RunEvents.h"

namespace game {

class PlayerController;

class PlayerCloneContainer : public pl::Component, public ISpawnResponder {
  PL_COMPONENT(PlayerCloneContainer)

 public:
  pl::Ref<pl::Object> playerCloneTemplate;  // an object carrying a PlayerClone

  static void describe(pl::Describe<PlayerCloneContainer>& d);

  void PlayerSpawned() override;
};

class PlayerClone : public pl::Component, public IFailureResponder {
  PL_COMPONENT(PlayerClone)

 public:
  pl::Ref<pl::Object> destroyParticles;
  pl::Ref<PlayerController> player;

  static void describe(pl::Describe<PlayerClone>& d);

  void PlayerFailed() override;

 protected:
  void create() override;
  void update() override;
};

}  // namespace game
