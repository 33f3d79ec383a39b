/*
 * Checks the order in which components get their steps as objects are created, switched on and
 * off, broadcast to and destroyed. Test components write a line to a shared trace for the steps
 * they get, and the tests compare the whole trace, so an extra, missing or misplaced step fails.
 * Waking and enabling happen at once, creation and updates wait for engine.step(), and destroyed
 * objects stay until the end of the frame or a call to freeDestroyed(). The trace outlives a
 * single test and has to be cleared before each part that is compared.
 */
#include <gtest/gtest.h>

#include "TestComponents.h"

using namespace pltest;
using Trace = std::vector<std::string>;

namespace {

// On its disable step, records whether the object it watches is still there.
class Watcher : public pl::Component {
  PL_COMPONENT(Watcher)

 public:
  pl::Ref<pl::Object> watched;
  static void describe(pl::Describe<Watcher>& d) { d.field("watched", &Watcher::watched); }

 protected:
  // A reference turns false once its object is freed, so the line written here tells whether the
  // watched object was freed before this step ran.
  void onDisable() override { trace().push_back(watched ? "watched alive" : "watched gone"); }
};

struct Host : ::testing::Test {
  pl::Engine engine;
  void SetUp() override {
    // Comes before a test makes its first object, and the trace is emptied of what the previous
    // test left in it.
    registerTestComponents();
    trace().clear();
  }
  pl::Object* withTracers(const std::string& name, std::initializer_list<const char*> labels) {
    pl::Object* o = engine.scene().createObject(name);
    for (const char* l : labels) {
      auto* t = o->addComponent<Tracer>();
      // The label can only be set once the component exists, and by then it has woken under its
      // default label. Those lines are dropped by the clear below, so a test starts with an empty
      // trace.
      t->label = l;
    }
    trace().clear();
    return o;
  }
  void step() { engine.step(0.1f); }
};

TEST_F(Host, StepsRunInOrderAcrossComponents) {
  pl::Object* o = engine.scene().createObject("O");
  auto* a = o->addComponent<Tracer>();
  EXPECT_EQ(trace(), (Trace{"T.wake", "T.enable"})) << "a component added to a live object wakes at once";
  a->label = "A";
  o->addComponent<Tracer>()->label = "B";
  trace().clear();

  step();
  // Each phase runs through both components before the next phase begins, so B is created before A
  // gets its first update. The second step has no creation lines: that step comes once.
  EXPECT_EQ(trace(), (Trace{"A.create", "B.create", "A.update", "B.update", "A.late", "B.late"}));
  trace().clear();
  step();
  EXPECT_EQ(trace(), (Trace{"A.update", "B.update", "A.late", "B.late"}));
}

TEST_F(Host, InactiveObjectsAndDisabledComponentsGetNoSteps) {
  pl::Object* o = withTracers("O", {"A"});
  auto* a = o->getComponent<Tracer>();
  a->setEnabled(false);
  step();
  EXPECT_EQ(trace(), (Trace{"A.disable"})) << "no creation step while disabled";
  trace().clear();

  // Enabling and deactivating with no frame in between still gives an enable and a disable at
  // once, but creation stays owed. It comes in the first step that finds the component active,
  // after its enable and before its update.
  a->setEnabled(true);
  o->setActive(false);
  step();
  EXPECT_EQ(trace(), (Trace{"A.enable", "A.disable"}));
  trace().clear();

  o->setActive(true);
  step();
  EXPECT_EQ(trace(), (Trace{"A.enable", "A.create", "A.update", "A.late"}));
}

TEST_F(Host, InactiveObjectWakesWhenFirstActivated) {
  pl::Object* parent = engine.scene().createObject("Parent");
  parent->setActive(false);
  pl::Object* child = engine.scene().createObject("Child", parent);
  // Under an inactive parent the new component does not even wake. Activating the parent reaches
  // down to the child and wakes it then, without waiting for a step.
  child->addComponent<Tracer>()->label = "C";
  EXPECT_TRUE(trace().empty());
  parent->setActive(true);
  EXPECT_EQ(trace(), (Trace{"C.wake", "C.enable"}));
}

TEST_F(Host, DestructionWaitsForTheEndOfTheFrame) {
  pl::Object* o = withTracers("O", {"A"});
  pl::Ref<pl::Object> ref = o;
  pl::Ref<Tracer> tracerRef = o->getComponent<Tracer>();
  step();
  trace().clear();

  engine.scene().destroy(o);
  ASSERT_TRUE(ref) << "a destroyed object still answers calls until the end of the frame";
  EXPECT_TRUE(ref->isDestroyed());
  // Lookups still find the component too, so code that must skip destroyed objects has to ask
  // isDestroyed().
  EXPECT_EQ(engine.scene().findFirst<Tracer>(), tracerRef.get());
  step();
  // The object still takes part in the frame after destroy() was called, and only then gets its
  // disable and destroy steps.
  EXPECT_EQ(trace(), (Trace{"A.update", "A.late", "A.disable", "A.destroy"}));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(tracerRef);
  EXPECT_TRUE(ref.expired());
  EXPECT_EQ(engine.scene().objectCount(), 0u);
}

TEST_F(Host, DestroyingAParentFreesItsChildren) {
  pl::Object* parent = withTracers("Parent", {"P"});
  pl::Object* child = engine.scene().createObject("Child", parent);
  child->addComponent<Tracer>()->label = "C";
  pl::Ref<pl::Object> childRef = child;
  step();
  trace().clear();
  engine.scene().destroy(parent);
  // Frees directly, without a frame, so the trace holds the teardown alone: the parent finishes
  // both of its steps before the child starts.
  engine.scene().freeDestroyed();
  EXPECT_EQ(trace(), (Trace{"P.disable", "P.destroy", "C.disable", "C.destroy"}));
  EXPECT_FALSE(childRef);
}

TEST_F(Host, TreesDestroyedTogetherAllHearOfItBeforeAnyIsFreed) {
  // Listed first, so freed first if trees were freed one by one.
  pl::Object* generator = engine.scene().createObject("Generator");
  pl::Object* manager = engine.scene().createObject("Manager");
  manager->addComponent<Watcher>()->watched = generator;
  trace().clear();
  engine.scene().destroy(generator);
  engine.scene().destroy(manager);
  engine.scene().freeDestroyed();
  // The manager is destroyed second but must still see the generator during its disable step. So
  // the disable steps of both trees have to come before either is freed; otherwise the trace would
  // read "watched gone".
  EXPECT_EQ(trace(), (Trace{"watched alive"}));
  EXPECT_EQ(engine.scene().objectCount(), 0u);
}

TEST_F(Host, BroadcastListIsFixedBeforeTheFirstCall) {
  // A template responder that a broadcast spawns, one responder that spawns it and destroys B.
  pl::Object* proto = engine.templateStore().createObject("Spawned");
  proto->addComponent<Pinger>()->label = "S";
  pl::Object* a = engine.scene().createObject("A");
  pl::Object* b = engine.scene().createObject("B");
  auto* pa = a->addComponent<Pinger>();
  pa->label = "A";
  // When A is pinged it adds a responder and destroys another in the middle of the broadcast, the
  // two changes that could upset a list still being walked.
  pa->spawnTemplate = proto;
  pa->destroyTarget = b;
  b->addComponent<Pinger>()->label = "B";
  step();
  trace().clear();

  pl::broadcast(engine.scene(), &IPing::Ping);
  EXPECT_EQ(trace(), (Trace{"A.ping", "B.ping"})) << "B is destroyed but still called; the spawned one is not";
  // The three are A, B, which is destroyed but not yet freed, and the new copy. The template
  // itself lies in a separate store and is not counted. After the next step B is gone and two
  // remain.
  EXPECT_EQ(engine.scene().findAll<IPing>().size(), 3u) << "the copy exists at once";

  trace().clear();
  step();
  EXPECT_EQ(trace(), (Trace{"S.create"})) << "the copy's creation step runs on the next frame, after the broadcast";
  EXPECT_EQ(engine.scene().findAll<IPing>().size(), 2u);
}

TEST_F(Host, MessagesReachEveryComponentWithTheOperation) {
  pl::Object* o = withTracers("O", {"A"});
  o->addComponent<Pinger>()->label = "P1";
  o->addComponent<Pinger>()->label = "P2";
  trace().clear();
  // The argument must hold the type the operation takes, here an int. The Tracer has no such
  // operation and is passed over, and a name that no component knows does nothing, but an argument
  // of the wrong type throws.
  o->sendMessage("Triggered", std::any(3));
  o->sendMessage("NoSuchOperation");
  EXPECT_EQ(trace(), (Trace{"P1.triggered3", "P2.triggered3"}));
  EXPECT_THROW(o->sendMessage("Triggered", std::any(std::string("wrong"))), std::invalid_argument);
}

TEST_F(Host, LookupsSkipInactiveObjectsAndTemplates) {
  engine.templateStore().createObject("Proto")->addComponent<Pinger>();
  pl::Object* hidden = engine.scene().createObject("Hidden");
  hidden->addComponent<Pinger>();
  hidden->setTag("Player");
  // Two things must stay out of the lookups here: the template in its own store and the inactive
  // object. Activating the object brings it back to both the type and the tag lookup.
  hidden->setActive(false);
  EXPECT_EQ(engine.scene().findFirst<Pinger>(), nullptr);
  EXPECT_EQ(engine.scene().findWithTag("Player"), nullptr);
  hidden->setActive(true);
  EXPECT_NE(engine.scene().findFirst<Pinger>(), nullptr);
  EXPECT_EQ(engine.scene().findWithTag("Player"), hidden);

  pl::Object* root = engine.scene().createObject("Root");
  pl::Object* child = engine.scene().createObject("Child", root);
  auto* deep = child->addComponent<Tracer>();
  EXPECT_EQ(root->getComponentInChildren<Tracer>(), deep);
  EXPECT_EQ(engine.scene().find("Root/Child"), child);
}

TEST_F(Host, ParentingKeepsOrResetsTheWorldPose) {
  pl::Object* parent = engine.scene().createObject("Parent");
  parent->setLocalPosition({10, 0, 0});
  parent->setLocalRotation(pl::eulerDegrees({0, 0, 90}));
  parent->setLocalScale({2, 2, 2});
  pl::Object* a = engine.scene().createObject("A");
  a->setLocalPosition({10, 2, 0});
  // With true the world pose stays and the local one is worked out. The offset from the parent is
  // (0, 2, 0); turned back by 90 degrees it is (2, 0, 0), and divided by the scale of 2 it is (1,
  // 0, 0).
  a->setParent(parent, true);
  EXPECT_NEAR(a->position().x, 10, 1e-5);
  EXPECT_NEAR(a->position().y, 2, 1e-5);
  EXPECT_NEAR(a->localPosition().x, 1, 1e-5)
      << "2 units up in the world is 1 unit along the parent's rotated, doubled x";
  EXPECT_NEAR(a->localScale().x, 0.5f, 1e-5);

  pl::Object* b = engine.scene().createObject("B");
  b->setLocalPosition({1, 0, 0});
  // With false the local values stay and the world pose follows from them: (1, 0, 0) is doubled to
  // (2, 0, 0), turned to (0, 2, 0) and moved by the parent's (10, 0, 0) to (10, 2, 0).
  b->setParent(parent, false);
  EXPECT_NEAR(b->position().x, 10, 1e-5);
  EXPECT_NEAR(b->position().y, 2, 1e-5);
  EXPECT_EQ(parent->children().size(), 2u);
}

}  // namespace
