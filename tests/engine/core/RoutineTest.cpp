/*
 * Runs coroutines of a test component on a real engine and compares the order of their log
 * entries. startRoutine runs a routine up to its first wait, and each engine step of 0.1 s then
 * resumes those whose wait is over. The shared trace() is the only record, so the fixture clears
 * it before each test.
 */
#include <gtest/gtest.h>

#include "TestComponents.h"

using namespace pltest;
using Trace = std::vector<std::string>;

namespace {

class Runner : public pl::Component {
  PL_COMPONENT(Runner)

 public:
  static void describe(pl::Describe<Runner>&) {}

  pl::Routine waitsInGameTime() {
    trace().push_back("start@" + std::to_string(engine().time().frame));
    co_await seconds(0.25f);
    trace().push_back("after0.25@" + std::to_string(engine().time().frame));
    co_await nextFrame();
    trace().push_back("next@" + std::to_string(engine().time().frame));
  }
  pl::Routine child(std::string name) {
    trace().push_back(name + ".begin");
    co_await nextFrame();
    trace().push_back(name + ".end");
  }
  pl::Routine parent() {
    co_await child("c1");
    trace().push_back("between");
    co_await child("c2");
    trace().push_back("parent.end");
  }
  pl::Routine instant(std::string name) {
    trace().push_back(name);
    co_return;
  }
  // The wait comes first, so the exception is thrown in a later frame and must still travel
  // through the co_await into nested(), which catches it.
  pl::Routine failsLater() {
    co_await nextFrame();
    throw std::runtime_error("child failed");
  }
  pl::Routine nested() {
    co_await instant("i1");
    co_await instant("i2");
    trace().push_back("after instants");
    try {
      co_await failsLater();
    } catch (const std::exception& e) { trace().push_back(std::string("caught ") + e.what()); }
    co_await child("c3");
    trace().push_back("nested.end");
  }
  // The condition reads the component's field through this, so the test can end the wait by
  // setting flag from outside.
  pl::Routine untilFlag() {
    co_await until([this] { return flag; });
    trace().push_back("flag@" + std::to_string(engine().time().frame));
  }
  pl::Routine forever(std::string name) {
    for (;;) {
      trace().push_back(name);
      co_await nextFrame();
    }
  }
  pl::Routine stopsItself() {
    trace().push_back("before");
    // Stops the routine while its own code is running; it must not be resumed from the wait that
    // follows.
    stopAllRoutines();
    co_await nextFrame();
    trace().push_back("never");
  }
  pl::Routine throws() {
    co_await nextFrame();
    throw std::runtime_error("boom");
  }
  bool flag = false;
};

struct Routines : ::testing::Test {
  pl::Engine engine;
  pl::Object* obj = nullptr;
  Runner* r = nullptr;
  void SetUp() override {
    trace().clear();
    obj = engine.scene().createObject("R");
    r = obj->addComponent<Runner>();
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) engine.step(0.1f);
  }
};

TEST_F(Routines, FirstStepRunsAtOnceAndWaitsUseGameTime) {
  steps(1);
  r->startRoutine(r->waitsInGameTime());
  EXPECT_EQ(trace(), (Trace{"start@1"}));
  // Started at clock 0.1: 0.25 s later is clock 0.35, first reached on frame 4 (clock 0.4).
  steps(5);
  EXPECT_EQ(trace(), (Trace{"start@1", "after0.25@4", "next@5"}));
  EXPECT_EQ(engine.routines().countFor(r), 0u);
}

TEST_F(Routines, AwaitedRoutinesRunInsideTheCaller) {
  r->startRoutine(r->parent());
  EXPECT_EQ(trace(), (Trace{"c1.begin"}));
  // One step finishes c1, returns to the parent and starts c2, all in the same frame: handing over
  // between awaited routines costs no extra frame.
  steps(1);
  EXPECT_EQ(trace(), (Trace{"c1.begin", "c1.end", "between", "c2.begin"}));
  steps(1);
  EXPECT_EQ(trace().back(), "parent.end");
}

TEST_F(Routines, NestedRoutinesFinishingAtOnceOrLaterAndFailing) {
  r->startRoutine(r->nested());
  // Routines that finish without waiting return to their caller at once, so all three entries
  // appear before any step.
  EXPECT_EQ(trace(), (Trace{"i1", "i2", "after instants"}));
  steps(1);
  EXPECT_EQ(trace(), (Trace{"i1", "i2", "after instants", "caught child failed", "c3.begin"}));
  steps(1);
  EXPECT_EQ(trace().back(), "nested.end");
  EXPECT_EQ(engine.routines().countFor(r), 0u);
}

TEST_F(Routines, UntilResumesWhenTheConditionHolds) {
  r->startRoutine(r->untilFlag());
  steps(3);
  EXPECT_TRUE(trace().empty());
  // Three steps have passed with the condition false, so the routine resumes in the fourth.
  r->flag = true;
  steps(1);
  EXPECT_EQ(trace(), (Trace{"flag@4"}));
}

TEST_F(Routines, StoppingCancelsEveryRoutineOfTheComponent) {
  r->startRoutine(r->forever("a"));
  r->startRoutine(r->forever("b"));
  // Each routine logs once when started and once in this step, which gives a, b, a, b; the two
  // steps after the stop must add nothing.
  steps(1);
  r->stopAllRoutines();
  steps(2);
  EXPECT_EQ(trace(), (Trace{"a", "b", "a", "b"}));
  EXPECT_EQ(engine.routines().runningCount(), 0u);
}

TEST_F(Routines, ARoutineMayStopItself) {
  r->startRoutine(r->stopsItself());
  steps(2);
  EXPECT_EQ(trace(), (Trace{"before"}));
}

TEST_F(Routines, RoutinesDieWithTheirObjectAndOnDeactivation) {
  r->startRoutine(r->forever("x"));
  obj->setActive(false);
  // Activating the object again does not revive the routine, so the step below adds no second "x".
  obj->setActive(true);
  steps(1);
  EXPECT_EQ(trace(), (Trace{"x"})) << "deactivation ended the routine";

  r->startRoutine(r->forever("y"));
  // Destruction waits for the end of the frame, so "y" is logged at the start and once more in the
  // first step, then no more.
  engine.scene().destroy(obj);
  steps(3);  // freed at the end of the first; a dangling frame would be caught by the sanitizers
  EXPECT_EQ(trace(), (Trace{"x", "y", "y"}));
  EXPECT_EQ(engine.routines().runningCount(), 0u);
}

TEST_F(Routines, AFailingRoutineEndsWithoutStoppingTheFrame) {
  r->startRoutine(r->throws());
  r->startRoutine(r->forever("z"));
  // The exception comes in the first step. The other routine still logs in both steps, and only
  // that one is counted as running afterwards.
  steps(2);
  EXPECT_EQ(trace(), (Trace{"z", "z", "z"}));
  EXPECT_EQ(engine.routines().countFor(r), 1u);
}

}  // namespace
