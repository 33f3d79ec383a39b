// The field reference and the data schema: every registered field and operation is described,
// defaults come from the declarations or a default-made component, the shipped asset files pass
// the schema that `polyloop --schema` writes, and files the loader refuses fail it too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "RunProcess.h"
#include "SchemaCheck.h"
#include "engine/DataReference.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/DataSchema.h"
#include "run/GameComponents.h"
#include "voxel/scene/VoxelComponents.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Both registrations run on each call, and several tests call this in one process, so they have to
// tolerate being repeated. The result is the process-wide registry, not a fresh one: whatever a
// test added to it would be seen by later tests.
const pl::ComponentRegistry& everything() {
  game::registerGameComponents();
  VoxelEngine::registerVoxelComponents();
  return pl::ComponentRegistry::instance();
}

// A file that cannot be opened gives an empty string, not an error. The callers pass the text to
// Json::parse, which throws on empty input, so a missing file still fails the test.
std::string readText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Only builds the path; the caller creates and removes what lies there. The process id keeps test
// programs running at the same time apart, but within one process two uses of the same name share
// a path.
fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("polyloop-reference-" + std::to_string(::getpid()) + "-" + name);
}

// The schema as the runner writes it (once per test program).
const Json& writtenSchema() {
  // The lambda runs on the first call and later calls return the stored value. A failed run is
  // reported by EXPECT, since ASSERT cannot be used in a function that returns a value. If the
  // parse then throws, the static stays uninitialised and the next caller runs the runner again.
  static const Json schema = [] {
    const fs::path file = scratch("schema.json");
    const runner::Result r = runner::run("--schema " + file.string());
    EXPECT_EQ(r.status, 0) << r.output;
    Json j = Json::parse(readText(file));
    fs::remove(file);
    return j;
  }();
  return schema;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace

TEST(Reference, EveryRegisteredTypeFieldAndOperationIsDescribed) {
  // One entry per undescribed item, so a single failure lists them all.
  const std::vector<std::string> missing = pl::undescribed(everything());
  EXPECT_TRUE(missing.empty()) << "add .doc(\"...\") in describe() for:\n" << joined(missing);
}

// What a field left out of scene data holds: its declared default, else a default-made one's value.
struct DefaultCase {
  const char* type;
  const char* field;
  const char* expected;  // JSON; "required" for a field scene data must give
};

TEST(Reference, DefaultsAreDeclaredOrThoseOfADefaultMadeComponent) {
  const DefaultCase kCases[] = {
      {"Camera", "orthographicSize", "5.0"},                           // a member initialiser
      {"Spinner", "axis", "[0.0, 0.0, 1.0]"},                          // a vector member
      {"Label", "raycastTarget", "false"},                             // set by the constructor, not the base
      {"ScoreManager", "portalSettings", "\"settings/Portal.json\""},  // .byDefault()
      {"Renderer", "material", "null"},                                // an optional asset: none
      {"GameStateManager", "playerTemplate", "required"},              // a reference
      {"MusicPlayer", "pattern", R"({"stepsPerBeat": 4, "kick": "x...", "hat": "..x.",
                                     "bass": "0 . 0 . 0 . 12 . 0 . 0 . 10 . 7 .", "root": 33})"},
  };
  const pl::ComponentRegistry& registry = everything();
  for (const DefaultCase& c : kCases) {
    // Names the case, for example "Camera.orthographicSize", in failures below that would
    // otherwise not say which row they belong to.
    SCOPED_TRACE(std::string(c.type) + "." + c.field);
    // Renderer is abstract: its fields are read through a concrete renderer.
    const pl::TypeInfo* type = registry.find(std::string(c.type) == "Renderer" ? "MeshRenderer" : c.type);
    // The pointer is dereferenced next, so a null must end the test here; the remaining rows are
    // then not checked.
    ASSERT_NE(type, nullptr);
    const pl::FieldInfo* f = type->findField(c.field);
    ASSERT_NE(f, nullptr);
    // This has to come before the parse of c.expected: the bare word is a marker, not valid JSON,
    // and Json::parse would throw on it.
    if (std::string(c.expected) == "required") {
      EXPECT_TRUE(f->required);
      continue;
    }
    EXPECT_FALSE(f->required);
    const Json made = type->defaults();
    const Json got = pl::schema::defaultOf(*f, made);
    const Json want = Json::parse(c.expected);
    // A float widened to double in JSON may differ from the parsed literal: 0.1f becomes about
    // 0.100000001, not 0.1. Only a bare number gets this tolerance; numbers inside arrays and
    // objects are compared exactly, so choose values there that a float holds exactly, such as
    // 1.0.
    if (want.is_number()) EXPECT_FLOAT_EQ(got.get<float>(), want.get<float>());
    else EXPECT_EQ(got, want) << got.dump();
  }
}

