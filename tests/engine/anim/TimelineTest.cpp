/*
 * Checks timelines end to end: the tests load a small scene from JSON, and all but the load error
 * ones then step the engine by fixed frame times and read back what the TimelinePlayer wrote into
 * other components. The expected numbers rest on one timing rule: a player that starts by itself
 * spends its first frame at time 0, while one started with Play() between frames advances by the
 * whole of the next step. Frame times such as 0.25 and 0.75 add up exactly in binary floating
 * point, so player times can be compared with exact fractions.
 */
#include <gtest/gtest.h>

#include <regex>

#include "AnimFixture.h"
#include "engine/render/Material.h"

using namespace animtest;

namespace {

// A player on "Director" driving "Plane" (a Gauge and a skinned triangle). Curves over 2 s:
//   level 0 -> 4 linear; tint.r 0 -> 1 linear, tint.a constant 0.5; blend shape 1 0 -> 100 linear;
//   position.x -1 -> 1 ease-in-out (zero tangents); rotation.z 0 -> 90 degrees linear.
const char* kDriven = R"({ "objects": [
  { "name": "Director", "components": [ { "type": "TimelinePlayer", "playOnAwake": false, "wrapMode": "Hold",
    "timeline": { "tracks": [
      { "object": "Plane", "component": "Gauge", "field": "level", "curve": {"linear": [0, 0, 2, 4]} },
      { "object": "Plane", "component": "Gauge", "field": "tint", "curves": { "r": {"linear": [0, 0, 2, 1]}, "a": [[0, 0.5]] } },
      { "object": "Plane", "blendShape": 1, "curve": {"linear": [0, 0, 2, 100]} },
      { "object": "Plane", "transform": "position", "channel": "x", "curve": {"easeInOut": [0, -1, 2, 1]} },
      { "object": "Plane", "transform": "rotation", "channel": "z", "curve": {"linear": [0, 0, 2, 90]} } ] } } ] },
  { "name": "Plane", "position": [0, 3, 0], "components": [ { "type": "Gauge" },
    { "type": "SkinnedMeshRenderer", "sharedMesh": "meshes/Tri.json", "blendShapeWeights": [0, 0] } ] } ] })";

// One timeline holds every kind of target used here, so a single run also shows that the tracks do
// not disturb each other: position.x and rotation.z go to the same transform, level and tint to
// the same component.
TEST_F(AnimScene, ATimelineDrivesAFieldABlendShapeAndTheTransform) {
  ASSERT_EQ(load(kDriven), "");
  auto& player = component<pl::TimelinePlayer>("Director");
  auto& gauge = component<Gauge>("Plane");
  auto& skin = component<pl::SkinnedMeshRenderer>("Plane");
  // This frame lets the scene start up before Play(). Since playOnAwake is off, the player must
  // neither start nor write its time 0 values.
  steps(1, 0.25f);
  EXPECT_FALSE(player.isPlaying) << "playOnAwake is off";
  EXPECT_EQ(gauge.level, 0.0f);

  // No step follows before the next checks, so Play() itself has to evaluate the curves at time 0.
  // Position x is the telling one: it starts at 0 in the scene and must already be at the curve's
  // first key, -1.
  player.Play();
  EXPECT_TRUE(player.isPlaying);
  EXPECT_FLOAT_EQ(gauge.tint.a, 0.5f) << "the values at time 0 apply at once";
  EXPECT_FLOAT_EQ(object("Plane").localPosition().x, -1.0f);

  // The step right after Play() counts in full, so two steps give 0.5 and not 0.25. The linear
  // level track is then a quarter of the way, 4 * 0.25 = 1, while the eased position lags behind
  // its linear value of -0.5.
  steps(2, 0.25f);  // t = 0.5: ease-in-out at s = 0.25 is -1 * 0.84375 + 1 * 0.15625
  EXPECT_FLOAT_EQ(player.time, 0.5f);
  EXPECT_FLOAT_EQ(gauge.level, 1.0f);
  EXPECT_NEAR(object("Plane").localPosition().x, -0.6875f, 1e-5);

  // Halfway through the 2 s, s = 0.5, where the ease-in-out curve meets the straight line: x is 0,
  // the midpoint of -1 and 1. The other tracks are at half their range too.
  steps(2, 0.25f);  // t = 1
  EXPECT_FLOAT_EQ(gauge.level, 2.0f);
  EXPECT_FLOAT_EQ(gauge.tint.r, 0.5f);
  EXPECT_FLOAT_EQ(gauge.tint.g, 0.0f) << "channels without a curve are left alone";
  EXPECT_FLOAT_EQ(skin.getBlendShapeWeight(1), 50.0f);
  EXPECT_FLOAT_EQ(skin.getBlendShapeWeight(0), 0.0f);
  EXPECT_NEAR(skin.deformedMesh().positions[0].x, 0.5f, 1e-5) << "the weight deforms the mesh";
  const pl::Vec3 p = object("Plane").localPosition();
  EXPECT_NEAR(p.x, 0.0f, 1e-5);
  EXPECT_FLOAT_EQ(p.y, 3.0f) << "untouched position channels keep their values";
  // right() is the object's x axis in space. Turned by an angle about z it becomes (cos, sin, 0),
  // so its y gives the sine of 45 degrees here, and its x must reach cos 90 = 0 at the end of the
  // track.
  EXPECT_NEAR(object("Plane").right().y, std::sin(glm::radians(45.0f)), 1e-5) << "45 degrees about z";

  // Six steps would take the time to 1 + 1.5 = 2.5. Hold clamps it to the last key at 2 but keeps
  // isPlaying true, so reaching the end cannot be detected through that flag in this mode.
  steps(6, 0.25f);  // t = 2.5, held at the end
  EXPECT_TRUE(player.isPlaying);
  EXPECT_FLOAT_EQ(player.time, 2.0f);
  EXPECT_FLOAT_EQ(gauge.level, 4.0f);
  EXPECT_FLOAT_EQ(skin.getBlendShapeWeight(1), 100.0f);
  EXPECT_NEAR(object("Plane").right().x, 0.0f, 1e-5);
}

