#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace {

std::vector<std::string>* gOrder = nullptr;  // where the test contexts log their destruction

struct First {
  int value = 0;
  ~First() {
    if (gOrder) gOrder->push_back("first");
  }
};
struct Second {
  ~Second() {
    if (gOrder) gOrder->push_back("second");
  }
};

TEST(ModuleContexts, OneContextPerTypeAndEngineDestroyedNewestFirst) {
  std::vector<std::string> order;
  gOrder = &order;
  {
    pl::Engine a, b;
    EXPECT_EQ(a.modules().find<First>(), nullptr);
    a.modules().get<First>().value = 1;
    b.modules().get<First>().value = 2;
    a.modules().get<Second>();
    EXPECT_EQ(a.modules().get<First>().value, 1);
    EXPECT_EQ(b.modules().get<First>().value, 2);
    EXPECT_EQ(a.modules().size(), 2u);
    EXPECT_EQ(&a.modules().get<First>(), a.modules().find<First>());
  }
  gOrder = nullptr;
  // b goes first (declared last), then a: its Second, then its First.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first"}));
}

// Looks itself up while it is destroyed, as a renderer's GPU objects reach its GL on the way out.
struct LooksItselfUp {
  pl::Engine* engine = nullptr;
  bool* found = nullptr;
  ~LooksItselfUp() {
    if (found) *found = engine->modules().find<LooksItselfUp>() == this;
  }
};

TEST(ModuleContexts, AContextIsStillFoundWhileItIsDestroyed) {
  bool found = false;
  {
    pl::Engine engine;
    LooksItselfUp& c = engine.modules().get<LooksItselfUp>();
    c.engine = &engine;
    c.found = &found;
  }
  EXPECT_TRUE(found);
}

TEST(ModuleContexts, CurrentEngineFollowsStepsScopesAndLifetimes) {
  ASSERT_EQ(pl::Engine::current(), nullptr);
  {
    pl::Engine a;
    EXPECT_EQ(pl::Engine::current(), &a);  // the first engine made while none was current
    pl::Engine b;
    EXPECT_EQ(pl::Engine::current(), &a);
    pl::Engine* seen = nullptr;
    b.setRenderHook([&] { seen = pl::Engine::current(); });
    b.step(0.1f);
    EXPECT_EQ(seen, &b);
    EXPECT_EQ(pl::Engine::current(), &a);  // restored after b's frame
    {
      pl::Engine::Scope scope(b);
      EXPECT_EQ(pl::Engine::current(), &b);
    }
    EXPECT_EQ(pl::Engine::current(), &a);
    b.makeCurrent();
    EXPECT_EQ(pl::Engine::current(), &b);
    a.makeCurrent();
  }
  EXPECT_EQ(pl::Engine::current(), nullptr);
}

}  // namespace