TEST(Reference, TheRunnerWritesItDeterministically) {
  const runner::Result a = runner::run("--reference");
  const runner::Result b = runner::run("--reference");
  ASSERT_EQ(a.status, 0) << a.output;
  EXPECT_EQ(a.output, b.output);
  // Compares the runner's whole output with the text built in this process, so a type registered
  // on one side only, or an extra printed line, fails here.
  EXPECT_EQ(a.output, pl::fieldReference(everything())) << "the runner registers what the test registers";
  // A table row carries the unit, range, default and description.
  EXPECT_NE(a.output.find("| `segments` | int |  | 0 to 1024 | `32` |"), std::string::npos);
  EXPECT_NE(a.output.find("| `PlayerFailed` | the player, broadcast when it touches a wall"), std::string::npos)
      << "the message index";
}

TEST(Schema, EveryShippedSceneTemplateTimelineAndMaterialPasses) {
  schemacheck::Checker checker(writtenSchema());
  int files = 0;
  for (const char* folder : {"scenes", "templates", "timelines", "materials"})
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(POLYLOOP_ASSET_DIR) / folder)) {
      // Applies at every depth below the four folders; a build.json is left out of both the check
      // and the count.
      if (entry.path().extension() != ".json" || entry.path().filename() == "build.json") continue;
      ++files;
      const std::vector<std::string> problems = checker.check(Json::parse(readText(entry.path())));
      EXPECT_TRUE(problems.empty()) << entry.path() << ":\n" << joined(problems);
    }
  // Without a count the loop would pass on empty folders. At least 21 files must have been
  // checked.
  EXPECT_GT(files, 20) << "the asset folders were found";
}

// A file the loader refuses, and what the schema must say of it.
struct Broken {
  // Serves as the test's name suffix and as the scratch file's name, so it must be unique and hold
  // only letters, digits or underscores.
  const char* name;
  // Must be well-formed JSON: the fault lies in the content, and a syntax error would throw before
  // the schema is consulted.
  const char* text;
  const char* problem;  // part of one of the schema's problems
  bool scene;           // a scene file: the runner refuses it too (exit 2)
};