// Each mode gets the same 2.5 s of playing time, half a second past the end, so the cases differ
// only in what becomes of the surplus. The level always follows from the resulting time as 4 *
// time / 2.
TEST_F(AnimScene, TheWrapModeDecidesWhatHappensAtTheEnd) {
  struct Case {
    const char* wrap;
    float time;
    bool playing;
    float level;
  } cases[] = {
      {"Hold", 2.0f, true, 4.0f},   // stays on the last values
      {"Loop", 0.5f, true, 1.0f},   // 2.5 s into a 2 s loop
      {"None", 2.0f, false, 4.0f},  // stops on the last values
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wrap);
    // The track names no "object", so it binds to the player's own object. "playOnAwake" is left
    // out as well, and the player is expected to start by itself.
    ASSERT_EQ(load(std::string(R"({ "objects": [ { "name": "D", "components": [
      { "type": "Gauge" },
      { "type": "TimelinePlayer", "wrapMode": ")") +
                   c.wrap + R"(", "timeline": { "tracks": [
        { "component": "Gauge", "field": "level", "curve": {"linear": [0, 0, 2, 4]} } ] } } ] } ] })"),
              "");
    steps(6, 0.5f);  // created and started in frame 1, then five frames of 0.5 s
    // Looked up after the load inside the loop, because each case loads a new scene with its own
    // player.
    auto& player = component<pl::TimelinePlayer>("D");
    EXPECT_FLOAT_EQ(player.time, c.time);
    EXPECT_EQ(player.isPlaying, c.playing);
    EXPECT_FLOAT_EQ(component<Gauge>("D").level, c.level);
  }
}

TEST_F(AnimScene, StopRewindsPauseHoldsAndPlayStartsOver) {
  ASSERT_EQ(load(kDriven), "");
  auto& player = component<pl::TimelinePlayer>("Director");
  auto& gauge = component<Gauge>("Plane");
  // A frame passes first so that the two steps after Play() bring the time to exactly 1, where the
  // level is 2.
  steps(1, 0.5f);
  player.Play();
  steps(2, 0.5f);
  EXPECT_FLOAT_EQ(gauge.level, 2.0f);

  // Pause() keeps the time, unlike Stop(): two more steps of 0.5 leave it at 1, and the next
  // Play() goes on to 1.5 instead of starting from 0.
  player.Pause();
  steps(2, 0.5f);
  EXPECT_FLOAT_EQ(player.time, 1.0f);
  player.Play();  // resumes
  steps(1, 0.5f);
  EXPECT_FLOAT_EQ(player.time, 1.5f);

  // Stop() resets the time but writes nothing to the targets. The level therefore stays at 3, its
  // value at 1.5 s, although the time already reads 0.
  player.Stop();
  steps(2, 0.5f);
  EXPECT_FALSE(player.isPlaying);
  EXPECT_FLOAT_EQ(player.time, 0.0f);
  EXPECT_FLOAT_EQ(gauge.level, 3.0f) << "stopping leaves the values where they were";

  // After a stop, Play() applies time 0 at once and brings the level from 3 back to 0 before any
  // step has run.
  player.Play();
  EXPECT_FLOAT_EQ(gauge.level, 0.0f);
  steps(1, 0.5f);
  EXPECT_FLOAT_EQ(gauge.level, 1.0f);

  // Setting the time applies the curves immediately, without a step: 4 * 1.75 / 2 = 3.5.
  player.setTime(1.75f);
  EXPECT_FLOAT_EQ(gauge.level, 3.5f);
}

