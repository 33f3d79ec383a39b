// Small scenes rendered headless and compared with tests/data/golden/*.png.
#include <gtest/gtest.h>

#include <cmath>

#include "Golden.h"
#include "engine/render/BlendShapes.h"
#include "engine/render/CameraMath.h"
#include "engine/render/Font.h"
#include "engine/render/Glow.h"
#include "engine/render/Graphics.h"
#include "engine/render/Immediate.h"
#include "engine/render/Material.h"
#include "engine/render/gl/GlBackend.h"

namespace pl {
namespace {

using test::matchesGolden;

Mesh quad(float half, Color32 c = Color32{255, 255, 255, 255}) {
  Mesh m;
  m.positions = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
  m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m.colors.assign(4, c);
  m.indices = {0, 1, 2, 0, 2, 3};
  return m;
}

Mesh triangle(Vec3 a, Vec3 b, Vec3 c, Color32 col) {
  Mesh m;
  m.positions = {a, b, c};
  m.colors.assign(3, col);
  m.indices = {0, 1, 2};
  return m;
}

// An orthographic camera of the given half-height looking at the xy plane, over the whole target.
void useCamera(float orthoSize) {
  CameraView cam;
  cam.orthographicSize = orthoSize;
  cam.pixelRect = FloatRect{0, 0, float(Graphics::targetWidth()), float(Graphics::targetHeight())};
  Graphics::setCameraMatrices(cam.viewMatrix(), cam.projectionMatrix());
}

class Golden : public test::GlFixture {
 protected:
  std::shared_ptr<Material> unlit() { return std::make_shared<Material>(Shader::find("Unlit")); }
  std::shared_ptr<Material> transparent() { return std::make_shared<Material>(Shader::find("Transparent")); }
};

// A camera renders two overlapping triangles into a render texture with depth (the nearer green
// one drawn first must hide the red one), and the texture is shown on a turned quad on the screen.
TEST_F(Golden, RenderTextureOnQuad) {
  auto rt = std::make_shared<RenderTexture>(32, 32, true);
  Mesh nearTri = triangle({-0.8f, -0.8f, 0}, {0.8f, -0.8f, 0}, {0, 0.6f, 0}, Color32{0, 200, 0, 255});
  Mesh farTri = triangle({-0.9f, 0.9f, 1}, {0.9f, 0.9f, 1}, {0, -0.9f, 1}, Color32{220, 0, 0, 255});
  auto mat = unlit();
  Graphics::setRenderTarget(rt.get());
  Graphics::clear(true, true, Color{0, 0, 0.6f, 1});
  useCamera(1);
  Graphics::drawMesh(nearTri, *mat, Mat4(1.0f));
  Graphics::drawMesh(farTri, *mat, Mat4(1.0f));

  Graphics::setRenderTarget(nullptr);
  Graphics::clear(true, true, Color{0.2f, 0.2f, 0.2f, 1});
  useCamera(1);
  Mesh screenQuad = quad(0.7f);
  auto shown = unlit();
  shown->setMainTexture(rt);
  Graphics::drawMesh(screenQuad, *shown, glm::mat4_cast(eulerDegrees({0, 0, 15})));
  const Image img = screen();
  // The quad's centre shows the green triangle, which wins the depth test.
  const Color32 c = img.at(32, 28);
  EXPECT_GT(c.g, 150);
  EXPECT_LT(c.r, 30);
  EXPECT_TRUE(matchesGolden("render_texture_on_quad", img));
}

// A texture with mirrored-repeat addressing, tiled three times: each neighbouring tile is the
// mirror image of the middle one.
class GoldenMirror : public Golden {
  int width() const override { return 96; }
  int height() const override { return 96; }
};
TEST_F(GoldenMirror, MirroredRepeat) {
  auto rt = std::make_shared<RenderTexture>(16, 16, false);
  rt->setWrapMode(WrapMode::Mirror);
  rt->setFilterMode(FilterMode::Point);
  Graphics::setRenderTarget(rt.get());
  Graphics::clear(true, false, Color{1, 1, 1, 1});
  Graphics::setViewport(FloatRect{0, 0, 8, 16});
  Graphics::clear(true, false, Color{1, 0, 0, 1});  // left half red
  Graphics::setViewport(FloatRect{8, 12, 8, 4});
  Graphics::clear(true, false, Color{0, 0, 1, 1});  // top-right corner blue
  Graphics::setRenderTarget(nullptr);

  auto mat = unlit();
  mat->setMainTexture(rt);
  mat->setTextureScale("_MainTex", {3, 3});
  mat->setTextureOffset("_MainTex", {-1, -1});
  Graphics::clear(true, true, Color{0, 0, 0, 1});
  useCamera(1);
  Mesh full = quad(1);
  Graphics::drawMesh(full, *mat, Mat4(1.0f));
  const Image img = screen();  // 96 x 96: three tiles of 32 pixels
  for (int y : {5, 40, 90})
    for (int k : {1, 9, 20, 30}) {
      EXPECT_EQ(img.at(31 - k, y), img.at(32 + k, y)) << "left tile mirrors the middle one at " << k << "," << y;
      EXPECT_EQ(img.at(64 + k, y), img.at(63 - k, y)) << "right tile mirrors the middle one";
    }
  for (int x : {10, 40, 70}) EXPECT_EQ(img.at(x, 31 - 3), img.at(x, 32 + 3)) << "and vertically";
  EXPECT_EQ(img.at(40, 40), (Color32{255, 0, 0, 255}));
  EXPECT_TRUE(matchesGolden("mirrored_repeat", img));
}

// A 3x3 vertex grid whose blend shape pulls the centre vertex up and right, at 60 of 100.
TEST_F(Golden, BlendShapeDeformation) {
  Mesh base;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      base.positions.push_back({x - 1.0f, y - 1.0f, 0});
      base.colors.push_back(Color32{static_cast<std::uint8_t>(x * 120), static_cast<std::uint8_t>(y * 120), 200, 255});
    }
  for (std::uint32_t y = 0; y < 2; ++y)
    for (std::uint32_t x = 0; x < 2; ++x) {
      const std::uint32_t i = y * 3 + x;
      base.indices.insert(base.indices.end(), {i, i + 1, i + 4, i, i + 4, i + 3});
    }
  base.colors[4] = Color32{255, 255, 255, 255};
  Mesh::BlendShape pull{"pull", std::vector<Vec3>(9, Vec3(0.0f)), {}};
  pull.deltaPositions[4] = {1, 1, 0};
  base.blendShapes.push_back(pull);
  Mesh deformed;
  applyBlendShapes(base, {60}, deformed);
  auto mat = unlit();
  Graphics::clear(true, true, Color{0, 0, 0, 1});
  useCamera(1.2f);
  Graphics::drawMesh(deformed, *mat, Mat4(1.0f));
  EXPECT_TRUE(matchesGolden("blend_shape", screen()));
}

// Immediate-mode triangles in the 2D frame: a checker-textured triangle, a vertex-coloured one
// and a half-transparent one over both.
TEST_F(Golden, ImmediateTriangles) {
  auto checker = std::make_shared<Texture2D>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      checker->setPixel(x, y, (x + y) % 2 ? Color32{255, 255, 255, 255} : Color32{40, 40, 160, 255});
  checker->setFilterMode(FilterMode::Point);
  auto mat = transparent();
  mat->setMainTexture(checker);
  Graphics::clear(true, true, Color{0.1f, 0.1f, 0.1f, 1});
  Immediate::pushMatrix();
  Immediate::loadOrtho();
  ASSERT_TRUE(Immediate::setPass(*mat));
  const std::size_t before = Immediate::verticesDrawn();
  Immediate::begin(Immediate::Mode::Triangles);
  Immediate::color(Color{1, 1, 1, 1});
  Immediate::texCoord2(0, 0);
  Immediate::vertex3(0.05f, 0.05f, 0);
  Immediate::texCoord2(1, 0);
  Immediate::vertex3(0.6f, 0.05f, 0);
  Immediate::texCoord2(0, 1);
  Immediate::vertex3(0.05f, 0.6f, 0);
  Immediate::texCoord2(0.9f, 0.65f);  // texel (3, 2), a white square: vertex colours show as they are
  Immediate::color(Color{1, 0.5f, 0, 1});
  Immediate::vertex3(0.95f, 0.4f, 0);
  Immediate::color(Color{0, 1, 0.5f, 1});
  Immediate::vertex3(0.95f, 0.95f, 0);
  Immediate::color(Color{1, 0, 1, 1});
  Immediate::vertex3(0.4f, 0.95f, 0);
  Immediate::color(Color{1, 1, 0, 0.5f});
  Immediate::vertex3(0.2f, 0.3f, 0);
  Immediate::vertex3(0.8f, 0.3f, 0);
  Immediate::vertex3(0.5f, 0.8f, 0);
  Immediate::end();
  Immediate::popMatrix();
  EXPECT_EQ(Immediate::verticesDrawn() - before, 9u);
  const Image img = screen();
  // Where the half-transparent yellow triangle covers the background: half yellow, half dark grey.
  const Color32 blended = img.at(32, 25);
  EXPECT_NEAR(blended.r, 140, 12);
  EXPECT_NEAR(blended.b, 13, 12);
  EXPECT_TRUE(matchesGolden("immediate_triangles", img));
}

// Relative luminance of a screen pixel (sRGB bytes).
double relativeLuminance(Color32 c) {
  auto lin = [](std::uint8_t v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// The warp shader at its calm values shows the view image unchanged. Full inversion with a
// black-to-blue, white-to-yellow mapping turns every hue to its complement but keeps the
// brightness the mapping gives, so the picture's contrasts survive.
TEST_F(Golden, WarpShaderCalmAndInverted) {
  auto view = std::make_shared<RenderTexture>(64, 64, false);
  Graphics::setRenderTarget(view.get());
  Graphics::clear(true, false, Color{0.2f, 0.6f, 1.0f, 1});
  Graphics::setViewport(FloatRect{0, 0, 32, 64});
  Graphics::clear(true, false, Color{1, 1, 1, 1});
  Graphics::setRenderTarget(nullptr);
  auto warp = std::make_shared<Material>(Shader::find("Warp"));
  warp->setMainTexture(view);
  Mesh full = quad(1);
  auto draw = [&] {
    Graphics::clear(true, true, Color{0, 0, 0, 1});
    useCamera(1);
    Graphics::drawMesh(full, *warp, Mat4(1.0f));
    return screen();
  };
  Image calm = draw();
  EXPECT_EQ(calm.at(10, 10), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(calm.at(50, 10), (Color32{51, 153, 255, 255}));
  warp->setFloat("_InversionAmount", 1);
  warp->setColor("_BlackColor", Color{0, 0, 1, 1});
  warp->setColor("_WhiteColor", Color{1, 1, 0, 1});
  const Image inverted = draw();
  // White maps to yellow, which turns to a pale blue as bright as the yellow.
  const Color32 white = inverted.at(10, 10);
  EXPECT_GT(white.b, white.r);
  EXPECT_NEAR(white.r, white.g, 2);
  EXPECT_NEAR(relativeLuminance(white), relativeLuminance(Color32{255, 255, 0, 255}), 0.02);
  // Sky blue (0.2, 0.6, 1) maps to green (0.2, 0.6, 0), which turns to a violet of its luminance.
  const Color32 turned = inverted.at(50, 10);
  EXPECT_GT(turned.b, turned.r);
  EXPECT_GT(turned.r, turned.g);
  EXPECT_NEAR(relativeLuminance(turned), relativeLuminance(Color32{51, 153, 0, 255}), 0.01);
  warp->setFloat("_NoiseAmount", 1.5f);
  warp->setFloat("_NoiseScale", 8);
  warp->setFloat("_PsychedelicAmount", 0.3f);
  EXPECT_TRUE(matchesGolden("warp_effects", draw()));
}

// Text from the DejaVu Sans atlas, centred, in two colours and sizes.
class GoldenText : public Golden {
  int width() const override { return 128; }
  int height() const override { return 48; }
};
TEST_F(GoldenText, Labels) {
  Font::setDirectory(POLYLOOP_BUILD_FONT_DIR);
  std::string err;
  auto font = Font::defaultFont(&err);
  ASSERT_TRUE(font) << err;
  auto mat = transparent();
  mat->setMainTexture(font->atlas());
  Graphics::clear(true, true, Color{0, 0, 0, 1});
  // One world unit per pixel: a camera of half-height 24 over the 48-pixel-high screen.
  useCamera(24);
  Mesh big, small;
  font->buildMesh("Polyloop", 22, TextAlign::Center, TextVAlign::Middle, Color32{255, 255, 255, 255}, big);
  font->buildMesh("12 345", 12, TextAlign::Right, TextVAlign::Bottom, Color32{255, 200, 0, 255}, small);
  Graphics::drawMesh(big, *mat, glm::translate(Mat4(1.0f), Vec3(0, 6, 0)));
  Graphics::drawMesh(small, *mat, glm::translate(Mat4(1.0f), Vec3(62, -23, 0)));
  EXPECT_TRUE(matchesGolden("text", screen(), 8, 0.01));
}

// The glow effect between two images: a bright square bleeds light into its dark surroundings.
TEST_F(Golden, GlowImageEffect) {
  auto src = std::make_shared<RenderTexture>(64, 64, true);
  Graphics::setRenderTarget(src.get());
  Graphics::clear(true, true, Color{0.05f, 0.05f, 0.1f, 1});
  useCamera(1);
  auto mat = unlit();
  Mesh bright = quad(0.25f, Color32{255, 230, 120, 255});
  Mesh dim = quad(0.15f, Color32{60, 60, 60, 255});
  Graphics::drawMesh(bright, *mat, glm::translate(Mat4(1.0f), Vec3(-0.4f, 0.2f, 0)));
  Graphics::drawMesh(dim, *mat, glm::translate(Mat4(1.0f), Vec3(0.5f, -0.5f, 0)));
  GlowPass glow;
  glow.innerGlowIntensity = 1.5f;
  glow.render(*src, nullptr);
  const Image img = screen();
  // Just outside the bright square (its edge is at x = 16 + 8 = 24 px) light has spread; around the
  // dim one (below the threshold) it has not.
  EXPECT_GT(img.at(28, 44).r, 40);
  EXPECT_LT(img.at(48 + 8, 16).r, 30);
  EXPECT_TRUE(matchesGolden("glow", img));

  glow.innerGlowIntensity = 0;  // no glow: a plain copy
  glow.render(*src, nullptr);
  EXPECT_EQ(screen().at(28, 44), (Color32{13, 13, 26, 255}));
}

}  // namespace
}  // namespace pl

// The same path a scene takes: components on the host, one engine frame. A world camera renders
// shapes of layer 0 into a render texture; a screen camera (depth 1) sees only layer 5, where a
// plane shows that texture, and glows. A green shape on layer 3 is seen by neither camera.
#include "engine/core/Engine.h"
#include "engine/render/Renderers.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextRenderer.h"

namespace pl {
namespace {

class GoldenScene : public test::GlFixture {
  int width() const override { return 96; }
  int height() const override { return 64; }
};

ShapeRenderer* shape(Engine& e, const char* name, Vec3 at, int layer, ShapeKind kind, Color c) {
  Object* o = e.scene().createObject(name);
  o->setLocalPosition(at);
  auto* s = o->addComponent<ShapeRenderer>();
  s->shape = kind;
  s->layer = layer;
  s->color = c;
  return s;
}

// A perspective camera looking down at two lit, vertex-coloured cubes (normals recomputed from the
// triangles, faces kept apart so edges stay sharp), as the terrain is drawn: depth, perspective and
// the directional light together.
TEST_F(GoldenScene, PerspectiveLitCubes) {
  registerRenderComponents();
  Engine& engine = *engine_;
  installRenderer(engine);
  auto cube = std::make_shared<Mesh>();
  const Vec3 corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Each face wound so (b - a) x (c - a) points out of the cube.
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  for (const auto& f : faces) {
    const auto base = static_cast<std::uint32_t>(cube->positions.size());
    for (int k : f) {
      cube->positions.push_back(corners[k] - Vec3(0.5f));
      cube->colors.push_back(Color32{90, 200, 110, 255});
    }
    cube->indices.insert(cube->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  cube->recalculateNormals();
  ASSERT_EQ(cube->normals[0], Vec3(0, 0, -1));
  auto lit = std::make_shared<Material>(Shader::find("VertexLit"));
  for (Vec3 at : {Vec3(-0.8f, 0, 0.5f), Vec3(0.9f, 0, -0.3f)}) {
    Object* o = engine.scene().createObject("Chunk");
    o->setLocalPosition(at);
    o->setLocalRotation(eulerDegrees({0, 30, 0}));
    o->addComponent<MeshFilter>()->setMesh(cube);
    o->addComponent<MeshRenderer>()->setSharedMaterial(lit);
  }
  Object* cam = engine.scene().createObject("Camera");
  cam->setLocalPosition({0, 3, -4});
  cam->setLocalRotation(eulerDegrees({35, 0, 0}));
  auto* c = cam->addComponent<Camera>();
  c->orthographic = false;
  c->fieldOfView = 50;
  c->backgroundColor = Color{0.5f, 0.7f, 0.9f, 1};
  Object* sun = engine.scene().createObject("Sun");
  sun->setLocalRotation(eulerDegrees({50, -30, 0}));
  sun->addComponent<Light>();
  engine.step(1.0f / 60.0f);
  const Image img = screen();
  // The tops face the light more than the fronts: the cube pixels span clearly different greens.
  int darkest = 255, brightest = 0;
  for (const Color32& p : img.pixels)
    if (p.g > p.r + 40 && p.g > p.b + 40) {
      darkest = std::min<int>(darkest, p.g);
      brightest = std::max<int>(brightest, p.g);
    }
  EXPECT_GT(brightest - darkest, 40);
  EXPECT_GT(darkest, 40) << "ambient light keeps faces turned away from the sun visible";
  EXPECT_TRUE(matchesGolden("perspective_lit_cubes", img));
}

TEST_F(GoldenScene, TwoCamerasRenderTextureAndGlow) {
  registerRenderComponents();
  Engine& engine = *engine_;
  installRenderer(engine);
  auto view = std::make_shared<RenderTexture>(64, 64, false);

  Object* worldCam = engine.scene().createObject("World Camera");
  worldCam->setLocalPosition({0, 0, -10});
  auto* wc = worldCam->addComponent<Camera>();
  wc->orthographicSize = 2;
  wc->backgroundColor = Color{0.05f, 0.05f, 0.2f, 1};
  wc->cullingMask = 1 << 0;
  wc->setTargetTexture(view);

  shape(engine, "Sun", {-0.8f, 0.8f, 0}, 0, ShapeKind::Disc, Color{1, 0.9f, 0.4f, 1})->radius = 0.5f;
  auto* wall = shape(engine, "Wall", {0, 0, 0}, 0, ShapeKind::Polyline, Color{1, 1, 1, 1});
  wall->points = {{-1.5f, -1.5f}, {1.5f, -1.5f}, {1.5f, 1.5f}, {-1.5f, 1.5f}};
  wall->width = 0.15f;
  auto* tri = shape(engine, "Marker", {0.6f, -0.5f, 0}, 0, ShapeKind::Polygon, Color{0.9f, 0.1f, 0.1f, 1});
  tri->points = {{-0.5f, -0.4f}, {0.5f, -0.4f}, {0, 0.5f}};
  tri->object().setLocalRotation(eulerDegrees({0, 0, -20}));
  Object* label = engine.scene().createObject("Score");
  label->setLocalPosition({0, -1.05f, 0});
  auto* text = label->addComponent<TextRenderer>();
  text->text = "42";
  text->fontSize = 0.6f;
  auto* hidden = shape(engine, "Hidden", {0, 0, 0}, 3, ShapeKind::RoundedRect, Color{0, 1, 0, 1});
  hidden->size = {3, 3};

  Object* screenCam = engine.scene().createObject("Screen Camera");
  screenCam->setLocalPosition({0, 0, -10});
  auto* sc = screenCam->addComponent<Camera>();
  sc->depth = 1;
  sc->orthographicSize = 0.5f;
  sc->cullingMask = 1 << 5;
  sc->backgroundColor = Color{0, 0, 0, 1};
  screenCam->addComponent<GlowEffect>()->innerGlowIntensity = 1.2f;

  auto planeMesh = std::make_shared<Mesh>();
  planeMesh->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  planeMesh->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  planeMesh->indices = {0, 1, 2, 0, 2, 3};
  Object* plane = engine.scene().createObject("Screen Plane");
  plane->addComponent<MeshFilter>()->setMesh(planeMesh);
  auto* pr = plane->addComponent<MeshRenderer>();
  pr->layer = 5;
  auto planeMat = std::make_shared<Material>(Shader::find("Unlit"));
  planeMat->setMainTexture(view);
  pr->setSharedMaterial(planeMat);

  engine.step(1.0f / 60.0f);
  const Image img = screen();
  for (const Color32& p : img.pixels) ASSERT_FALSE(p.g > 200 && p.r < 60) << "the layer 3 shape was drawn";
  EXPECT_TRUE(matchesGolden("scene_two_cameras", img));

  // Steady frames: nothing new on the GPU, nothing re-uploaded.
  const auto created = gl::objectCounts().created;
  const auto uploads = Graphics::meshUploads();
  engine.step(1.0f / 60.0f);
  engine.step(1.0f / 60.0f);
  EXPECT_EQ(gl::objectCounts().created, created);
  EXPECT_EQ(Graphics::meshUploads(), uploads);
}

}  // namespace
}  // namespace pl
