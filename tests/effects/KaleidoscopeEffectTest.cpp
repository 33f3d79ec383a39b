// The kaleidoscope components without GL: their class-wide materials, the disable rule, the
// cached copy of the camera's pixels and the triangles sent per frame.
#include <gtest/gtest.h>

#include "EffectsScenes.h"
#include "effects/KaleidoscopeEffect.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Graphics.h"
#include "engine/render/Immediate.h"

namespace game {
namespace {

// Drives two kaleidoscope component classes by calling their render hooks directly, with no
// renderer installed, and checks what each call leaves behind. SetUp loads a scene of three
// cameras: a and b share one component class, c has the other. The helpers renderImage and
// postRender run one frame of a component and report its triangles. Materials belong to a class
// within the current engine, so what one instance does shows up in the others of its class, and
// tests start from the state before any effect frame.
class KaleidoscopeComponents : public ::testing::Test {
 protected:
  // Passing false skips installRenderer, so the step at the end draws no effect and material() is
  // still null when a test starts. Only B names a shader and a pattern; A keeps the defaults.
  void SetUp() override {
    engine = files.load(R"({ "objects": [
      { "name": "A", "components": [ { "type": "Camera" }, { "type": "KaleidoscopeEffect" } ] },
      { "name": "B", "components": [ { "type": "Camera" },
          { "type": "KaleidoscopeEffect", "effectType": "Triangle90Tiling", "number": 3,
            "shader": "shaders/Kaleidoscope" } ] },
      { "name": "C", "components": [ { "type": "Camera" }, { "type": "KaleidoscopeIndieEffect", "number": 8 } ] } ] })",
                        false, 320, 180);
    a = engine->scene().find("A")->getComponent<KaleidoscopeEffect>();
    b = engine->scene().find("B")->getComponent<KaleidoscopeEffect>();
    c = engine->scene().find("C")->getComponent<KaleidoscopeIndieEffect>();
    ASSERT_TRUE(a && b && c);
    engine->step(1.0f / 60);
  }
  // Disabling a also covers b, since disabling any instance drops the material of its whole class.
  void TearDown() override {
    // The materials are class-wide: leave none behind for the next test.
    a->setEnabled(false);
    c->setEnabled(false);
  }
  // One image-effect frame of e; returns the triangles it sent.
  std::size_t renderImage(KaleidoscopeEffect& e) {
    // verticesDrawn is a running total, so one frame's share is the difference across the call, at
    // three vertices per triangle.
    const std::size_t before = pl::Immediate::verticesDrawn();
    e.onRenderImage(source, destination);
    return (pl::Immediate::verticesDrawn() - before) / 3;
  }
  std::size_t postRender(KaleidoscopeIndieEffect& e) {
    const std::size_t before = pl::Immediate::verticesDrawn();
    e.onPostRender();
    return (pl::Immediate::verticesDrawn() - before) / 3;
  }

  // Declared before engine so that it is destroyed after it: the temporary folder is removed only
  // once the engine is gone.
  test::SceneFile files;
  std::unique_ptr<pl::Engine> engine;
  // Not owned: these point into the engine's scene and are valid only while it lives.
  KaleidoscopeEffect* a = nullptr;
  KaleidoscopeEffect* b = nullptr;
  KaleidoscopeIndieEffect* c = nullptr;
  pl::RenderTexture source{320, 180, true}, destination{320, 180, false};
};

TEST_F(KaleidoscopeComponents, FieldsStartAtTheirDefaults) {
  EXPECT_EQ(a->effectType, KaleidoscopeEffect::EffectType::Circle);
  EXPECT_EQ(a->number, 6);
  EXPECT_EQ(a->center, pl::Vec2(0.5f, 0.5f));
  EXPECT_FLOAT_EQ(a->radius, 0.5f);
  EXPECT_FLOAT_EQ(a->angle, 0);
  EXPECT_FLOAT_EQ(a->scale, 1);
  EXPECT_EQ(b->effectType, KaleidoscopeEffect::EffectType::Triangle90Tiling);
  // Pins the number behind the enumerator, not just its name.
  EXPECT_EQ(static_cast<int>(KaleidoscopeIndieEffect::EffectType::Triangle60Tiling), 1);
}

TEST_F(KaleidoscopeComponents, EachFrameSendsThePatternsTriangles) {
  EXPECT_EQ(renderImage(*a), 6u);
  // Right-angled tiling sends 8 x number x number triangles: 8 x 3 x 3 = 72. The circle pattern
  // sends one per wedge, hence 6 and 8.
  EXPECT_EQ(renderImage(*b), 72u);
  EXPECT_EQ(postRender(*c), 8u);
  // The patterns are numbered 0 to 2, so 5 matches none of them.
  a->effectType = static_cast<KaleidoscopeEffect::EffectType>(5);
  EXPECT_EQ(renderImage(*a), 0u) << "an unknown pattern leaves the destination black";
  EXPECT_EQ(pl::Graphics::renderTarget(), nullptr) << "the default target is set back";
}