// Events at 0, 0.5 and 2 of a 2 s loop, stepped by 0.75 s from frame 1 (when it starts):
// frame 1 t=0 [0], frame 2 t=0.75 [0.5], frame 3 t=1.5 [], frame 4 t=2.25 [2, 0], frame 5 t=1 [0.5].
TEST_F(AnimScene, EventsFireOncePerPassInTimeOrder) {
  // The events are listed out of order on purpose (2, 0, 0.5), so firing them in file order would
  // not give the expected frames.
  ASSERT_EQ(load(R"({ "objects": [ { "name": "D", "components": [ { "type": "Gauge" },
    { "type": "TimelinePlayer", "wrapMode": "Loop", "timeline": { "duration": 2, "events": [
      { "time": 2, "component": "Gauge", "operation": "Ping" },
      { "time": 0, "component": "Gauge", "operation": "Ping" },
      { "time": 0.5, "object": "D", "component": "Gauge", "operation": "Ping" } ] } } ] } ] })"),
            "");
  // Each entry in pings is the number of the frame in which an event fired. Frame 4 appears twice
  // because the step from 1.5 to 2.25 crosses the loop point: the event at 2 closes one pass and
  // the event at 0 opens the next, and neither stands in for the other.
  steps(5, 0.75f);
  EXPECT_EQ(component<Gauge>("D").pings, (std::vector<std::uint64_t>{1, 2, 4, 4, 5}));

  // One frame longer than two passes (t 0 -> 5) fires every event of each pass it covered:
  // (0, 2] gives 0.5 and 2, [0, 2] gives all three, [0, 1] gives 0 and 0.5.
  auto& player = component<pl::TimelinePlayer>("D");
  // Stopping first puts the player back at time 0, so the long step below covers exactly 0 to 5.
  player.Stop();
  player.Play();  // frame 5: the event at 0
  // Play() has just fired the event at 0. Clearing the list leaves only what the long step fires,
  // 2 + 3 + 2 = 7 events.
  component<Gauge>("D").pings.clear();
  // Two whole passes of 2 s use up 4 of the 5 seconds, which leaves the player at time 1.
  steps(1, 5.0f);
  EXPECT_EQ(component<Gauge>("D").pings.size(), 7u);
  EXPECT_FLOAT_EQ(player.time, 1.0f);
}

// The player is stopped from inside its own step, by an event that it is firing itself. The step
// must notice this before it goes on to the next event.
TEST_F(AnimScene, AnEventThatStopsThePlayerEndsItsStep) {
  ASSERT_EQ(
      load(
          R"({ "objects": [ { "name": "D", "components": [ { "type": "Gauge", "haltTarget": {"ref": ".", "component": "TimelinePlayer"} },
    { "type": "TimelinePlayer", "wrapMode": "Loop", "timeline": { "duration": 2, "events": [
      { "time": 0.5, "component": "Gauge", "operation": "Halt" },
      { "time": 0.6, "component": "Gauge", "operation": "Ping" } ] } } ] } ] })"),
      "");
  // Frame 1 only starts the player. Frame 2 goes from 0 to 1 and so covers both events, at 0.5 and
  // 0.6, in one step.
  steps(2, 1.0f);
  auto& player = component<pl::TimelinePlayer>("D");
  EXPECT_EQ(component<Gauge>("D").pings.size(), 1u) << "the event after the halt did not fire";
  EXPECT_FALSE(player.isPlaying);
  // The time must stay at the 0 set by the stop; a step that still stored its own end time
  // afterwards would leave 1 here.
  EXPECT_FLOAT_EQ(player.time, 0.0f);
}

