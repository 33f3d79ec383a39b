#include "run/PlayerClones.h"

#include "engine/core/Scene.h"
#include "run/PlayerController.h"

namespace game {

void PlayerCloneContainer::describe(pl::Describe<PlayerCloneContainer>& d) {
  d.field("playerCloneTemplate", &PlayerCloneContainer::playerCloneTemplate);
  d.op("PlayerSpawned", &PlayerCloneContainer::PlayerSpawned);
}

void PlayerCloneContainer::PlayerSpawned() {
  if (!playerCloneTemplate) return;
  // The template's pose becomes the clone's local pose under the container.
  scene().instantiate(*playerCloneTemplate, &object());
}

void PlayerClone::describe(pl::Describe<PlayerClone>& d) {
  d.field("destroyParticles", &PlayerClone::destroyParticles);
  d.field("player", &PlayerClone::player).internal();
  d.op("PlayerFailed", &PlayerClone::PlayerFailed);
}

// The clone is made by its player's PlayerSpawned, so the first player in the scene is that one.
void PlayerClone::create() { player = scene().findFirst<PlayerController>(); }

void PlayerClone::update() {
  if (!player) return;
  const pl::Object& p = player->object();
  pl::Object& self = object();
  self.setLocalScale(p.localScale());
  self.setLocalPosition(p.localPosition());
  self.setLocalRotation(p.localRotation());
}

void PlayerClone::PlayerFailed() {
  pl::Object& self = object();
  if (destroyParticles) {
    pl::Object* burst = scene().instantiate(*destroyParticles, self.position(), self.rotation());
    burst->setParent(self.parent(), true);
    burst->setLocalScale(pl::Vec3(1.0f));
  }
  scene().destroy(&self);
}

}  // namespace game