TEST_F(KaleidoscopeComponents, OneMaterialPerClassMadeByTheFirstFrame) {
  EXPECT_EQ(KaleidoscopeEffect::material(), nullptr) << "nothing is made before a frame needs it";
  // b goes first because it is the instance whose shader the scene names.
  renderImage(*b);
  const auto shared = KaleidoscopeEffect::material();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->shader(), b->shader.asset) << "made from the shader of the instance that first needs it";
  renderImage(*a);
  EXPECT_EQ(KaleidoscopeEffect::material(), shared) << "shared by every instance of the class";
  postRender(*c);
  ASSERT_NE(KaleidoscopeIndieEffect::material(), nullptr);
  EXPECT_NE(KaleidoscopeIndieEffect::material(), shared) << "the other class has its own";
  pl::Engine other;
  // material() answers for the current engine. The scope ends before other is destroyed, so
  // TearDown runs against the fixture's engine again.
  pl::Engine::Scope otherIsCurrent(other);
  EXPECT_EQ(KaleidoscopeEffect::material(), nullptr) << "another engine has its own";
}

TEST_F(KaleidoscopeComponents, DisablingOneInstanceDestroysOnlyItsClassMaterial) {
  renderImage(*a);
  postRender(*c);
  // A weak pointer, because a shared one would keep the material alive and expired() could never
  // be true.
  const std::weak_ptr<pl::Material> first = KaleidoscopeEffect::material();
  const auto indie = KaleidoscopeIndieEffect::material();
  // b has drawn nothing; the material it destroys was made by a's frame.
  b->setEnabled(false);
  EXPECT_TRUE(first.expired()) << "destroyed at once";
  EXPECT_EQ(KaleidoscopeEffect::material(), nullptr);
  EXPECT_EQ(KaleidoscopeIndieEffect::material(), indie);
  // Another enabled instance makes a new one on its next frame and keeps drawing.
  EXPECT_EQ(renderImage(*a), 6u);
  EXPECT_NE(KaleidoscopeEffect::material(), nullptr);
  c->setEnabled(false);
  EXPECT_EQ(KaleidoscopeIndieEffect::material(), nullptr);
  EXPECT_NE(KaleidoscopeEffect::material(), nullptr);
}

TEST_F(KaleidoscopeComponents, CachedTextureFollowsTheRoundedCameraSize) {
  // Only the size counts, each side rounded to nearest: 99.6 gives 100 and 50.4 gives 50.
  c->FitCachedTexture(pl::FloatRect{3.2f, 7.9f, 99.6f, 50.4f});
  const auto first = c->cachedTexture();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width(), 100);
  EXPECT_EQ(first->height(), 50);
  c->FitCachedTexture(pl::FloatRect{0, 0, 100.4f, 49.6f});
  EXPECT_EQ(c->cachedTexture(), first) << "the same rounded size reuses the texture";
  // 100.6 rounds to 101 while the height stays 50, so a change in one side is enough for a new
  // texture.
  c->FitCachedTexture(pl::FloatRect{0, 0, 100.6f, 49.6f});
  EXPECT_NE(c->cachedTexture(), first);
  EXPECT_EQ(c->cachedTexture()->width(), 101);
}

TEST_F(KaleidoscopeComponents, PostRenderSizesTheCopyToItsCamera) {
  postRender(*c);
  ASSERT_TRUE(c->cachedTexture());
  EXPECT_EQ(c->cachedTexture()->width(), 320);
  EXPECT_EQ(c->cachedTexture()->height(), 180);
  const auto first = c->cachedTexture();
  postRender(*c);
  EXPECT_EQ(c->cachedTexture(), first) << "frames of unchanged size reuse it";
  // No engine step follows, so the next onPostRender has to pick up the new size itself.
  pl::Graphics::setScreenSize(200, 100);  // the window was resized
  postRender(*c);
  EXPECT_EQ(c->cachedTexture()->width(), 200);
  EXPECT_NE(c->cachedTexture(), first);
}

TEST_F(KaleidoscopeComponents, IndieCopyCoversOnlyItsCamerasRectangle) {
  auto* camera = engine->scene().find("C")->getComponent<pl::Camera>();
  camera->rect = pl::Vec4(0.5f, 0, 0.5f, 1);  // the right half of a 320 x 180 screen: 160 x 180
  postRender(*c);
  EXPECT_EQ(c->cachedTexture()->width(), 160);
  EXPECT_EQ(c->cachedTexture()->height(), 180);
}

}  // namespace
}  // namespace game
