// Render components on the host, headless (null device unless a test makes a context).
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraShake.h"
#include "engine/render/Graphics.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/TextRenderer.h"

namespace pl {
namespace {

// Records the order in which the camera calls its hooks, and what it hands the effects.
std::vector<std::string>* gCalls = nullptr;

// Logs the viewport size as it is while the hook runs, so the test can tell whether the camera's
// own rectangle was set by then. It writes through gCalls without a check, so the fixture must
// have set that pointer before a frame is stepped.
class RecordingHook : public Component, public PostRenderHook {
  PL_COMPONENT(RecordingHook)
 public:
  static void describe(Describe<RecordingHook>& d) { d.field("label", &RecordingHook::label); }
  std::string label;
  void onPostRender() override {
    const FloatRect v = Graphics::viewport();
    gCalls->push_back("post " + label + " " + std::to_string(int(v.width)) + "x" + std::to_string(int(v.height)));
  }
};

// Logs the source size and whether source and destination are the same object. The two addresses
// are kept for comparison after the frame and are not dereferenced, since this class does not own
// the textures.
class RecordingEffect : public Component, public ImageEffect {
  PL_COMPONENT(RecordingEffect)
 public:
  static void describe(Describe<RecordingEffect>& d) { d.field("label", &RecordingEffect::label); }
  std::string label;
  void onRenderImage(RenderTexture& src, RenderTexture& dst) override {
    gCalls->push_back("effect " + label + " " + std::to_string(src.width()) + "x" + std::to_string(src.height()) +
                      (&src == &dst ? " same" : " distinct"));
    lastSource = &src;
    lastDestination = &dst;
  }
  RenderTexture* lastSource = nullptr;
  RenderTexture* lastDestination = nullptr;
};

// Gives each test a fresh engine and an empty call log. The 1920x1080 screen set here is what the
// expected pixel numbers in the tests are derived from.
class Components : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls = &calls;
    Graphics::setScreenSize(1920, 1080);
    installRenderer(engine);
    Shader::setDirectory(std::string(POLYLOOP_ASSET_DIR) + "/shaders");
  }
  // The log is a member of the fixture and dies with it, while the global pointer lives on, so it
  // is reset here.
  void TearDown() override { gCalls = nullptr; }
  Camera* camera(const std::string& name, float depth) {
    Object* o = engine.scene().createObject(name);
    o->setLocalPosition({0, 0, -10});
    auto* c = o->addComponent<Camera>();
    c->depth = depth;
    return c;
  }
  Engine engine{EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt}};
  std::vector<std::string> calls;
};

TEST_F(Components, PixelRectFollowsTheTargetAndTheNormalisedRect) {
  Camera* c = camera("Main", 0);
  EXPECT_EQ(c->pixelRect(), (FloatRect{0, 0, 1920, 1080}));
  // The rect holds x, y, width and height as fractions of the target: 0.25 * 1080 = 270 and 0.5 *
  // 1080 = 540.
  c->rect = Vec4(0.5f, 0.25f, 0.5f, 0.5f);
  EXPECT_EQ(c->pixelRect(), (FloatRect{960, 270, 960, 540}));
  // Starts at 0.75 * 1920 = 1440. The full width of 960 would end at 2400, so 480 pixels remain up
  // to the edge.
  c->rect = Vec4(0.75f, 0, 0.5f, 1);  // runs past the right edge: clipped
  EXPECT_EQ(c->pixelRect(), (FloatRect{1440, 0, 480, 1080}));
  c->rect = Vec4(0, 0, 1, 1);
  c->setTargetTexture(std::make_shared<RenderTexture>(512, 256, false));
  EXPECT_EQ(c->pixelWidth(), 512);
  EXPECT_FLOAT_EQ(c->aspect(), 2.0f);
}

TEST_F(Components, WorldToScreenUsesTheObjectsTransform) {
  Camera* c = camera("Main", 0);
  c->orthographicSize = 10;
  c->object().setLocalPosition({3, 4, -10});
  // The point shares the camera's x, which gives the centre column 960. It lies 10 above the
  // camera, exactly the orthographic size, so it falls on the top edge at 1080.
  const Vec3 s = c->worldToScreenPoint({3, 14, 0});
  EXPECT_NEAR(s.x, 960, 1e-3);
  EXPECT_NEAR(s.y, 1080, 1e-3);
  EXPECT_NEAR(s.z, 10, 1e-4);
}

