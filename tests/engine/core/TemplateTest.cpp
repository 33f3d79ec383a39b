/*
 * Builds a two-object tree in the engine's template store, gives its components references that
 * point both inside and outside that tree, and instantiates it into the scene. The checks then
 * compare the copy with its source: plain fields, references, runtime state, world position and
 * lookup.
 */
#include <gtest/gtest.h>

#include "TestComponents.h"

using namespace pltest;

namespace {

TEST(Templates, CopiesRemapReferencesInsideTheTreeOnly) {
  pl::Engine engine;
  pl::Object* outside = engine.scene().createObject("Outside");
  pl::Object* proto = engine.templateStore().createObject("Player");
  pl::Object* body = engine.templateStore().createObject("Body", proto);
  body->setLocalPosition({0, 1, 0});
  auto* tracer = body->addComponent<Tracer>();
  tracer->label = "body";
  auto* e = proto->addComponent<Everything>();
  e->count = 5;
  e->target = outside;
  e->tracer = tracer;
  // 99 differs from the member's initializer, 7, and describe marks the field internal, so the
  // check below can tell a fresh value from a copied one.
  e->internalState = 99;
  auto* p = proto->addComponent<Pinger>();
  // Serves only as a reference to remap: the test never calls Ping, so nothing is spawned from it.
  p->spawnTemplate = body;

  pl::Object* copy = engine.scene().instantiate(*proto, pl::Vec3(3, 4, 0), pl::eulerDegrees({0, 0, 90}));
  ASSERT_NE(copy, proto);
  pl::Object* copyBody = copy->child("Body");
  ASSERT_NE(copyBody, nullptr);
  auto* ce = copy->getComponent<Everything>();
  EXPECT_EQ(ce->count, 5);
  EXPECT_EQ(ce->target.get(), outside) << "a reference outside the copied tree stays";
  EXPECT_EQ(ce->tracer.get(), copyBody->getComponent<Tracer>()) << "component references are remapped";
  EXPECT_EQ(copy->getComponent<Pinger>()->spawnTemplate.get(), copyBody) << "object references are remapped";
  EXPECT_EQ(ce->internalState, 7) << "runtime state starts fresh";
  EXPECT_EQ(copyBody->getComponent<Tracer>()->label, "body");
  EXPECT_NEAR(copyBody->position().x, 2, 1e-5);  // (0, 1) turned by 90 degrees, then moved to (3, 4)
  EXPECT_NEAR(copyBody->position().y, 4, 1e-5);
  EXPECT_FALSE(copy->isTemplate());
  EXPECT_EQ(engine.scene().findFirst<Everything>(), ce) << "the template itself is never found";
}

}  // namespace
