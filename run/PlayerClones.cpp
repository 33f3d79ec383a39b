/*
 * Repeats the player in other frames of reference. PlayerSpawned makes the container instantiate a
 * clone below itself, the clone then copies the player's local transform on each update, and
 * PlayerFailed replaces it with particles and destroys it. A clone therefore lasts until the next
 * failure, and the container makes a new one for each spawn.
 */
#include "run/PlayerClones.h"

#include "engine/core/Scene.h"
#include "run/PlayerController.h"

namespace game {

void PlayerCloneContainer::describe(pl::Describe<PlayerCloneContainer>& d) {
  d.doc("Holds one clone of each spawned player, repeating its local pose in the container's frame");
  d.field("playerCloneTemplate", &PlayerCloneContainer::playerCloneTemplate)
      .doc("Object carrying a PlayerClone, copied into the container for each player");
  d.op("PlayerSpawned", &PlayerCloneContainer::PlayerSpawned)
      .doc("Makes a clone for the new player")
      .message(kSpawnedSender);
}

void PlayerCloneContainer::PlayerSpawned() {
  if (!playerCloneTemplate) return;
  // The template's pose becomes the clone's local pose under the container.
  scene().instantiate(*playerCloneTemplate, &object());
}

void PlayerClone::describe(pl::Describe<PlayerClone>& d) {
  d.doc("A copy of the player's local pose in its container; bursts into particles when the player fails");
  d.field("destroyParticles", &PlayerClone::destroyParticles)
      .doc("Object (a template) copied at the clone's place when the player fails");
  d.field("player", &PlayerClone::player).internal().doc("The player copied");
  d.op("PlayerFailed", &PlayerClone::PlayerFailed)
      .doc("Bursts into particles and destroys the clone")
      .message(kFailedSender);
}

// The clone is made by its player's PlayerSpawned, so the first player in the scene is that one.
void PlayerClone::create() { player = scene().findFirst<PlayerController>(); }

void PlayerClone::update() {
  if (!player) return;
  const pl::Object& p = player->object();
  // Copying local values lets the container's own transform do the mapping: a player at local (2,
  // 1) shows at (-2, -1) from a container turned by 180 degrees. Copying the scale repeats the
  // player's grow-in as well.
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
    // Set after the reparenting, so the burst has scale 1 in the container's frame whatever the
    // clone's own scale was.
    burst->setLocalScale(pl::Vec3(1.0f));
  }
  scene().destroy(&self);
}

}  // namespace game
