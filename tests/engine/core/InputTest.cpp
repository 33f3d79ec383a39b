/*
 * Checks how queued input events become per-frame state, and how scripts replay and record such
 * events. Events go in with queue() and take effect at the next beginFrame(), which also ends the
 * one-frame flags of the frame before, so the tests alternate the two and read the state in
 * between. A script sits in front of that path: feed() hands over the events of one frame and must
 * come before that frame's beginFrame(). Fingers also drive the mouse button and pointer, so
 * several tests read touches and mouse state together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/DataError.h"
#include "engine/core/InputScript.h"

namespace {

TEST(Input, WentDownFlagsLastOneFrame) {
  pl::Input in;
  in.queue({pl::InputEvent::Type::KeyDown, pl::Key::Space, {}, 0});
  in.queue({pl::InputEvent::Type::MouseDown, pl::Key::None, {10, 20}, 0});
  in.beginFrame();
  EXPECT_TRUE(in.keyDown(pl::Key::Space));
  EXPECT_TRUE(in.mouseButtonDown());
  EXPECT_EQ(in.mousePosition(), pl::Vec2(10, 20));
  // The key is already down, so this second KeyDown must not count as a new press: keyDown stays
  // false while keyHeld stays true.
  in.queue({pl::InputEvent::Type::KeyDown, pl::Key::Space, {}, 0});  // auto-repeat while held
  in.beginFrame();
  EXPECT_FALSE(in.keyDown(pl::Key::Space));
  EXPECT_TRUE(in.keyHeld(pl::Key::Space));
  EXPECT_FALSE(in.mouseButtonDown());
  EXPECT_TRUE(in.mouseButtonHeld());
}

// Both events arrive before one beginFrame(), yet a reader that looks once per frame must see both
// phases. The end is therefore held back a frame: Began on the first, Ended on the second, and no
// touch on the third.
TEST(Input, ATapWithinOneFrameStillBegins) {
  pl::Input in;
  in.queue({pl::InputEvent::Type::TouchBegan, pl::Key::None, {5, 5}, 3});
  in.queue({pl::InputEvent::Type::TouchEnded, pl::Key::None, {5, 5}, 3});
  in.beginFrame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.touches()[0].phase, pl::TouchPhase::Began);
  in.beginFrame();
  ASSERT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.touches()[0].phase, pl::TouchPhase::Ended);
  in.beginFrame();
  EXPECT_EQ(in.touchCount(), 0);
}

TEST(Input, TheFirstFingerWorksThePrimaryButton) {
  using T = pl::InputEvent::Type;
  pl::Input in;
  // The last value is the touch id. Later events with id 7 belong to this finger and are the ones
  // that move the pointer and release the button.
  in.queue({T::TouchBegan, pl::Key::None, {5, 6}, 7});
  in.beginFrame();
  EXPECT_TRUE(in.mouseButtonDown());
  EXPECT_EQ(in.mousePosition(), pl::Vec2(5, 6));
  EXPECT_TRUE(in.pointerIsTouch());

  // A second finger is only a touch; the pointer follows the first one.
  in.queue({T::TouchBegan, pl::Key::None, {50, 60}, 8});
  in.queue({T::TouchMoved, pl::Key::None, {9, 9}, 7});
  in.beginFrame();
  EXPECT_FALSE(in.mouseButtonDown());
  EXPECT_TRUE(in.mouseButtonHeld());
  EXPECT_EQ(in.mousePosition(), pl::Vec2(9, 9));
  EXPECT_EQ(in.touchCount(), 2);

  // The finger that lifts here is 8, not the one that pressed the button, so the button stays held
  // until 7 ends.
  in.queue({T::TouchEnded, pl::Key::None, {50, 60}, 8});
  in.beginFrame();
  EXPECT_TRUE(in.mouseButtonHeld()) << "the second finger lifting leaves the button down";
  in.queue({T::TouchEnded, pl::Key::None, {10, 9}, 7});
  in.beginFrame();
  EXPECT_TRUE(in.mouseButtonUp());
  EXPECT_FALSE(in.mouseButtonHeld());

  // With no finger down the next one works the button again; a tap within one frame presses on
  // that frame and releases on the next, with its touch.
  in.queue({T::TouchBegan, pl::Key::None, {1, 1}, 8});
  // Finger 8 was only a touch before; now it is the first one down and gets the button. The
  // release waits a frame, as the touch's own end does, so down and up do not fall on the same
  // frame.
  in.queue({T::TouchEnded, pl::Key::None, {1, 1}, 8});
  in.beginFrame();
  EXPECT_TRUE(in.mouseButtonDown());
  EXPECT_FALSE(in.mouseButtonUp());
  in.beginFrame();
  EXPECT_TRUE(in.mouseButtonUp());

  in.queue({T::MouseMove, pl::Key::None, {3, 3}, 0});
  in.beginFrame();
  EXPECT_FALSE(in.pointerIsTouch()) << "a mouse moving takes the pointer back";

  // A cancelled touch raises both flags: mouseButtonUp, so nothing stays pressed, and
  // mouseButtonCanceled, so a reader can tell it from a real release. Code that acts on a release
  // has to look at both.
  in.queue({T::TouchBegan, pl::Key::None, {1, 1}, 9});
  in.beginFrame();
  in.queue({T::TouchCanceled, pl::Key::None, {1, 1}, 9});
  in.beginFrame();
  EXPECT_TRUE(in.mouseButtonUp());
  EXPECT_TRUE(in.mouseButtonCanceled()) << "a cancelled touch lets go without a click";
  in.beginFrame();
  EXPECT_FALSE(in.mouseButtonCanceled());

  // While the mouse holds the button a finger is only a touch.
  in.queue({T::MouseDown, pl::Key::None, {3, 3}, 0});
  // The button belongs to the mouse that pressed it first. The finger moves neither the pointer
  // from (3, 3) nor, when it lifts, releases the button.
  in.queue({T::TouchBegan, pl::Key::None, {70, 70}, 10});
  in.beginFrame();
  EXPECT_EQ(in.mousePosition(), pl::Vec2(3, 3));
  in.queue({T::TouchEnded, pl::Key::None, {70, 70}, 10});
  in.beginFrame();
  EXPECT_TRUE(in.mouseButtonHeld());
}

TEST(InputScripts, FeedEventsOnTheirFrames) {
  const auto script = pl::InputScript::parse(R"({"events":[{"frame":2,"key":"Space"},
    {"frame":3,"mouse":"down","x":640,"y":360},{"frame":4,"mouse":"up"},
    {"frame":5,"touch":"began","id":0,"x":10,"y":10}]})",
                                             "in.json");
  pl::Input in;
  std::vector<bool> space, mouse, touch;
  // Frames count from 1. feed() comes before beginFrame() so that an event scripted for frame f
  // shows in the state read on frame f; the other way round, each would show one frame late.
  for (std::uint64_t f = 1; f <= 5; ++f) {
    script.feed(f, in);
    in.beginFrame();
    space.push_back(in.keyDown(pl::Key::Space));
    mouse.push_back(in.mouseButtonDown());
    touch.push_back(in.touchCount() == 1 && in.touches()[0].phase == pl::TouchPhase::Began);
  }
  EXPECT_EQ(space, (std::vector<bool>{false, true, false, false, false}));
  EXPECT_EQ(mouse, (std::vector<bool>{false, false, true, false, true})) << "the touch works the button too";
  EXPECT_EQ(touch, (std::vector<bool>{false, false, false, false, true}));
  EXPECT_FALSE(in.keyHeld(pl::Key::Space)) << "a press releases on the next frame";
}

// A key event without an action is a press: down and held on its frame, released on the next.
// "down" and "up" hold and release on their own frames.
TEST(InputScripts, APressIsHeldForItsFrameAndReleasedOnTheNext) {
  struct Case {
    const char* events;
    std::vector<std::string> frames;  // per frame 1..5: d went down, h held, u went up
  };
  // In the fourth case the release of the press on frame 2 falls on frame 3, together with the
  // next press, so frame 3 shows down, held and up at once. The last case lists frame 3 before
  // frame 1: events go by their frame number, not by their place in the text.
  const Case cases[] = {
      {R"({"frame":2,"key":"Space"})", {"", "dh", "u", "", ""}},
      {R"({"frame":2,"key":"Space","action":"press"})", {"", "dh", "u", "", ""}},
      {R"({"frame":2,"key":"Space","action":"down"},{"frame":4,"key":"Space","action":"up"})",
       {"", "dh", "h", "u", ""}},
      {R"({"frame":2,"key":"Space"},{"frame":3,"key":"Space"})", {"", "dh", "dhu", "u", ""}},
      {R"({"frame":3,"key":"Space","action":"up"},{"frame":1,"key":"Space","action":"down"})",
       {"dh", "h", "u", "", ""}},
  };
  for (const Case& c : cases) {
    const auto script = pl::InputScript::parse(std::string(R"({"events":[)") + c.events + "]}", "in.json");
    pl::Input in;
    std::vector<std::string> frames;
    for (std::uint64_t f = 1; f <= 5; ++f) {
      script.feed(f, in);
      in.beginFrame();
      std::string state;
      if (in.keyDown(pl::Key::Space)) state += 'd';
      if (in.keyHeld(pl::Key::Space)) state += 'h';
      if (in.keyUp(pl::Key::Space)) state += 'u';
      frames.push_back(state);
    }
    EXPECT_EQ(frames, c.frames) << c.events;
  }
}

TEST(InputScripts, BadScriptsNameLineAndField) {
  // Positions are those of the value, not of the key: in the first case "Jump" starts at column
  // 29. The greatest frame is 2^53 - 1, up to which a double holds each whole number exactly. 1e39
  // is beyond the range of a float, and 1e-46 is above 0 as a double but rounds to 0 as a float,
  // so the range has to hold for the stored float.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"events":[{"frame":1,"key":"Jump"}]})", "in.json:1:29: field 'key': unknown key \"Jump\""},
      {"{\"events\":[\n{\"frame\":0,\"key\":\"M\"}]}", "in.json:2:10: field 'frame'"},
      {R"({"events":[{"frame":1,"mouse":"down"}]})", "field 'x'"},
      {R"({"events":[{"frame":1,"touch":"tap","x":1,"y":1}]})", "field 'touch'"},
      {R"({"events":[{"frame":1,"key":"M","speed":2}]})", "unknown field 'speed'"},
      {R"({"events":[{"frame":1}]})", "needs \"key\", \"mouse\" or \"touch\""},
      {R"({"events":[)", "invalid JSON"},
      {R"({"events":[{"frame":9007199254740992,"key":"M"}]})",
       "field 'frame': expected a frame number from 1 to 9007199254740991"},
      {R"({"events":[{"frame":1,"mouse":"move","x":1e39,"y":0}]})",
       "in.json:1:42: field 'x': expected a number of pixels"},
      {R"({"events":[],"durations":0.1})", "in.json:1:26: field 'durations': expected an array"},
      {R"({"events":[],"durations":[0.1,0]})", "in.json:1:31: field 'durations': frame 2 needs a duration above 0"},
      {R"({"events":[],"durations":[1e-46]})", "frame 1 needs a duration above 0 and at most 10"},
      {R"({"events":[],"durations":[10.5]})", "frame 1 needs a duration"},
      {R"({"events":[],"durations":["0.1"]})", "frame 1 needs a duration"},
      {R"({"events":[],"pace":[0.1]})", "unknown key \"pace\""},
  };
  // The expected text is looked for anywhere in the message, so a case can give just the part it
  // is about.
  for (const auto& [text, expected] : cases) {
    try {
      pl::InputScript::parse(text, "in.json");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const pl::DataError& e) { EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what(); }
  }
}

// A recording reads back to the same events and durations, bit for bit: the values a window
// measures (fractions of a pixel, timer ticks) are no round numbers.
TEST(InputScripts, ARecordingReadsBackBitForBit) {
  using T = pl::InputEvent::Type;
  // One event of each kind listed, with values that a short decimal form would lose: 1/3 has no
  // finite decimal, and 719.99994f is the float just below 720. The id -2 checks that negative
  // touch ids survive.
  const pl::InputEvent events[] = {
      {T::KeyDown, pl::Key::Space, {0.0f, 0.0f}, 0},        {T::KeyUp, pl::Key::Space, {0.0f, 0.0f}, 0},
      {T::MouseMove, pl::Key::None, {0.1f, 719.99994f}, 0}, {T::MouseDown, pl::Key::None, {1.0f / 3.0f, 2.5e-7f}, 0},
      {T::MouseUp, pl::Key::None, {640.0f, 360.0f}, 0},     {T::TouchBegan, pl::Key::None, {10.0f, 10.0f}, 7},
      {T::TouchMoved, pl::Key::None, {11.5f, 9.25f}, 7},    {T::TouchEnded, pl::Key::None, {12.0f, 9.0f}, 7},
      {T::TouchCanceled, pl::Key::None, {3.0f, 4.0f}, -2},
  };
  const float durations[] = {4.2173e-05f, 0.1f, 1.0f / 60.0f, 0.016578026f, 10.0f};
  pl::InputScript recording;
  std::uint64_t frame = 1;
  // The nine events land on frames 1, 2, 2, 3, 3, 4, 4, 5, 5. Pairs share a frame, so the
  // comparison below also covers the order of events within a frame.
  for (const pl::InputEvent& e : events) recording.record(frame++ / 2 + 1, e);
  for (const float d : durations) recording.recordDuration(d);

  const pl::InputScript back = pl::InputScript::parse(recording.toJson(), "r.json");
  ASSERT_EQ(back.events().size(), std::size(events));
  for (std::size_t i = 0; i < back.events().size(); ++i) {
    const pl::ScriptedEvent& got = back.events()[i];
    const pl::ScriptedEvent& want = recording.events()[i];
    EXPECT_EQ(got.frame, want.frame) << i;
    EXPECT_EQ(got.event.type, want.event.type) << i;
    EXPECT_EQ(got.event.key, want.event.key) << i;
    EXPECT_EQ(got.event.position, want.event.position) << i;  // exact, not near
    EXPECT_EQ(got.event.touchId, want.event.touchId) << i;
  }
  EXPECT_EQ(back.durations(), recording.durations());
  // duration() takes a frame number from 1, so frame 1 reads durations[0] and frame 5 the last of
  // the five. Frame 0 and frames past the end give no value rather than a duration of 0.
  EXPECT_EQ(back.duration(1), durations[0]);
  EXPECT_EQ(back.duration(5), 10.0f);
  EXPECT_FALSE(back.duration(6)) << "past the recording";
  EXPECT_FALSE(back.duration(0));
  EXPECT_EQ(pl::InputScript::parse(R"({"events":[]})", "old.json").durations().size(), 0u) << "durations are optional";
}

}  // namespace
