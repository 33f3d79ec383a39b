// Contacts with trigger colliders (kept apart from the renderer's headers, see GameFixture.h).
#include "ArenaFixture.h"
#include "engine/physics2d/Collider2D.h"

using namespace gametest;

namespace {

struct Contact : ArenaFixture {};

// Receives the player's "Triggered" message like a checkpoint does.
class TriggerProbe : public pl::Component {
  PL_COMPONENT(TriggerProbe)
 public:
  std::vector<pl::Vec2> received;
  static void describe(pl::Describe<TriggerProbe>& d) { d.op("Triggered", &TriggerProbe::Triggered); }
  void Triggered(pl::Vec2 direction) { received.push_back(direction); }
};

TEST_F(Contact, TouchingATriggerSendsTheFacingAndNeverFails) {
  game::PlayerController* p = waitingPlayer();
  pressKey(pl::Key::Space);
  pressKey(pl::Key::Space);
  step(20);  // facing (0, -1) now
  const pl::Vec3 at = p->object().position();
  pl::Object* gate = engine.scene().createObject("Gate");
  gate->setPosition(at + pl::Vec3(0, -1.5f, 0));
  auto* box = gate->addComponent<pl::BoxCollider2D>();
  box->isTrigger = true;
  box->size = {4.0f, 0.2f};
  auto* probe = gate->addComponent<TriggerProbe>();
  step(40);
  ASSERT_FALSE(probe->received.empty());
  EXPECT_NEAR(probe->received.front().x, 0.0f, 1e-4f);
  EXPECT_NEAR(probe->received.front().y, -1.0f, 1e-4f);
  EXPECT_FALSE(p->hasFailed());
}

// A slow frame moves the player further than its contact casts reach behind it; a thin
// checkpoint or wall must still be met, whatever the frame rate.
TEST_F(Contact, ThinCheckpointsAndWallsAreMetAtLowFrameRates) {
  for (const float dt : {1.0f / 60.0f, 1.0f / 12.0f, 1.0f / 5.0f}) {
    for (const bool solid : {false, true}) {
      game::PlayerController* p = waitingPlayer();
      ASSERT_NE(p, nullptr);
      score().curScore = 5;      // past the first runs, which slow down before walls to teach
      pressKey(pl::Key::Space);  // facing +x, towards the thin strip
      const pl::Vec3 at = p->object().position();
      pl::Object* strip = engine.scene().createObject("Strip");
      strip->setPosition(at + pl::Vec3(2.37f, 0, 0));
      auto* box = strip->addComponent<pl::BoxCollider2D>();
      box->isTrigger = !solid;
      box->size = {0.02f, 4.0f};
      auto* probe = strip->addComponent<TriggerProbe>();
      const pl::Ref<game::PlayerController> alive = p;
      for (int i = 0; i < 240 && alive && alive->object().position().x < at.x + 4.0f; ++i) step(1, dt);
      if (solid) {
        EXPECT_TRUE(!alive || alive->hasFailed()) << "dt " << dt << ": through the wall";
      } else {
        EXPECT_FALSE(probe->received.empty()) << "dt " << dt << ": past the checkpoint unseen";
        EXPECT_TRUE(alive && !alive->hasFailed()) << "dt " << dt;
      }
    }
  }
}

}  // namespace