// Creation order is set against the expected order on purpose: the camera with the lower depth is
// made second, and its hook is added between two effects yet has to run before both. The disabled
// effect must leave no entry in the log.
TEST_F(Components, CamerasRenderByDepthWithHooksBeforeTheEffectChain) {
  Camera* late = camera("Late", 5);
  Camera* early = camera("Early", -1);
  late->object().addComponent<RecordingHook>()->label = "late";
  auto* e1 = early->object().addComponent<RecordingEffect>();
  e1->label = "first";
  early->object().addComponent<RecordingHook>()->label = "early";
  auto* e2 = early->object().addComponent<RecordingEffect>();
  e2->label = "second";
  auto* off = early->object().addComponent<RecordingEffect>();
  off->label = "disabled";
  off->setEnabled(false);
  early->rect = Vec4(0, 0, 0.5f, 0.5f);
  engine.step(0.02f);
  const std::vector<std::string> expected = {"post early 960x540", "effect first 960x540 distinct",
                                             "effect second 960x540 distinct", "post late 1920x1080"};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(e2->lastSource, e1->lastDestination) << "effects chain source to destination";
}

// The log spans both frames: the first must add "b" alone, the second "a" alone.
TEST_F(Components, DisabledCamerasAndInactiveObjectsDoNotRender) {
  Camera* a = camera("A", 0);
  Camera* b = camera("B", 1);
  a->object().addComponent<RecordingHook>()->label = "a";
  b->object().addComponent<RecordingHook>()->label = "b";
  a->setEnabled(false);
  engine.step(0.02f);
  b->object().setActive(false);
  a->setEnabled(true);
  engine.step(0.02f);
  EXPECT_EQ(calls, (std::vector<std::string>{"post b 1920x1080", "post a 1920x1080"}));
}

TEST_F(Components, ShakeMovesTheViewNotTheTransformAndEnds) {
  Camera* c = camera("Main", 0);
  auto* shaker = c->object().addComponent<CameraShaker>();
  const Vec3 rest = c->object().position();
  shaker->shakeOnce(2.0f, 10.0f, 0.1f, 0.5f);
  float largest = 0;
  // Ten steps make 0.2 s, which covers the whole fade-in of 0.1 s and the start of the fade-out.
  for (int i = 0; i < 10; ++i) {
    engine.step(0.02f);
    largest = std::max(largest, glm::length(c->view().position - rest));
    EXPECT_EQ(c->object().position(), rest);
  }
  EXPECT_GT(largest, 0.01f);
  // The bound is 0.54. The factor 1.8 is a little above sqrt(3), the length of an offset with all
  // three axes at 1.
  EXPECT_LT(largest, 2.0f * 0.15f * 1.8f) << "position jitter is magnitude times the position influence";
  for (int i = 0; i < 40; ++i) engine.step(0.02f);
  EXPECT_EQ(shaker->activeShakes(), 0u) << "after fade-in and fade-out (0.6 s) the shake is over";
  EXPECT_EQ(c->view().position, rest);
}