// The expected text is either the path of the offending value or part of the message. In
// OutOfBounds, segments is 2000 against a maximum of 1024, giving "is above 1024".
const Broken kBroken[] = {
    {"UnknownComponentType", R"({"objects": [{"name": "A", "components": [{"type": "Kamera"}]}]})", "/type", true},
    {"UnknownField", R"({"objects": [{"name": "A", "components": [{"type": "Camera", "zoom": 2}]}]})", "/zoom", true},
    {"WrongKind", R"({"objects": [{"name": "A", "components": [{"type": "Camera", "depth": "2"}]}]})", "expected",
     true},
    {"OutOfBounds", R"({"objects": [{"name": "A", "components": [{"type": "ShapeRenderer", "segments": 2000}]}]})",
     "is above 1024", true},
    {"UnknownEnumName", R"({"objects": [{"name": "A", "components": [{"type": "Camera", "clearFlags": "Solid"}]}]})",
     "is not one of", true},
    {"MissingRequiredReference", R"({"objects": [{"name": "A", "components": [{"type": "ToggleLabel"}]}]})",
     "missing \"toggle\"", true},
    {"NullRequiredReference",
     R"({"objects": [{"name": "A", "components": [{"type": "ToggleLabel", "toggle": null}]}]})", "/toggle", true},
    {"ObjectWithoutName", R"({"objects": [{"tag": "T"}]})", "missing \"name\"", true},
    {"OverridesWithoutTemplate",
     R"({"objects": [{"name": "A", "overrides": [{"component": "Camera", "fields": {}}]}]})", "not allowed", true},
    {"OverrideOfAnotherTypesField",
     R"({"objects": [{"template": "templates/Spinner.json",
         "overrides": [{"component": "Spinner", "fields": {"orthographicSize": 3}}]}]})",
     "(the name)", true},
    {"CurveKeyOfThree",
     R"({"objects": [{"name": "A", "components": [{"type": "BeatPump", "beatCurve": [[0, 1, 2]]}]}]})", "/beatCurve",
     true},
    {"EventCallOfAnUnknownOperation",
     R"({"objects": [{"name": "A", "components": [{"type": "Button",
         "onClick": [{"object": "A", "component": "Button", "operation": "Presss"}]}]}]})",
     "/operation", true},
    {"BadHexColour", R"({"objects": [{"name": "A", "components": [{"type": "Light", "color": "#12345"}]}]})", "/color",
     true},
    {"RotationOfFiveNumbers", R"({"objects": [{"name": "A", "rotation": [0, 0, 0, 1, 0]}]})", "/rotation", true},
    {"TimelineTrackDrivingTwoThings",
     R"({"tracks": [{"object": ".", "transform": "position", "blendShape": 1, "curves": {}}]})", "exactly one", false},
    {"TimelineEventWithoutTime", R"({"events": [{"component": "Button", "operation": "Press"}]})", "missing \"time\"",
     false},
    {"MaterialPropertyOfFiveNumbers", R"({"shader": "Unlit", "properties": {"_Color": [1, 1, 1, 1, 1]}})", "/_Color",
     false},
    {"TemplateWithUnknownKey", R"({"name": "T", "colour": 3})", "/colour", false},
};

class SchemaRefuses : public ::testing::TestWithParam<Broken> {};

// Each case goes through the schema first; a scene is then also given to the runner, so the two
// cannot drift apart unnoticed on these inputs.
TEST_P(SchemaRefuses, WhatTheLoaderRefuses) {
  const Broken& b = GetParam();
  schemacheck::Checker checker(writtenSchema());
  const std::vector<std::string> problems = checker.check(Json::parse(b.text));
  ASSERT_FALSE(problems.empty()) << "the schema accepts " << b.text;
  // The problems are searched as one text, so the expected part may be in any of them and further
  // problems do no harm.
  EXPECT_NE(joined(problems).find(b.problem), std::string::npos) << joined(problems);
  if (!b.scene) return;
  const fs::path file = scratch(std::string(b.name) + ".json");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the runner reads it.
  std::ofstream(file) << b.text;
  const runner::Result r = runner::run("--headless --frames 1 --scene " + file.string(), "POLYLOOP_NO_GL=1");
  fs::remove(file);
  EXPECT_EQ(r.status, 2) << "the loader accepts what the schema refuses:\n" << r.output;
}

// The generator puts the case name into the test name, as in
// BrokenFiles/SchemaRefuses.WhatTheLoaderRefuses/BadHexColour, in place of an index.
INSTANTIATE_TEST_SUITE_P(BrokenFiles, SchemaRefuses, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.name); });

TEST(Schema, AnOutputThatCannotBeWrittenFailsWithItsCause) {
  // A directory at the output path cannot be opened as a file for writing, which forces the
  // failure without changing permissions.
  const fs::path folder = scratch("folder");
  fs::create_directories(folder);
  const runner::Result r = runner::run("--schema " + folder.string());
  fs::remove_all(folder);
  // Status 1 here, as against 2 for a refused scene.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("cannot write the schema to " + folder.string()), std::string::npos) << r.output;
}
