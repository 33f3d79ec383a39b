// The checks a component or a module of one's own adds: what they are handed, and how their
// findings read.
#include <gtest/gtest.h>

#include "TestComponents.h"
#include "engine/core/SceneCheck.h"
#include "engine/core/SceneData.h"
#include "engine/core/components/CoreComponents.h"

using namespace pltest;

namespace {

// A user's component that works through a Tracer on its object and wants a label it can show.
class Lamp : public pl::Component {
  PL_COMPONENT(Lamp)
 public:
  std::string caption;
  static void describe(pl::Describe<Lamp>& d) { d.field("caption", &Lamp::caption); }
  void check(pl::SceneCheck& check) const override {
    check.needOnObject<Tracer>(*this, "Tracer", "nothing lights");
    if (caption.empty()) check.report(*this, "caption", "is empty");
  }
};

// A user's check over a whole file: a scene lights at most one lamp.
void atMostOneLamp(pl::SceneCheck& check) {
  if (check.isScene() && check.all<Lamp>().size() > 1) check.report("has more than one Lamp");
}

std::vector<std::string> lines(const std::vector<pl::CheckFinding>& found) {
  std::vector<std::string> out;
  for (const pl::CheckFinding& f : found) out.push_back(f.text());
  return out;
}

TEST(SceneCheck, ComponentAndFileChecksReportInLineOrderWithObjectComponentAndField) {
  registerTestComponents();
  pl::registerCoreComponents();  // the sibling names
  auto& registry = pl::ComponentRegistry::instance();
  registry.add<Lamp>();
  registry.addCheck("lamps", atMostOneLamp);
  pl::Engine engine;
  pl::loadSceneText(engine, engine.scene(), R"({ "objects": [
    { "name": "Hall", "children": [
      { "name": "Lit", "components": [ { "type": "Tracer" }, { "type": "Lamp", "caption": "hall" } ] },
      { "name": "Dark", "components": [ { "type": "Lamp",
        "caption": "" } ] },
      { "name": "Lit" } ] }
  ] })",
                    "Lamps.json");
  const std::vector<pl::Object*> roots = engine.scene().roots();
  EXPECT_EQ(lines(pl::checkTrees(engine.scene(), {roots.begin(), roots.end()}, "Lamps.json", true)),
            (std::vector<std::string>{
                "Lamps.json:1: has more than one Lamp",
                "Lamps.json:4: object 'Hall/Dark', component 'Lamp': needs a Tracer on its object: nothing lights",
                "Lamps.json:5: object 'Hall/Dark', component 'Lamp', field 'caption': is empty",
                "Lamps.json:6: object 'Hall/Lit': has the name of a sibling (Lamps.json:3): a reference by path "
                "finds only the first",
            }));
  // The same trees as a template on its own: the file check holds scenes only.
  EXPECT_EQ(pl::checkTrees(engine.scene(), {roots.begin(), roots.end()}, "Lamps.json", false).size(), 3u);
  registry.removeCheck("lamps");  // the registry outlives this test
}

}  // namespace