// A template whose player drives its own child, from a timeline file: each copy drives its own
// child, and the template's object is never touched.
TEST_F(AnimScene, CopiesOfATemplateDriveTheirOwnTargets) {
  // The leading "./" makes the path relative to the player's object. With two lamps in the scene,
  // that is what leads each player to its own Bulb.
  write("timelines/Grow.json", R"({ "tracks": [
    { "object": "./Bulb", "component": "Gauge", "field": "level", "curve": {"linear": [0, 0, 1, 10]} },
    { "object": "./Bulb", "transform": "scale", "curves": { "x": {"linear": [0, 1, 1, 3]}, "y": [[0, 2]] } } ] })");
  write("templates/Lamp.json",
        R"({ "name": "Lamp", "components": [ { "type": "TimelinePlayer", "timeline": "timelines/Grow.json" } ],
    "children": [ { "name": "Bulb", "components": [ { "type": "Gauge" } ] } ] })");
  ASSERT_EQ(load(R"({ "objects": [ { "template": "templates/Lamp.json", "name": "A" },
                                   { "template": "templates/Lamp.json", "name": "B" } ] })"),
            "");
  steps(1, 0.5f);  // both start
  steps(1, 0.5f);  // A and B at 0.5
  // The copy is taken from A in mid-play, at 0.5, yet it starts at time 0 like any new player and
  // does not continue from A's time.
  pl::Object* c = engine->scene().instantiate(object("A"));
  steps(2, 0.25f);  // A and B at 1 (held); the copy started in the first of these, so it is at 0.25
  EXPECT_FLOAT_EQ(object("A/Bulb").getComponent<Gauge>()->level, 10.0f);
  EXPECT_FLOAT_EQ(object("B/Bulb").getComponent<Gauge>()->level, 10.0f);
  EXPECT_FLOAT_EQ(c->find("Bulb")->getComponent<Gauge>()->level, 2.5f);
  // At the end of the curve x is 3. The copy at 0.25 has 1 + 2 * 0.25 = 1.5. Both have y at its
  // constant 2 and z, which has no curve, at its original 1.
  EXPECT_EQ(object("A/Bulb").localScale(), pl::Vec3(3, 2, 1));
  EXPECT_EQ(c->find("Bulb")->localScale(), pl::Vec3(1.5f, 2, 1));
  pl::Object* original = engine->loadTemplate("templates/Lamp.json");
  EXPECT_EQ(original->find("Bulb")->getComponent<Gauge>()->level, 0.0f);
  EXPECT_EQ(c->getComponent<pl::TimelinePlayer>()->timeline.timeline,
            component<pl::TimelinePlayer>("A").timeline.timeline)
      << "the file is loaded once and shared";
}

