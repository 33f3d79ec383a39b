/*
 * Writes scenes, templates and build lists as JSON into a temporary asset folder, loads them
 * through pl::Engine and checks the objects that result or the message of the pl::DataError.
 * Successful loads are judged by the components' fields and by pl::dumpState. Failed ones must
 * name the place and the problem and leave no objects in the scene. The bounds on depth, size and
 * object count are tried at their edges.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>  // Required for: getpid

#include "TestComponents.h"
#include "engine/core/DataError.h"
#include "engine/core/DataLimits.h"
#include "engine/core/StateDump.h"

namespace fs = std::filesystem;
using namespace pltest;

namespace {

// Component types are registered before a scene is loaded, since data names them as text. The
// Marker template is written anew for each test, as several load it or make instances of it.
struct SceneData : ::testing::Test {
  fs::path assets;
  void SetUp() override {
    registerTestComponents();
    assets = fs::temp_directory_path() / ("polyloop-scenes-" + std::to_string(::getpid()));
    fs::create_directories(assets / "scenes");
    fs::create_directories(assets / "templates");
    write("templates/Marker.json", R"({ "name": "Marker", "tag": "Player",
      "components": [ { "type": "Pinger", "label": "marker", "spawnTemplate": {"ref": "./Trail"} } ],
      "children": [ { "name": "Trail", "components": [ { "type": "Tracer", "label": "trail" } ] } ] })");
  }
  void TearDown() override { fs::remove_all(assets); }
  // The unnamed stream is closed when the statement ends, so the file is complete before the
  // engine opens it.
  void write(const std::string& name, const std::string& text) { std::ofstream(assets / name) << text; }
  // Returns the error's message, or an empty string when the scene loaded. The same scene file is
  // overwritten by each call. Exceptions other than pl::DataError are passed on and fail the test.
  std::string load(const std::string& text, pl::Engine& engine) {
    write("scenes/Test.json", text);
    try {
      engine.loadSceneNow((assets / "scenes/Test.json").string());
    } catch (const pl::DataError& e) { return e.what(); }
    return "";
  }
};

TEST_F(SceneData, LoadsObjectsFieldsReferencesAndTemplates) {
  pl::Engine engine(pl::EngineConfig{assets.string(), std::nullopt});
  const std::string err = load(R"({ "objects": [
    { "name": "Holder", "position": [1, 2, 3], "rotation": [0, 0, 90], "scale": [2, 2, 2], "tag": "Main",
      "components": [ { "type": "Everything", "flag": true, "count": -4, "speed": 2.5, "text": "hi",
        "v2": [1, 2], "v3": [1, 2, 3], "turn": [0, 0, 0, 1], "tint": "#FF000080", "tint32": [1, 2, 3],
        "mood": "Angry", "key": "M", "sequence": ["Up", "Up", "Down"],
        "path": [ { "at": [1, 1], "wait": 0.5 } ],
        "ease": {"easeInOut": [0, 0, 1, 1]},
        "target": {"ref": "Holder/Child"}, "tracer": {"ref": "Other", "component": "Tracer"},
        "onDone": [ {"object": "Other", "component": "Pinger", "operation": "Ping"} ] } ],
      "children": [ { "name": "Child", "active": false } ] },
    { "name": "Other", "components": [ { "type": "Tracer" }, { "type": "Pinger", "enabled": false } ] },
    { "template": "templates/Marker.json", "name": "Marker2", "position": [5, 0, 0],
      "overrides": [ { "component": "Pinger", "fields": { "label": "second" } },
                     { "object": "Trail", "component": "Tracer", "fields": { "label": "trail2" } } ] }
  ] })",
                               engine);
  ASSERT_EQ(err, "");
  pl::Object* holder = engine.scene().find("Holder");
  ASSERT_NE(holder, nullptr);
  auto* e = holder->getComponent<Everything>();
  EXPECT_TRUE(e->flag);
  EXPECT_EQ(e->count, -4);
  EXPECT_EQ(e->text, "hi");
  EXPECT_EQ(e->v3, pl::Vec3(1, 2, 3));
  // The last two digits of "#FF000080" are the alpha: hexadecimal 80 is 128, so about 0.502.
  EXPECT_NEAR(e->tint.a, 128.0f / 255.0f, 1e-6);
  // The data gives three numbers; the missing alpha becomes 255.
  EXPECT_EQ(e->tint32, (pl::Color32{1, 2, 3, 255}));
  EXPECT_EQ(e->mood, Mood::Angry);
  EXPECT_EQ(e->key, pl::Key::M);
  EXPECT_EQ(e->sequence, (std::vector<pl::Key>{pl::Key::Up, pl::Key::Up, pl::Key::Down}));
  ASSERT_EQ(e->path.size(), 1u);
  EXPECT_FLOAT_EQ(e->path[0].wait, 0.5f);
  // The curve eases from (0, 0) to (1, 1) and is symmetric, so it passes through 0.5 halfway.
  EXPECT_FLOAT_EQ(e->ease.evaluate(0.5f), 0.5f);
  // Child is inactive in the data, and both the reference and the lookup by name still reach it.
  EXPECT_EQ(e->target.get(), holder->child("Child"));
  EXPECT_EQ(e->tracer.get(), engine.scene().find("Other")->getComponent<Tracer>());
  // The up direction (0, 1, 0) turned by this rotation becomes (-1, 0, 0), which also fixes the
  // sense of the turn.
  EXPECT_NEAR(holder->up().x, -1, 1e-5) << "[0, 0, 90] is 90 degrees about z";
  EXPECT_FALSE(engine.scene().find("Other")->getComponent<Pinger>()->enabled());

  pl::Object* marker = engine.scene().find("Marker2");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->tag(), "Player");
  EXPECT_EQ(marker->getComponent<Pinger>()->label, "second");
  EXPECT_EQ(marker->getComponent<Pinger>()->spawnTemplate.get(), marker->child("Trail"))
      << "remapped into the instance";
  EXPECT_EQ(marker->child("Trail")->getComponent<Tracer>()->label, "trail2");
  EXPECT_EQ(engine.loadTemplate("templates/Marker.json")->getComponent<Pinger>()->label, "marker")
      << "overrides change the instance, not the template";

  // Empties the log so that it holds just what the event does. The Pinger it calls is disabled in
  // the scene, and the operation runs all the same.
  trace().clear();
  e->onDone.invoke();
  EXPECT_EQ(trace(), (std::vector<std::string>{"P.ping"}));

  const auto dump = pl::dumpState(engine);
  // The scene was loaded by its path; its name is the file's name without folder and extension.
  EXPECT_EQ(dump["scene"], "Test");
  // References as the file wrote them: an object's path, a component's object's path.
  EXPECT_EQ(dump["objects"][0]["components"][0]["fields"]["target"], "Holder/Child");
  EXPECT_EQ(dump["objects"][0]["components"][0]["fields"]["tracer"], "Other");
  EXPECT_EQ(dump["objects"][0]["components"][0]["fields"]["mood"], "Angry");
  // The dump includes internal state, although scene data that tries to set this field is refused.
  EXPECT_EQ(dump["objects"][0]["components"][0]["fields"]["internalState"], 7);
  EXPECT_EQ(dump["objects"][2]["children"][0]["name"], "Trail");
}

// What a check after the load names: the line of each object, component and given field; copies
// of a template point into the template, but an instance's root and its overrides into the scene.
TEST_F(SceneData, ObjectsComponentsAndFieldsKeepTheLinesDataGaveThem) {
  pl::Engine engine(pl::EngineConfig{assets.string(), std::nullopt});
  ASSERT_EQ(load(R"({ "objects": [
    { "name": "Holder",
      "components": [ { "type": "Pinger",
        "label": "here", "spawnTemplate": {"template": "templates/Marker.json"} } ] },
    { "template": "templates/Marker.json", "name": "Copy",
      "overrides": [ { "component": "Pinger", "fields": {
        "label": "changed" } } ] }
  ] })",
                 engine),
            "");
  const std::string scene = (assets / "scenes/Test.json").string();
  const std::string marker = "templates/Marker.json";
  const pl::Object* holder = engine.scene().find("Holder");
  const pl::Object* copy = engine.scene().find("Copy");
  const pl::Object* tmpl = engine.loadTemplate(marker);
  ASSERT_TRUE(holder && copy && tmpl);
  struct Spot {
    const char* what;
    pl::SourceSpot spot;
    std::string file;
    int line;
  };
  const Pinger& held = *holder->getComponent<Pinger>();
  const Pinger& copied = *copy->getComponent<Pinger>();
  // A field that the data leaves out falls back to its component's line. For an instance the two
  // files mix: the component still points into the template, while its overridden label points
  // into the scene.
  const std::vector<Spot> spots = {
      {"object", holder->source(), scene, 2},
      {"component", held.source(), scene, 3},
      {"field", held.source("label"), scene, 4},
      {"field data left out: the component's", held.source("destroyTarget"), scene, 3},
      {"instance root", copy->source(), scene, 5},
      {"instance's component", copied.source(), marker, 2},
      {"overridden field", copied.source("label"), scene, 7},
      {"instance's child", copy->child("Trail")->source(), marker, 3},
      {"the template's own field, not overridden", tmpl->getComponent<Pinger>()->source("label"), marker, 2},
  };
  for (const Spot& s : spots) {
    // The file is reached through a pointer in the next check, so an unknown spot has to end the
    // test here.
    ASSERT_TRUE(s.spot.known()) << s.what;
    EXPECT_EQ(*s.spot.file, s.file) << s.what;
    EXPECT_EQ(s.spot.line, s.line) << s.what;
  }
  EXPECT_FALSE(engine.scene().createObject("Made")->source().known()) << "made by code";

  // The dump writes a template reference as the file does, and a reference into the scene by path.
  const auto dump = pl::dumpState(engine);
  EXPECT_EQ(dump["objects"][0]["components"][0]["fields"]["spawnTemplate"], (pl::Json{{"template", marker}}));
  // The template's "./Trail" was remapped to the instance's own child, so the dump shows a path in
  // the scene and not a template.
  EXPECT_EQ(dump["objects"][1]["components"][0]["fields"]["spawnTemplate"], "Copy/Trail");
}

TEST_F(SceneData, BadDataGivesOneClearMessage) {
  struct Case {
    const char* what;
    std::string scene;
    std::vector<std::string> expected;  // parts the message must contain
  };
  // Other has a Tracer and no Pinger. That makes the Ping case fail on the missing component,
  // while the Triggered case is refused for the operation itself before the missing component
  // matters.
  const std::string other = R"(, { "name": "Other", "components": [ { "type": "Tracer" } ] })";
  // The good component with `extra` fields added or put in place of its own.
  auto withEverything = [&](const std::string& extra) {
    // The required fields target and onDone are left out when the case brings its own, because a
    // key given twice is an error in itself and would hide the one under test.
    std::string fields = R"("type": "Everything")";
    if (extra.find("\"target\"") == std::string::npos) fields += R"(, "target": {"ref": "Other"})";
    if (extra.find("\"onDone\"") == std::string::npos) fields += R"(, "onDone": [])";
    return std::string(R"({ "objects": [ { "name": "Holder", "components": [ { )") + fields + extra + " } ] }" + other +
           " ] }";
  };
  std::string manyWaypoints;
  // The loop includes its upper end, so it makes one element more than the limit allows: 4097 for
  // a limit of 4096.
  for (std::size_t i = 0; i <= pl::limits::kArrayLength; ++i)
    manyWaypoints += i ? R"(, {"wait": 0})" : R"({"wait": 0})";
  // Positions point at the value, not at its key: the duplicate tag is reported at column 11,
  // where "y" starts, and the number 1e400 at column 33. The count -2147483648 fits an int, so it
  // is refused by the field's own bound of -1000 and not by the type.
  const std::vector<Case> cases = {
      {"syntax", "{ \"objects\": [\n  { \"name\": \"A\", }\n] }", {"Test.json:2:", "invalid JSON"}},
      {"not a scene", "[1]", {"Test.json:1:1", "expected a scene"}},
      {"unknown top key", R"({ "objects": [], "extra": 1 })", {"Test.json:1:", "unknown key \"extra\""}},
      {"unknown component",
       "{ \"objects\": [\n { \"name\": \"A\", \"components\": [ { \"type\": \"Nope\" } ] } ] }",
       {"Test.json:2:", "object 'A'", "unknown component type \"Nope\""}},
      {"unknown field",
       withEverything(R"(, "sped": 2)"),
       {"field 'sped'", "unknown field \"sped\" of Everything", "speed"}},
      {"wrong kind",
       withEverything(R"(, "count": "three")"),
       {"component 'Everything'", "field 'count'", "expected an integer"}},
      {"float for int", withEverything(R"(, "count": 1.5)"), {"field 'count'", "expected an integer"}},
      {"bad vector", withEverything(R"(, "v3": [1, 2])"), {"field 'v3'", "array of 3 numbers"}},
      {"bad enum", withEverything(R"(, "mood": "Happy")"), {"field 'mood'", "\"Calm\" \"Angry\""}},
      {"bad key", withEverything(R"(, "sequence": ["Up", "Jump"])"), {"field 'sequence'", "unknown key \"Jump\""}},
      {"bad colour", withEverything(R"(, "tint": "#GG0000")"), {"field 'tint'", "hexadecimal"}},
      {"bad curve", withEverything(R"(, "ease": [[1, 0], [0, 1]])"), {"field 'ease'", "time order"}},
      {"record field",
       withEverything(R"(, "path": [ { "at": [1, 1], "pause": 2 } ])"),
       {"field 'path'", "unknown field \"pause\" of Waypoint"}},
      {"internal field", withEverything(R"(, "internalState": 3)"), {"field 'internalState'", "internal state"}},
      {"dangling reference",
       R"({ "objects": [ { "name": "Holder", "components": [ { "type": "Everything", "target": {"ref": "Nowhere"}, "onDone": [] } ] } ] })",
       {"field 'target'", "no object \"Nowhere\""}},
      {"missing required reference",
       R"({ "objects": [ { "name": "Holder", "components": [ { "type": "Everything", "onDone": [] } ] } ] })",
       {"component 'Everything'", "missing required field 'target'"}},
      {"null required reference", withEverything(R"(, "target": null)"), {"field 'target'", "cannot be null"}},
      {"wrong component type",
       withEverything(R"(, "tracer": {"ref": "Holder"})"),
       {"field 'tracer'", "has no component"}},
      {"operation with an argument",
       withEverything(R"(, "onDone": [ {"object": "Other", "component": "Pinger", "operation": "Triggered"} ])"),
       {"field 'onDone'", "no parameterless operation \"Triggered\""}},
      {"bad event operation",
       withEverything(R"(, "onDone": [ {"object": "Other", "component": "Tracer", "operation": "Fly"} ])"),
       {"field 'onDone'", "no parameterless operation \"Fly\""}},
      {"event target lacks component",
       withEverything(R"(, "onDone": [ {"object": "Other", "component": "Pinger", "operation": "Ping"} ])"),
       {"field 'onDone'", "has no Pinger"}},
      {"unknown object key", R"({ "objects": [ { "name": "A", "colour": 1 } ] })", {"unknown key \"colour\""}},
      {"missing name", R"({ "objects": [ { "components": [] } ] })", {"needs a \"name\""}},
      {"missing template",
       R"({ "objects": [ { "template": "templates/None.json" } ] })",
       {"templates/None.json", "cannot open"}},
      {"number above its bound",
       withEverything(R"(, "count": 1001)"),
       {"Test.json:1:", "field 'count'", "1001 is out of bounds: count must be from -1000 to 1000"}},
      {"number below its bound", withEverything(R"(, "count": -2147483648)"), {"field 'count'", "out of bounds"}},
      {"bound inside a record",
       withEverything(R"(, "path": [ { "at": [1, 1], "wait": 61 } ])"),
       {"field 'path'", "wait must be from 0 to 60"}},
      {"array above its bound",
       withEverything(R"(, "sequence": ["Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up"])"),
       {"field 'sequence'", "an array of 9 elements is too long: sequence may have at most 8"}},
      {"text above every text's bound",
       withEverything(R"(, "text": ")" + std::string(pl::limits::kTextBytes + 1, 'a') + "\""),
       {"field 'text'", "a text of 4097 bytes is too long (at most 4096)"}},
      {"array above every array's bound",
       withEverything(R"(, "path": [)" + manyWaypoints + "]"),
       {"field 'path'", "an array of 4097 elements is too long (at most 4096)"}},
      {"duplicate key",
       "{ \"objects\": [\n { \"name\": \"A\", \"tag\": \"x\",\n   \"tag\": \"y\" } ] }",
       {"Test.json:3:11:", "the key \"tag\" is given twice"}},
      {"number out of range",
       "{ \"objects\": [\n { \"name\": \"A\", \"scale\": [1, 1, 1e400] } ] }",
       {"Test.json:2:33:", "number out of range: 1e400"}},
      {"absolute template",
       R"({ "objects": [ { "template": "/etc/passwd" } ] })",
       {"Test.json:1:", "\"/etc/passwd\" is not a name inside the asset folder"}},
      {"template leaving the folder",
       R"({ "objects": [ { "template": "templates/../../x.json" } ] })",
       {"is not a name inside the asset folder"}},
      {"bad override",
       R"({ "objects": [ { "template": "templates/Marker.json", "overrides": [ { "component": "Tracer", "fields": {} } ] } ] })",
       {"object 'Marker'", "has no Tracer"}},
  };
  for (const Case& c : cases) {
    // A new engine for each case, so the object count below speaks of this load alone.
    pl::Engine engine(pl::EngineConfig{assets.string(), std::nullopt});
    const std::string message = load(c.scene, engine);
    // Stops at the first case that loads, since there would be no message to search.
    ASSERT_FALSE(message.empty()) << c.what << ": the scene loaded";
    for (const std::string& part : c.expected)
      EXPECT_NE(message.find(part), std::string::npos) << c.what << ": " << message;
    EXPECT_EQ(engine.scene().objectCount(), 0u) << c.what << ": nothing is left behind";
  }
}

// The line and column of the value an error is about: a missing field's at its component, a
// reference's at the reference. Columns count characters, so text in other scripts earlier on the
// line (several UTF-8 bytes a character) does not shift them.
TEST_F(SceneData, ErrorsNameTheLineAndTheColumnInCharacters) {
  struct Case {
    const char* what;
    std::string scene;
    std::string position;  // the message starts with the file and this
    std::string problem;
  };
  // In the second case the component's brace is character 40 of its line. Counted in bytes it
  // would be 44, because ü and ß take one extra byte each and the snowman two. The first case has
  // plain text only and gives column 21 either way.
  const std::vector<Case> cases = {
      {"missing field",
       "{ \"objects\": [\n  { \"name\": \"Hall\",\n    \"components\": [ { \"type\": \"Everything\", \"onDone\": [] } ] } ] }",
       ":3:21: ", "missing required field 'target'"},
      {"missing field after UTF-8",
       "{ \"objects\": [\n  { \"name\": \"Grüße ☃\", \"components\": [ { \"type\": \"Everything\", \"onDone\": [] } ] } ] }",
       ":2:40: ", "missing required field 'target'"},
      {"wrong kind after UTF-8",
       R"({ "objects": [ { "name": "日本", "components": [ { "type": "Everything", "target": {"ref": "日本"}, "onDone": [], "count": "three" } ] } ] })",
       ":1:120: ", "expected an integer"},
      {"dangling reference after UTF-8",
       "{ \"objects\": [\n\n  { \"name\": \"Ünï\", \"components\": [ { \"type\": \"Everything\", \"onDone\": [], \"target\": {\"ref\": \"Nowhere\"} } ] } ] }",
       ":3:84: ", "no object \"Nowhere\""},
      {"syntax after UTF-8", "{ \"objects\": [\n  { \"name\": \"Grüße ☃\", }\n] }", ":2:24: ", "invalid JSON"},
  };
  for (const Case& c : cases) {
    pl::Engine engine(pl::EngineConfig{assets.string(), std::nullopt});
    const std::string message = load(c.scene, engine);
    const std::size_t at = message.find("Test.json" + c.position);
    EXPECT_NE(at, std::string::npos) << c.what << ": " << message;
    // "Test.json" has 9 characters, so the first colon of the message must come right after the
    // file name. This also rules out other text with a colon in front of the position.
    EXPECT_EQ(message.find(':'), at + 9) << c.what << ": the position follows the file name: " << message;
    EXPECT_NE(message.find(c.problem), std::string::npos) << c.what << ": " << message;
  }
}

TEST_F(SceneData, HugeFilesAndDeepNestingFailClearlyAndWideScenesLoad) {
  pl::Engine engine(pl::EngineConfig{assets.string(), std::nullopt});
  // Objects nested past their limit in a file that the JSON depth allows, and past the JSON depth.
  for (const int levels : {300, 10000}) {
    // Each level adds an object and an array, and the file itself adds two more. So 300 levels
    // make a JSON depth of 602, below 640, and the limit of 256 objects is what fails; 10000
    // levels make 20002 and fail on the JSON depth first.
    std::string deep = R"({ "objects": [ )";
    for (int i = 0; i < levels; ++i) deep += R"({ "name": "n", "children": [ )";
    for (int i = 0; i < levels; ++i) deep += "] }";
    deep += " ] }";
    const std::string message = load(deep, engine);
    EXPECT_NE(message.find(levels == 300 ? "objects are nested more than 256 deep"
                                         : "arrays and objects are nested more than 640 deep"),
              std::string::npos)
        << message.substr(0, 300);
  }
  // Values deep inside a field are indexed like any other: errors after them keep their positions.
  std::string deepArray(600, '[');
  // Five levels enclose the array, so the depth is 605 and stays below the JSON limit of 640.
  deepArray += std::string(600, ']');
  std::string message =
      load(R"({ "objects": [ { "name": "A", "components": [ { "type": "Everything", "v2": )" + deepArray +
               R"( } ] },
                   { "name": 5 } ] })",
           engine);
  EXPECT_NE(message.find("Test.json:1:"), std::string::npos) << message.substr(0, 300);
  EXPECT_EQ(engine.scene().objectCount(), 0u);

  // A name of 65 MiB makes the file too large. The printed message is cut to 300 characters, so
  // that a failure does not flood the output.
  std::string huge = R"({ "objects": [ { "name": ")" + std::string(65u << 20, 'x') + R"(" } ] })";
  message = load(huge, engine);
  EXPECT_NE(message.find("may have at most"), std::string::npos) << message.substr(0, 300);
  huge = std::string();

  std::string wide = R"({ "objects": [ )";
  // Exactly 100000 objects, the largest number allowed; one scene can reach the bound and still
  // load.
  for (int i = 0; i < 100000; ++i)
    wide += (i ? ", " : "") + std::string(R"({ "name": "o)") + std::to_string(i) + R"(" })";
  wide += " ] }";
  EXPECT_EQ(load(wide, engine), "");
  EXPECT_EQ(engine.scene().objectCount(), 100000u);
}

// An object's depth counts through the template files its instances name, whether the template
// is read for this instance or was read before for a shallower one.
TEST_F(SceneData, TemplateTreesCountTowardsTheDepthAndObjectBounds) {
  // Builds a chain of 200 objects, t0 to t199, each the only child of the one before. The brace
  // that close starts with ends the innermost object, and each of the 199 nested levels adds the
  // end of a children array and of its parent.
  std::string tall, close = "}";
  for (int d = 0; d < 200; ++d) {
    tall += std::string(d ? R"(, "children": [ )" : "") + R"({ "name": "t)" + std::to_string(d) + "\"";
    if (d) close += " ] }";
  }
  write("templates/Tall.json", tall + close);
  // The shallow instance comes first, so the template has already been read when the deep instance
  // is reached. The depth therefore has to be checked for each instance and not only while the
  // template's file is read.
  auto nestedInstance = [](int depth) {
    std::string text = R"({ "objects": [ { "template": "templates/Tall.json", "name": "Shallow" }, )";
    for (int d = 0; d < depth; ++d) text += R"({ "name": "n", "children": [ )";
    text += R"({ "template": "templates/Tall.json" })";
    for (int d = 0; d < depth; ++d) text += " ] }";
    return text + " ] }";
  };
  pl::Engine engine(pl::EngineConfig{assets.string(), std::nullopt});
  EXPECT_EQ(load(nestedInstance(56), engine), "") << "56 levels above a 200-level template: 256 deep";
  const std::string message = load(nestedInstance(57), engine);
  EXPECT_NE(message.find("objects are nested more than 256 deep with the 200 levels of templates/Tall.json"),
            std::string::npos)
      << message.substr(0, 400);
  // The 56-level scene had loaded in this same engine, so the failed load leaves neither its own
  // objects nor those of the scene before it.
  EXPECT_EQ(engine.scene().objectCount(), 0u);

  std::string wide = R"({ "name": "Wide", "children": [ )";
  // With the root this template has 1000 objects. The scene below makes 101 instances, 101000
  // objects in all; 100 instances would have been exactly at the bound.
  for (int i = 0; i < 999; ++i) wide += (i ? ", " : "") + std::string(R"({ "name": "c" })");
  write("templates/Wide.json", wide + " ] }");
  std::string many = R"({ "objects": [ )";
  for (int i = 0; i <= 100; ++i) many += (i ? ", " : "") + std::string(R"({ "template": "templates/Wide.json" })");
  EXPECT_NE(load(many + " ] }", engine).find("the file builds more than 100000 objects (template instances included)"),
            std::string::npos);
  EXPECT_EQ(engine.scene().objectCount(), 0u);
}

TEST_F(SceneData, ATemplateThatIncludesItselfIsRejected) {
  // The template is named again while its own file is still being read. The message has to name
  // this loop and not the depth limit that endless nesting would run into.
  write("templates/Loop.json", R"({ "name": "Loop", "children": [ { "template": "templates/Loop.json" } ] })");
  pl::Engine engine(pl::EngineConfig{assets.string(), std::nullopt});
  const std::string message = load(R"({ "objects": [ { "template": "templates/Loop.json" } ] })", engine);
  EXPECT_NE(message.find("includes itself"), std::string::npos) << message;
}

TEST_F(SceneData, BuildListNamesScenesAndSceneLoadsReplaceTheScene) {
  write("scenes/build.json", R"({ "scenes": ["First", "Second"] })");
  write("scenes/First.json", R"({ "objects": [ { "name": "Keeper", "keepAcrossLoads": true }, { "name": "One" } ] })");
  write("scenes/Second.json", R"({ "objects": [ { "name": "Two" } ] })");
  pl::Engine engine(pl::EngineConfig{assets.string(), std::nullopt});
  engine.loadBuildList();
  // After loadBuildList a scene can be loaded by its name in the list, and its position there
  // becomes the build index.
  engine.loadSceneNow("First");
  EXPECT_EQ(engine.sceneBuildIndex(), 0);
  EXPECT_TRUE(engine.canLoadScene(1));
  // The list has two scenes, so index 1 is the last valid one.
  EXPECT_FALSE(engine.canLoadScene(2));
  engine.loadScene(engine.sceneBuildIndex() + 1);
  EXPECT_NE(engine.scene().find("One"), nullptr) << "the load waits for the end of the frame";
  engine.step(0.1f);
  EXPECT_EQ(engine.sceneName(), "Second");
  EXPECT_EQ(engine.scene().find("One"), nullptr);
  EXPECT_NE(engine.scene().find("Two"), nullptr);
  EXPECT_NE(engine.scene().find("Keeper"), nullptr) << "objects kept across loads survive";
  EXPECT_THROW(engine.loadSceneNow("Third"), pl::DataError);
  // A scene that game code or scene data asks for is a build-list name, never a path.
  write("Outside.json", R"({ "objects": [ { "name": "Outside" } ] })");
  engine.loadScene("../Outside.json");
  // loadScene only notes the request, so the error comes out of the step that carries it out. The
  // caller of step() has to be ready for it.
  EXPECT_THROW(engine.step(0.1f), pl::DataError);
  EXPECT_EQ(engine.scene().find("Outside"), nullptr);
}

TEST_F(SceneData, BuildListMarksLevelsWithTheLabelsTheirMenuShows) {
  write("scenes/build.json",
        R"({ "scenes": ["Splash", {"name": "Square", "level": "Four"}, "Terrain", {"name": "Hex", "level": "Six"}] })");
  pl::Engine engine(pl::EngineConfig{assets.string(), std::nullopt});
  engine.loadBuildList();
  // Plain names and objects may be mixed in the list. All of them count as scenes in their order,
  // while buildLevels holds just those with a label: Hex is scene 3 but level 1.
  EXPECT_EQ(engine.buildList(), (std::vector<std::string>{"Splash", "Square", "Terrain", "Hex"}));
  ASSERT_EQ(engine.buildLevels().size(), 2u);
  EXPECT_EQ(engine.buildLevels()[1].scene, "Hex");
  EXPECT_EQ(engine.buildLevels()[1].label, "Six");

  // The text put around each entry takes 13 characters, so an entry starts at column 14. A missing
  // key is reported there, and a bad value at its own column, such as 42 for the empty label. In
  // the last case the second "Four" is named, at column 76.
  const std::vector<std::pair<std::string, std::string>> broken = {
      {R"({"name": "Square"})", R"(build.json:1:14: expected the level's label)"},
      {R"({"name": "Square", "level": ""})", R"(build.json:1:42: expected the level's label)"},
      {R"({"level": "Four"})", R"(build.json:1:14: a level needs its scene's "name")"},
      {R"({"name": "Square", "level": "Four", "label": "x"})", R"(build.json:1:59: unknown key "label")"},
      {R"({"name": "../Square", "level": "Four"})", R"(build.json:1:23: "../Square" is not a scene name)"},
      {R"({"name": "Square", "level": "Four"}, {"name": "Hex", "level": "Four"})",
       R"(build.json:1:76: level "Four" is listed twice)"},
  };
  for (const auto& [entries, message] : broken) {
    write("scenes/build.json", R"({ "scenes": [)" + entries + "] }");
    try {
      engine.loadBuildList();
      // Reached only when the list was accepted. It records the failure without leaving the loop,
      // so the remaining lists are still tried.
      ADD_FAILURE() << entries << " was accepted";
    } catch (const pl::DataError& e) { EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what(); }
  }
}

}  // namespace