TEST(ShakeInstance, FadesInThenOut) {
  // Steps of 0.1 s climb by 0.1 / 0.2 = 0.5 during the fade-in, then fall by 0.1 / 0.4 = 0.25. The
  // seventh update checks that the fade stays at 0 and does not go negative.
  ShakeInstance s(1.0f, 5.0f, 0.2f, 0.4f, 3);
  std::vector<float> fades;
  for (int i = 0; i < 7; ++i) {
    s.update(0.1f);
    fades.push_back(s.fade());
  }
  const std::vector<float> expected = {0.5f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(fades[i], expected[i], 1e-5f) << i;
  EXPECT_TRUE(s.finished());
  ShakeInstance instant(1.0f, 5.0f, 0.0f, 0.0f, 3);
  instant.update(0.01f);
  instant.update(0.01f);
  EXPECT_TRUE(instant.finished()) << "no fade times: one frame at full strength, then gone";
}

TEST_F(Components, SkinnedMeshDeformsOnlyWhenWeightsChange) {
  auto mesh = std::make_shared<Mesh>();
  mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh->indices = {0, 1, 2};
  mesh->blendShapes.push_back({"up", {{0, 0, 0}, {0, 0, 0}, {0, 2, 0}}, {}});
  auto* r = engine.scene().createObject("Plane")->addComponent<SkinnedMeshRenderer>();
  r->setMesh(mesh);
  EXPECT_EQ(r->blendShapeCount(), 1);
  // Half of the offset 2 is added to y = 1, giving 2; the full weight further down gives 3.
  r->setBlendShapeWeight(0, 50);
  r->setBlendShapeWeight(3, 50);  // no such target: ignored
  r->setBlendShapeWeight(-1, 50);
  // Indices outside the mesh's targets must not grow the list, which holds one weight for the one
  // target.
  EXPECT_EQ(r->blendShapeWeights.size(), 1u);
  EXPECT_EQ(r->deformedMesh().positions[2], Vec3(0, 2, 0));
  const auto v = r->deformedMesh().version();
  EXPECT_EQ(r->deformedMesh().version(), v) << "unchanged weights: nothing to upload";
  r->setBlendShapeWeight(0, 100);
  EXPECT_EQ(r->deformedMesh().positions[2], Vec3(0, 3, 0));
  EXPECT_FLOAT_EQ(r->getBlendShapeWeight(0), 100);
  EXPECT_FLOAT_EQ(r->getBlendShapeWeight(7), 0);
}

TEST_F(Components, InstanceMaterialCopiesOnceAndLeavesTheSharedOneAlone) {
  auto shared = std::make_shared<Material>(Shader::find("Unlit"));
  shared->setFloat("_NoiseAmount", 2.5f);
  auto* a = engine.scene().createObject("A")->addComponent<MeshRenderer>();
  auto* b = engine.scene().createObject("B")->addComponent<MeshRenderer>();
  a->setSharedMaterial(shared);
  b->setSharedMaterial(shared);
  // The copy takes the place of the shared material in this renderer alone; b keeps pointing at
  // the original, so the change made through own must not reach it.
  Material* own = a->instanceMaterial();
  EXPECT_EQ(own, a->instanceMaterial()) << "copied once";
  EXPECT_EQ(a->sharedMaterial().get(), own) << "the copy becomes the renderer's shared material";
  own->setFloat("_NoiseAmount", 0);
  EXPECT_FLOAT_EQ(b->sharedMaterial()->getFloat("_NoiseAmount"), 2.5f);
}

TEST_F(Components, ParticleBurstFadesAndDestroysItsObject) {
  Object* o = engine.scene().createObject("Burst");
  auto* burst = o->addComponent<ParticleBurst>();
  burst->count = 7;
  burst->lifetime = 0.1f;
  // The reference turns false once the object is destroyed, which a raw pointer could not show.
  // After the loop below, burst must not be used any more.
  Ref<Object> ref = o;
  engine.step(0.02f);
  EXPECT_EQ(burst->liveParticles(), 7u);
  std::vector<DrawItem> items;
  burst->collect(items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].mesh->triangleCount(), 7u * 12u);
  // At most six more steps bring the total to 0.14 s, past the lifetime of 0.1 s. The loop ends
  // early once the object is gone.
  for (int i = 0; i < 6 && ref; ++i) engine.step(0.02f);
  EXPECT_FALSE(ref) << "gone at the end of the frame its last particle faded";
}

TEST_F(Components, TextLabelRebuildsOnlyWhenItChanges) {
  auto* t = engine.scene().createObject("Score")->addComponent<TextRenderer>();
  t->text = "10";
  // Text and colour are plain fields, so a change is noticed when mesh() is next called. Each
  // character takes two triangles: 4 for "10", 6 for "100".
  const auto v = t->mesh().version();
  EXPECT_EQ(t->mesh().triangleCount(), 4u);
  EXPECT_EQ(t->mesh().version(), v);
  t->text = "100";
  EXPECT_EQ(t->mesh().triangleCount(), 6u);
  t->color = Color{1, 0, 0, 1};
  // Two changes were made since v was read, the text and then the colour, and each has to move the
  // version, hence more than v + 1.
  EXPECT_GT(t->mesh().version(), v + 1);
  EXPECT_EQ(t->mesh().colors.front(), (Color32{255, 0, 0, 255}));
}

}  // namespace
}  // namespace pl