// Every load error names the file, the line of the offending track and what is wrong.
TEST_F(AnimScene, BadTracksStopTheLoadWithFileLineAndField) {
  write(
      "timelines/BadField.json",
      "{ \"tracks\": [\n  { \"object\": \"./Bulb\",\n    \"component\": \"Gauge\", \"field\": \"lvl\", \"curve\": [[0, 1]] } ] }");
  // This file is valid in itself; the missing object only shows when its track is bound to the
  // scene. The error therefore has to name both the scene line that uses the file and the track's
  // line in it.
  write(
      "timelines/Elsewhere.json",
      "{ \"tracks\": [\n\n  { \"object\": \"Nowhere\", \"component\": \"Gauge\", \"field\": \"level\", \"curve\": [[0, 1]] } ] }");
  struct Case {
    const char* track;  // one track, or a whole "timeline" value when it starts with '"'
    // Fragments that must all occur in the one error message, in no particular order.
    std::vector<std::string> expected;
  } cases[] = {
      {R"({ "object": "Plane", "component": "Nope", "field": "level", "curve": [[0, 1]] })",
       {"Test.json:4:", "unknown component type \"Nope\""}},
      {R"({ "object": "Plane", "component": "Gauge", "field": "lvl", "curve": [[0, 1]] })",
       {"Test.json:4:", "field 'timeline'",
        "unknown field \"lvl\" of Gauge (animatable fields: level, tint, offset, count, lit)"}},
      {R"({ "object": "Plane", "component": "Gauge", "field": "label", "curve": [[0, 1]] })",
       {"Test.json:4:", "\"label\"", "no numbers to animate"}},
      {R"({ "object": "Plane", "component": "SkinnedMeshRenderer", "field": "blendShapeWeights", "curve": [[0, 1]] })",
       {"Test.json:4:", "(array) has no numbers to animate; animate one weight with \"blendShape\": INDEX"}},
      {R"({ "object": "Plane", "component": "Gauge", "field": "hidden", "curve": [[0, 1]] })",
       {"Test.json:4:", "internal state"}},
      {R"({ "object": "Plane", "component": "Gauge", "field": "tint", "curve": [[0, 1]] })",
       {"Test.json:4:", "channels r, g, b, a"}},
      {R"({ "object": "Plane", "component": "Gauge", "field": "offset", "curves": { "q": [[0, 1]] } })",
       {"Test.json:4:", "no channel \"q\" (channels: x, y, z)"}},
      {R"({ "object": "Plane", "transform": "size", "curve": [[0, 1]] })",
       {"Test.json:4:", "\"position\", \"rotation\" or \"scale\""}},
      {R"({ "object": "Missing", "component": "Gauge", "field": "level", "curve": [[0, 1]] })",
       {"Test.json:4:", "no object \"Missing\""}},
      {R"({ "object": "Director", "component": "Gauge", "field": "level", "curve": [[0, 1]] })",
       {"Test.json:4:", "has no Gauge"}},
      {R"({ "object": "Plane", "blendShape": 5, "curve": [[0, 1]] })",
       {"Test.json:4:", "blend shape 5", "has 2 (0 to 1)"}},
      {R"({ "object": "Plane", "component": "Gauge", "field": "level", "curve": [[0, 1]], "speed": 2 })",
       {"Test.json:4:", "unknown key \"speed\""}},
      {R"("timelines/BadField.json")", {"Test.json:3:", "timelines/BadField.json:3:", "unknown field \"lvl\""}},
      {R"("timelines/Elsewhere.json")",
       {"Test.json:3:", "no object \"Nowhere\"", "for the track at timelines/Elsewhere.json:3:"}},
      {R"("timelines/Absent.json")", {"Test.json:3:", "timelines/Absent.json: cannot open the file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    const bool whole = c.track[0] == '"';
    const std::string timeline = whole ? c.track : std::string("{ \"tracks\": [\n") + c.track + " ] }";
    const std::string err = load(
        std::string(
            "{ \"objects\": [\n  { \"name\": \"Director\", \"components\": [ { \"type\": \"TimelinePlayer\",\n") +
        "    \"timeline\": " + timeline + " } ] },\n" +
        R"(  { "name": "Plane", "components": [ { "type": "Gauge" }, { "type": "SkinnedMeshRenderer", "sharedMesh": "meshes/Tri.json" } ] } ] })");
    ASSERT_NE(err, "");
    for (const std::string& e : c.expected)
      EXPECT_NE(err.find(e), std::string::npos) << "missing \"" << e << "\" in: " << err;
    // Both objects in the scene text are otherwise valid, so this shows that the whole scene is
    // dropped and not just the object with the bad track.
    EXPECT_EQ(engine->scene().objectCount(), 0u) << "a failed load leaves nothing behind";
  }
}

// Covers faults within the event (a negative time, a time past the given duration) and faults
// found only against the scene (an unknown operation or object). Each case has a single fault, so
// its message cannot be hidden by another.
TEST_F(AnimScene, BadEventsStopTheLoad) {
  struct Case {
    const char* timeline;
    const char* expected;
  } cases[] = {
      {R"({ "events": [ { "time": 1, "component": "Gauge", "operation": "Explode" } ] })",
       "has no parameterless operation \"Explode\" (its operations: Ping, Halt)"},
      {R"({ "events": [ { "time": -1, "component": "Gauge", "operation": "Ping" } ] })", "cannot be negative"},
      {R"({ "duration": 1, "events": [ { "time": 2, "component": "Gauge", "operation": "Ping" } ] })",
       "after the end of the timeline"},
      {R"({ "events": [ { "time": 1, "object": "Ghost", "component": "Gauge", "operation": "Ping" } ] })",
       "no object \"Ghost\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeline);
    const std::string err = load(std::string(R"({ "objects": [ { "name": "D", "components": [ { "type": "Gauge" },
      { "type": "TimelinePlayer", "timeline": )") +
                                 c.timeline + " } ] } ] }");
    EXPECT_NE(err.find(c.expected), std::string::npos) << err;
    EXPECT_NE(err.find("Test.json:"), std::string::npos) << err;
  }
}

// Timelines built in code bind from the player's object; material tracks write the renderer's
// shared material.
TEST_F(AnimScene, CodeBuiltTimelinesDriveMaterialProperties) {
  ASSERT_EQ(
      load(
          R"({ "objects": [ { "name": "Plane", "components": [ { "type": "MeshRenderer" }, { "type": "TimelinePlayer", "playOnAwake": false } ] } ] })"),
      "");
  auto material =
      std::make_shared<pl::Material>(pl::Shader::fromSource("Plain", "void main() {}\n", "void main() {}\n"));
  // The test keeps its own pointer to this material and reads the results through it, so tracks
  // that wrote to a private copy would be noticed.
  component<pl::MeshRenderer>("Plane").setSharedMaterial(material);
  auto& player = component<pl::TimelinePlayer>("Plane");
  // The first track names MeshRenderer, the other two leave the component out, and both forms must
  // reach the same material. The second argument, "code", takes the place of a file name in error
  // messages.
  const auto timeline = pl::parseTimeline(R"({ "tracks": [
    { "component": "MeshRenderer", "material": "_NoiseAmount", "curve": {"linear": [0, 0, 1, 2]} },
    { "material": "_BlackColor", "kind": "color", "curves": { "g": {"linear": [0, 0, 1, 1]} } },
    { "material": "_MainTex", "kind": "tiling", "curves": { "x": [[0, 7]], "y": [[0, 9]] } } ] })",
                                          "code");
  ASSERT_EQ(player.setTimeline(timeline), "");
  player.Play();
  // At 0.5 of 1 s the linear curves are halfway: 2 * 0.5 = 1 for the number and 0.5 for green.
  // Nothing has set the color before, so its other channels, alpha included, read 0.
  steps(2, 0.25f);
  EXPECT_FLOAT_EQ(material->getFloat("_NoiseAmount"), 1.0f);
  EXPECT_EQ(material->getColor("_BlackColor"), (pl::Color{0, 0.5f, 0, 0}));
  EXPECT_EQ(material->getTextureScale("_MainTex"), pl::Vec2(7, 9));

  // Plane has no child named Lid, so binding fails. The player still holds the working timeline
  // from above, and the failed call must clear that one too instead of falling back to it. The
  // track is on the second line of the text, hence "code:2:".
  const std::string problems = player.setTimeline(pl::parseTimeline(R"({ "tracks": [
    { "object": "./Lid", "transform": "position", "channel": "x", "curve": [[0, 1]] } ] })",
                                                                    "code"));
  EXPECT_NE(problems.find("code:2:"), std::string::npos) << problems;
  EXPECT_NE(problems.find("no object \"./Lid\""), std::string::npos) << problems;
  EXPECT_TRUE(player.timeline.empty()) << "a timeline that does not bind is not kept";
}

TEST_F(AnimScene, TheDumpNamesTheTimelineAndItsState) {
  // The curve lasts 3 s so that the player is still under way at the time checked below, and
  // isPlaying is true whatever the wrap mode.
  write("timelines/Grow.json",
        R"({ "tracks": [ { "component": "Gauge", "field": "level", "curve": {"linear": [0, 0, 3, 1]} } ] })");
  ASSERT_EQ(
      load(
          R"({ "objects": [ { "name": "D", "components": [ { "type": "Gauge" }, { "type": "TimelinePlayer", "timeline": "timelines/Grow.json" } ] } ] })"),
      "");
  // One frame to start and two of 0.5 s, so the time is 1.
  steps(3, 0.5f);
  // The fields are read through the type's reflection data. A timeline loaded from a file is
  // written as its asset name, not as its tracks.
  const pl::TypeInfo& type = pl::typeInfoOf<pl::TimelinePlayer>();
  const auto& player = component<pl::TimelinePlayer>("D");
  EXPECT_EQ(type.findField("timeline")->write(&player), "timelines/Grow.json");
  EXPECT_EQ(type.findField("time")->write(&player), 1.0f);
  EXPECT_EQ(type.findField("isPlaying")->write(&player), true);
}

}  // namespace
