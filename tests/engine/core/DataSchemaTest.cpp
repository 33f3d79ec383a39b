// What describe() declares for the reference and the schema: descriptions with their units,
// defaults read from a default-made instance, the operations' arguments and senders, and the
// module a registration scope gives its types.
#include <gtest/gtest.h>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/DataSchema.h"
#include "engine/core/Object.h"

namespace {

class Documented : public pl::Component {
  PL_COMPONENT(Documented)

 public:
  Documented() { count = 7; }  // a default the member initialiser does not show
  float speed = 2.5f;
  int count = 0;
  pl::Ref<pl::Object> target;
  void Hit(const std::string&) {}

  static void describe(pl::Describe<Documented>& d) {
    d.doc("A component described for these tests");
    d.field("speed", &Documented::speed).doc("How fast").unit("world units/s").between(0, 10);
    d.field("count", &Documented::count).doc("How many");
    d.field("target", &Documented::target).optional().doc("Followed");
    d.op("Hit", &Documented::Hit).doc("Takes a hit").message("the tests");
  }
};

TEST(DataSchema, AFieldCarriesItsDescriptionUnitBoundsAndDefault) {
  const pl::TypeInfo& type = pl::typeInfoOf<Documented>();
  const pl::Json made = type.defaults();
  const pl::Json speed = pl::schema::field(*type.findField("speed"));
  EXPECT_EQ(speed["description"], "How fast (world units/s)");
  EXPECT_EQ(speed["minimum"], 0.0);
  EXPECT_EQ(speed["maximum"], 10.0);
  EXPECT_FLOAT_EQ(pl::schema::defaultOf(*type.findField("speed"), made).get<float>(), 2.5f);
  EXPECT_EQ(pl::schema::defaultOf(*type.findField("count"), made), 7) << "read from a default-made instance";
  // An optional reference may be null; the same field made required may not.
  pl::FieldInfo target = *type.findField("target");
  EXPECT_TRUE(pl::schema::field(target).contains("anyOf"));
  target.required = true;
  EXPECT_FALSE(pl::schema::field(target).contains("anyOf"));
}

TEST(DataSchema, AnOperationCarriesItsArgumentDescriptionAndSender) {
  const pl::OpInfo* hit = pl::typeInfoOf<Documented>().findOp("Hit");
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->argumentType, "text");
  EXPECT_EQ(hit->doc, "Takes a hit");
  EXPECT_EQ(hit->sender, "the tests");
}

TEST(ComponentRegistry, ATypeBelongsToTheModuleItWasFirstAddedIn) {
  pl::ComponentRegistry registry;
  {
    const pl::ComponentRegistry::Module outer(registry, "outer");
    {
      const pl::ComponentRegistry::Module inner(registry, "inner");
      registry.add<Documented>();
    }
    registry.add(pl::typeInfoOf<Documented>());  // again, in the outer scope: keeps its first module
  }
  EXPECT_EQ(registry.moduleOf("Documented"), "inner");
  EXPECT_EQ(registry.moduleOf("Unknown"), "");
}

}  // namespace
