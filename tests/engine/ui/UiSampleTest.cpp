// The sample scene, headless, with scripted clicks: its dump shows what the clicks changed.
#include "UiFixture.h"
#include "engine/core/InputScript.h"
#include "engine/core/StateDump.h"

using namespace pltest;

namespace {

using Json = nlohmann::ordered_json;

const Json* findObject(const Json& objects, const std::string& name) {
  for (const Json& o : objects) {
    if (o["name"] == name) return &o;
    if (const Json* c = findObject(o["children"], name)) return c;
  }
  return nullptr;
}

Json field(const Json& dump, const std::string& object, const std::string& component, const std::string& name) {
  const Json* o = findObject(dump["objects"], object);
  if (!o) return "no object " + object;
  for (const Json& c : (*o)["components"])
    if (c["type"] == component) return name == "enabled" ? c["enabled"] : c["fields"][name];
  return "no " + component + " on " + object;
}

// At 800 x 600 (the reference size, scale 1) the panel is centred: the button spans (300, 305) to
// (500, 355) and the toggle (282, 182) to (318, 218).
TEST_F(UiHost, SampleSceneRunsHeadlessWithScriptedClicks) {
  pl::registerRenderComponents();
  engine.loadSceneNow(std::string(POLYLOOP_ASSET_DIR) + "/scenes/UiSample.json");
  const pl::InputScript script = pl::InputScript::parse(R"({"events": [
    {"frame": 3, "mouse": "down", "x": 400, "y": 330}, {"frame": 4, "mouse": "up", "x": 400, "y": 330},
    {"frame": 6, "mouse": "down", "x": 310, "y": 350}, {"frame": 7, "mouse": "up", "x": 490, "y": 310},
    {"frame": 8, "mouse": "down", "x": 400, "y": 380}, {"frame": 9, "mouse": "up", "x": 400, "y": 380},
    {"frame": 10, "mouse": "down", "x": 300, "y": 200}, {"frame": 11, "mouse": "up", "x": 300, "y": 200}
  ]})",
                                                        "clicks");

  step();
  Json before = pl::dumpState(engine);
  EXPECT_EQ(field(before, "ClickCount", "Label", "text"), "Clicks: 0");
  EXPECT_EQ(field(before, "SoundState", "Label", "text"), "Sound: off");
  EXPECT_EQ(field(before, "Check", "UIImage", "enabled"), false);

  while (engine.time().frame < 12) {
    script.feed(engine.time().frame + 1, engine.input());
    step();
  }
  const Json after = pl::dumpState(engine);
  // Two clicks on the button (the frame-8 one is above it, on the panel).
  EXPECT_EQ(field(after, "ClickCount", "Label", "text"), "Clicks: 2");
  EXPECT_EQ(field(after, "ClickCount", "CounterLabel", "count"), 2);
  EXPECT_EQ(field(after, "SoundToggle", "Toggle", "isOn"), true);
  EXPECT_EQ(field(after, "SoundState", "Label", "text"), "Sound: on");
  EXPECT_EQ(field(after, "Check", "UIImage", "enabled"), true);
}

}  // namespace
