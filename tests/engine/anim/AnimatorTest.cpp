/*
 * Checks how an Animator picks, restarts, holds and stops clips, and how it rejects bad clip data.
 * The tests load scene text through the AnimScene fixture, set a trigger, step a fixed number of
 * frames and read the animated level and the recorded pings from Gauge. Because the curves are
 * linear over one second, the expected level follows directly from the number of steps since the
 * trigger.
 */
#include <gtest/gtest.h>

#include "AnimFixture.h"

using namespace animtest;

namespace {

// A splash: "DoSplash" raises the level from 0 to 1 over 1 s and pings at 1 s; "Dim" lowers it.
const char* kSplash = R"({ "objects": [ { "name": "Splash", "components": [ { "type": "Gauge" },
  { "type": "Animator", "clips": [
    { "trigger": "DoSplash", "timeline": { "tracks": [ { "component": "Gauge", "field": "level", "curve": {"linear": [0, 0, 1, 1]} } ],
                                           "events": [ { "time": 1, "component": "Gauge", "operation": "Ping" } ] } },
    { "trigger": "Dim", "wrap": "Hold", "timeline": { "tracks": [ { "component": "Gauge", "field": "level", "curve": {"linear": [0, 1, 1, 0.5]} } ] } } ] } ] } ] })";

TEST_F(AnimScene, ATriggerPlaysItsClipAndItsEventsCallOperations) {
  ASSERT_EQ(load(kSplash), "");
  auto& animator = component<pl::Animator>("Splash");
  auto& gauge = component<Gauge>("Splash");
  steps(2, 0.25f);
  EXPECT_FALSE(animator.isPlaying) << "nothing plays before a trigger";
  EXPECT_EQ(gauge.level, 0.0f);

  object("Splash").sendMessage("SetTrigger", std::string("DoSplash"));  // as a bound operation
  EXPECT_TRUE(animator.isPlaying);
  EXPECT_EQ(animator.currentClip, "DoSplash");
  steps(2, 0.25f);
  EXPECT_FLOAT_EQ(gauge.level, 0.5f);
  EXPECT_TRUE(gauge.pings.empty());
  steps(3, 0.25f);  // reaches 1 s in frame 6, then the clip ends (wrap None)
  EXPECT_FLOAT_EQ(gauge.level, 1.0f);
  // Two idle frames and four quarter seconds of play put the 1 s mark in frame 6. The single entry
  // also shows that the step after it does not fire the event again.
  EXPECT_EQ(gauge.pings, (std::vector<std::uint64_t>{6}));
  EXPECT_FALSE(animator.isPlaying);

  animator.SetTrigger("Dim");
  // Two seconds is twice the clip's length, so the level must stay at the last key, 0.5, instead
  // of running on or wrapping.
  steps(8, 0.25f);
  EXPECT_FLOAT_EQ(gauge.level, 0.5f);
  EXPECT_TRUE(animator.isPlaying) << "Dim holds at its end";
  EXPECT_EQ(gauge.pings.size(), 1u) << "Dim has no events";
}

TEST_F(AnimScene, ATriggerRestartsItsClipAndAnUnknownOneChangesNothing) {
  ASSERT_EQ(load(kSplash), "");
  auto& animator = component<pl::Animator>("Splash");
  auto& gauge = component<Gauge>("Splash");
  // One frame passes before the trigger, so the next three steps are all play: 3 x 0.25 s gives
  // 0.75.
  steps(1, 0.25f);
  animator.SetTrigger("DoSplash");
  steps(3, 0.25f);
  EXPECT_FLOAT_EQ(gauge.level, 0.75f);
  animator.SetTrigger("DoSplash");
  // Read without a step in between: setting the trigger itself rewinds the clip and applies its
  // first value.
  EXPECT_FLOAT_EQ(gauge.level, 0.0f);
  EXPECT_FLOAT_EQ(animator.time, 0.0f);

  animator.SetTrigger("DoSplosh");
  EXPECT_EQ(animator.currentClip, "DoSplash");
  // One step from the restart gives 0.25, so the unknown trigger neither stopped the running clip
  // nor moved its time.
  steps(1, 0.25f);
  EXPECT_FLOAT_EQ(gauge.level, 0.25f);

  animator.Stop();
  steps(2, 0.25f);
  EXPECT_FALSE(animator.isPlaying);
  // Stopping leaves the last written value in place; the field does not return to its default.
  EXPECT_FLOAT_EQ(gauge.level, 0.25f);
}

TEST_F(AnimScene, TheEntryTriggerPlaysAtCreation) {
  std::string scene = kSplash;
  // The 20 characters replaced are the 19 of the search text and the space after it, which JSON
  // does not need.
  scene.replace(scene.find("\"type\": \"Animator\","), 20, "\"type\": \"Animator\", \"entryTrigger\": \"Dim\",");
  ASSERT_EQ(load(scene), "");
  steps(3, 0.5f);  // created in frame 1, then 1 s
  // DoSplash would give 1 here and an idle animator the default 0, so 0.5 can only be the end of
  // Dim.
  EXPECT_FLOAT_EQ(component<Gauge>("Splash").level, 0.5f);
  EXPECT_EQ(component<pl::Animator>("Splash").currentClip, "Dim");
}

TEST_F(AnimScene, BadClipsStopTheLoad) {
  struct Case {
    const char* clips;
    const char* expected;
  } cases[] = {
      {R"([ { "timeline": { "tracks": [] } } ])", "a clip needs a non-empty \"trigger\""},
      {R"([ { "trigger": "Go" } ])", "a clip needs a \"timeline\""},
      {R"([ { "trigger": "Go", "wrap": "Bounce", "timeline": {} } ])", "one of \"Hold\" \"Loop\" \"None\""},
      {R"([ { "trigger": "Go", "timeline": { "tracks": [ { "component": "Gauge", "field": "level", "curve": 3 } ] } } ])",
       "expected a curve"},
  };
  // The cases share one engine, so a failed load must also leave it able to attempt the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clips);
    const std::string err = load(std::string(R"({ "objects": [ { "name": "S", "components": [ { "type": "Gauge" },
      { "type": "Animator", "clips": )") +
                                 c.clips + " } ] } ] }");
    EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    EXPECT_NE(err.find("Test.json:2:"), std::string::npos) << err;
    EXPECT_NE(err.find("field 'clips'"), std::string::npos) << err;
  }
}

}  // namespace
