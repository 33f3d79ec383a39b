// Render components drawing on a real context: lights, hooks inside a camera's rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "Golden.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/render/Graphics.h"
#include "engine/render/Immediate.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"

namespace pl {
namespace {

class SceneGl : public test::GlFixture {
 protected:
  void SetUp() override {
    test::GlFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    installRenderer(engine);
  }
  Camera* camera(float depth) {
    Object* o = engine.scene().createObject("Camera");
    o->setLocalPosition({0, 0, -10});
    auto* c = o->addComponent<Camera>();
    c->depth = depth;
    c->orthographicSize = 1;
    c->backgroundColor = Color{0, 0, 0, 1};
    return c;
  }
  Engine& engine = *engine_;
};

TEST_F(SceneGl, TheFirstEnabledLightLightsVertexLitMeshes) {
  camera(0);
  auto mesh = std::make_shared<Mesh>();
  mesh->positions = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
  mesh->normals.assign(4, Vec3(0, 0, -1));  // facing the camera
  mesh->colors.assign(4, Color32{200, 100, 50, 255});
  mesh->indices = {0, 1, 2, 0, 2, 3};
  Object* quad = engine.scene().createObject("Terrain");
  quad->addComponent<MeshFilter>()->setMesh(mesh);
  quad->addComponent<MeshRenderer>()->setSharedMaterial(std::make_shared<Material>(Shader::find("VertexLit")));

  Object* sun = engine.scene().createObject("Directional Light");
  auto* light = sun->addComponent<Light>();  // forward +z: shines onto the quad's front
  light->color = Color{0.5f, 0.5f, 0.5f, 1};
  light->ambientColor = Color{0.25f, 0.25f, 0.25f, 1};
  Object* head = engine.scene().createObject("Camera Light");
  head->setLocalRotation(eulerDegrees({0, 180, 0}));  // shines from behind the quad
  auto* headlight = head->addComponent<Light>();
  headlight->ambientColor = Color{0.1f, 0.1f, 0.1f, 1};
  headlight->setEnabled(false);

  auto centre = [&] {
    engine.step(0.02f);
    return screen().at(32, 32);
  };
  const Color32 lit = centre();
  EXPECT_NEAR(lit.r, 200 * 0.75, 2);
  EXPECT_NEAR(lit.g, 100 * 0.75, 2);
  light->setEnabled(false);
  headlight->setEnabled(true);
  EXPECT_NEAR(centre().r, 200 * 0.1, 2) << "lit from behind: ambient only";
  headlight->setEnabled(false);
  EXPECT_EQ(centre().r, 200) << "no light: vertex colours as they are";
}

TEST_F(SceneGl, CamerasDrawOnlyTheMeshesTheirViewMeets) {
  camera(0);  // orthographic, 1 up and 1 across each way around the origin
  auto quad = std::make_shared<Mesh>();
  quad->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  quad->indices = {0, 1, 2, 0, 2, 3};
  auto meshAt = [&](const char* name, Vec3 at, std::shared_ptr<Mesh> mesh) {
    Object* o = engine.scene().createObject(name);
    o->setLocalPosition(at);
    o->addComponent<MeshFilter>()->setMesh(std::move(mesh));
    o->addComponent<MeshRenderer>();
    return o;
  };
  meshAt("In view", {0, 0, 0}, quad);
  Object* aside = meshAt("Aside", {3, 0, 0}, quad);
  meshAt("Empty", {0, 0, 0}, std::make_shared<Mesh>());
  auto drawsOfAFrame = [&] {
    const std::uint64_t before = Graphics::meshDraws();
    engine.step(0.02f);
    return Graphics::meshDraws() - before;
  };
  EXPECT_EQ(drawsOfAFrame(), 1u);
  aside->setLocalPosition({1.4f, 0, 0});  // its left half reaches into the view
  EXPECT_EQ(drawsOfAFrame(), 2u);
  // The box follows the mesh: grown to the left, the mesh reaches the view from where it was.
  aside->setLocalPosition({3, 0, 0});
  quad->positions[0].x = quad->positions[3].x = -2.8f;
  quad->markChanged();
  EXPECT_EQ(drawsOfAFrame(), 2u);
}

// A perspective camera at z = -10 with its far plane 10 ahead: a quad off to the side at depth 9.5
// is inside the far plane but more than 10 from the eye, so a spherical reach leaves it out.
TEST_F(SceneGl, SphericalFarCullingLeavesOutWhatIsBeyondTheFarDistance) {
  Camera* cam = camera(0);
  cam->orthographic = false;
  cam->fieldOfView = 60;
  cam->farClipPlane = 10;
  auto quad = std::make_shared<Mesh>();
  quad->positions = {{-0.2f, -0.2f, 0}, {0.2f, -0.2f, 0}, {0.2f, 0.2f, 0}, {-0.2f, 0.2f, 0}};
  quad->indices = {0, 1, 2, 0, 2, 3};
  for (Vec3 at : {Vec3(0, 0, -5), Vec3(4.5f, 0, -0.5f)}) {  // nearest points 5 and 10.43 from the eye
    Object* o = engine.scene().createObject("Quad");
    o->setLocalPosition(at);
    o->addComponent<MeshFilter>()->setMesh(quad);
    o->addComponent<MeshRenderer>();
  }
  auto drawsOfAFrame = [&] {
    const std::uint64_t before = Graphics::meshDraws();
    engine.step(0.02f);
    return Graphics::meshDraws() - before;
  };
  EXPECT_EQ(drawsOfAFrame(), 2u) << "the far plane alone keeps both";
  cam->sphericalFarCulling = true;
  EXPECT_EQ(drawsOfAFrame(), 1u);
  cam->farClipPlane = 10.5f;
  EXPECT_EQ(drawsOfAFrame(), 2u) << "within a longer reach";
  cam->farClipPlane = 10;
  cam->orthographic = true;
  cam->orthographicSize = 5;
  EXPECT_EQ(drawsOfAFrame(), 2u) << "an orthographic camera has no eye to measure from";
}

// A red quad whose box reaches 2 towards a perspective camera 10 away (a vertex no triangle uses):
// the camera measures from that box whether to draw the green far quad instead.
// Two quads, the far one first in the scene, in front of a camera at z = -10. With the depth test
// the near one shows whatever the order; without it the one drawn last does, which tells the order.
TEST_F(SceneGl, OpaqueFrontToBackDrawsTheNearestOpaqueMeshFirst) {
  Camera* cam = camera(0);
  cam->orthographic = false;
  auto quadAt = [&](const char* name, Color32 colour, float z, const std::shared_ptr<Material>& material) {
    auto m = std::make_shared<Mesh>();
    m->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    m->colors.assign(4, colour);
    m->indices = {0, 1, 2, 0, 2, 3};
    Object* o = engine.scene().createObject(name);
    o->setLocalPosition({0, 0, z});
    o->addComponent<MeshFilter>()->setMesh(m);
    o->addComponent<MeshRenderer>()->setSharedMaterial(material);
  };
  auto tested = std::make_shared<Material>(Shader::find("Unlit"));
  auto untested = std::make_shared<Material>(Shader::find("Unlit"));
  untested->renderState.depthTest = false;
  struct Case {
    bool frontToBack, depthTest;
    Color32 shows;
  };
  const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255};
  for (const Case& c :
       {Case{false, true, red}, Case{true, true, red}, Case{false, false, red}, Case{true, false, green}}) {
    for (Object* o : engine.scene().roots())
      if (o->name() != "Camera") engine.scene().destroy(o);
    engine.step(0.02f);
    quadAt("Far", green, 5, c.depthTest ? tested : untested);
    quadAt("Near", red, 0, c.depthTest ? tested : untested);
    cam->opaqueFrontToBack = c.frontToBack;
    engine.step(0.02f);
    EXPECT_EQ(screen().at(32, 32), c.shows) << "front to back " << c.frontToBack << ", depth test " << c.depthTest;
  }
}

TEST_F(SceneGl, PerspectiveCamerasDrawTheFarMeshFromItsDistanceOn) {
  Camera* cam = camera(0);
  cam->fieldOfView = 2 * glm::degrees(std::atan(0.1f));  // 1 up and 1 across at z = 0, as orthographic
  auto quad = [](Color32 colour, float x) {
    auto m = std::make_shared<Mesh>();
    m->positions = {{x - 0.5f, -0.5f, 0}, {x + 0.5f, -0.5f, 0}, {x + 0.5f, 0.5f, 0}, {x - 0.5f, 0.5f, 0}};
    m->colors.assign(4, colour);
    m->indices = {0, 1, 2, 0, 2, 3};
    return m;
  };
  auto red = quad(Color32{255, 0, 0, 255}, 0);
  red->positions.push_back({0, 0, -2});
  red->colors.push_back(Color32{255, 0, 0, 255});
  const auto green = quad(Color32{0, 255, 0, 255}, 0), greenAside = quad(Color32{0, 255, 0, 255}, 3);
  Object* o = engine.scene().createObject("Quad");
  auto* filter = o->addComponent<MeshFilter>();
  filter->setMesh(red);
  o->addComponent<MeshRenderer>();

  enum class Shows { Red, Green, Nothing };
  struct Case {
    const char* what;
    bool orthographic;
    std::shared_ptr<Mesh> far;
    float distance;
    Vec3 scale;
    Vec3 turn;  // Euler degrees
    Shows shows;
  };
  const Vec3 one(1.0f), none(0.0f);
  for (const Case& c : {
           // Unturned, the red box's nearest point is 8 from the eye.
           Case{"nearer than the far distance", false, green, 9, one, none, Shows::Red},
           Case{"at the far distance", false, green, 8, one, none, Shows::Green},
           Case{"beyond the far distance", false, green, 7, one, none, Shows::Green},
           Case{"a far distance of 0", false, green, 0, one, none, Shows::Red},
           Case{"no far mesh", false, nullptr, 7, one, none, Shows::Red},
           Case{"orthographic", true, green, 7, one, none, Shows::Red},
           Case{"halved in depth: 9 away", false, green, 8.5f, {1, 1, 0.5f}, none, Shows::Green},
           Case{"turned away: 10 away", false, green, 9.5f, one, {0, 180, 0}, Shows::Green},
           // The far mesh is culled by its own box.
           Case{"a far mesh out of view", false, greenAside, 7, one, none, Shows::Nothing},
       }) {
    cam->orthographic = c.orthographic;
    filter->setFarMesh(c.far);
    filter->farMeshDistance = c.distance;
    o->setLocalScale(c.scale);
    o->setLocalRotation(eulerDegrees(c.turn));
    const std::uint64_t before = Graphics::meshDraws();
    engine.step(0.02f);
    const Color32 centre = screen().at(32, 32);
    EXPECT_EQ(Graphics::meshDraws() - before, c.shows == Shows::Nothing ? 0u : 1u) << c.what;
    EXPECT_EQ(centre.r, c.shows == Shows::Red ? 255 : 0) << c.what;
    EXPECT_EQ(centre.g, c.shows == Shows::Green ? 255 : 0) << c.what;
  }
  // A middle level between the two: blue from its own distance on, until the far one takes over.
  o->setLocalScale(one);
  o->setLocalRotation(eulerDegrees(none));
  cam->orthographic = false;
  const auto blue = quad(Color32{0, 0, 255, 255}, 0);
  filter->setMidMesh(blue);
  struct Level {
    const char* what;
    float mid, far;
    bool withFar;
    Color32 shows;
  };
  for (const Level& l : {Level{"nearer than both", 9, 10, true, Color32{255, 0, 0, 255}},
                         Level{"at the middle distance", 8, 10, true, Color32{0, 0, 255, 255}},
                         Level{"beyond both", 6, 7, true, Color32{0, 255, 0, 255}},
                         Level{"a middle distance of 0", 0, 10, true, Color32{255, 0, 0, 255}},
                         Level{"a middle level without a far one", 7, 7, false, Color32{0, 0, 255, 255}}}) {
    filter->setFarMesh(l.withFar ? green : nullptr);
    filter->farMeshDistance = l.far;
    filter->midMeshDistance = l.mid;
    engine.step(0.02f);
    EXPECT_EQ(screen().at(32, 32), l.shows) << l.what;
  }
  filter->setMidMesh(nullptr);

  // A mesh without vertices has no point near the camera: its far mesh shows from any distance.
  filter->setMesh(std::make_shared<Mesh>());
  filter->setFarMesh(green);
  filter->farMeshDistance = 1000;
  engine.step(0.02f);
  EXPECT_EQ(screen().at(32, 32).g, 255) << "an empty mesh";
}

// Three white quads in a row at z = 0 before a camera at z = -10: the left one in no cull range,
// the middle and the right one each in a range of their own. A vertex no triangle uses reaches
// out of the view, so the camera tests the ranges' boxes too.
struct CullRangeCase {
  const char* what;
  bool orthographic, mirrored;
  Mesh::CullRange middle, right;
  bool leftShows, middleShows, rightShows;
};

class SceneGlCullRanges : public SceneGl, public ::testing::WithParamInterface<CullRangeCase> {};

TEST_P(SceneGlCullRanges, CamerasSendOnlyTheRangesTheyCanSee) {
  const CullRangeCase& c = GetParam();
  Camera* cam = camera(0);
  cam->orthographic = c.orthographic;
  cam->fieldOfView = 2 * glm::degrees(std::atan(0.1f));  // 1 up and 1 across at z = 0, as orthographic
  auto mesh = std::make_shared<Mesh>();
  for (float x : {-0.9f, -0.25f, 0.4f}) {
    const auto base = static_cast<std::uint32_t>(mesh->positions.size());
    mesh->positions.insert(mesh->positions.end(),
                           {{x, -0.5f, 0}, {x + 0.5f, -0.5f, 0}, {x + 0.5f, 0.5f, 0}, {x, 0.5f, 0}});
    mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  mesh->positions.push_back({5, 5, 0});
  mesh->cullRanges = {c.middle, c.right};
  mesh->cullRanges[0].firstIndex = 6;
  mesh->cullRanges[1].firstIndex = 12;
  mesh->cullRanges[0].indexCount = mesh->cullRanges[1].indexCount = 6;
  Object* o = engine.scene().createObject("Quads");
  if (c.mirrored) o->setLocalScale({-1, 1, 1});
  o->addComponent<MeshFilter>()->setMesh(mesh);
  o->addComponent<MeshRenderer>();

  const std::uint64_t before = Graphics::trianglesDrawn();
  engine.step(0.02f);
  const Image img = screen();
  const int expected = 2 * (int(c.leftShows) + int(c.middleShows) + int(c.rightShows));
  EXPECT_EQ(Graphics::trianglesDrawn() - before, static_cast<std::uint64_t>(expected)) << c.what;
  // Pixel columns of the quads' centres (left to right on the screen; mirrored, the right
  // quad is on the left).
  const int leftAt = c.mirrored ? 52 : 11, rightAt = c.mirrored ? 11 : 52;
  EXPECT_EQ(img.at(leftAt, 32).r, c.leftShows ? 255 : 0) << c.what << ": left quad";
  EXPECT_EQ(img.at(32, 32).r, c.middleShows ? 255 : 0) << c.what << ": middle quad";
  EXPECT_EQ(img.at(rightAt, 32).r, c.rightShows ? 255 : 0) << c.what << ": right quad";
}

const Mesh::CullRange kTowardsTheCamera{0, 0, {0, 0, -1}, 0.0f, {}};
const Mesh::CullRange kAway{0, 0, {0, 0, 1}, 0.0f, {}};
// Seen only from nearer than z = -12: the camera at z = -10 is behind that, the orthographic
// camera's eye infinitely far along -z is not.
const Mesh::CullRange kTowardsFromFar{0, 0, {0, 0, -1}, 12.0f, {}};
const Mesh::CullRange kOutOfView{0, 0, Vec3(0.0f), 0.0f, Bounds{{5, 5, 0}, {6, 6, 0}}};

INSTANTIATE_TEST_SUITE_P(
    Table, SceneGlCullRanges,
    ::testing::Values(
        CullRangeCase{"perspective, middle away", false, false, kAway, kTowardsTheCamera, true, false, true},
        CullRangeCase{"orthographic, middle away", true, false, kAway, kTowardsTheCamera, true, false, true},
        CullRangeCase{"perspective, right from far", false, false, kTowardsTheCamera, kTowardsFromFar, true, true,
                      false},
        CullRangeCase{"orthographic, right from far", true, false, kTowardsTheCamera, kTowardsFromFar, true, true,
                      true},
        CullRangeCase{"both away", false, false, kAway, kAway, true, false, false},
        // The camera goes by the range's box (the mesh's owner keeps it true).
        CullRangeCase{"a box out of view", false, false, kOutOfView, kTowardsTheCamera, true, false, true},
        // A mirrored object turns its faces' winding: its ranges are not left out.
        CullRangeCase{"mirrored", false, true, kAway, kAway, true, true, true}),
    [](const ::testing::TestParamInfo<CullRangeCase>& info) { return "case" + std::to_string(info.index); });

// Draws an immediate-mode triangle over the whole 2D frame after its camera, as a post-render
// effect does, and copies the camera's rectangle into a texture first.
class FillAfterRender : public Component, public PostRenderHook {
  PL_COMPONENT(FillAfterRender)
 public:
  static void describe(Describe<FillAfterRender>&) {}
  std::shared_ptr<Material> material;
  Texture2D copy{1, 1};
  void onPostRender() override {
    const FloatRect r = object().getComponent<Camera>()->pixelRect();
    copy.resize(static_cast<int>(r.width), static_cast<int>(r.height));
    copy.readPixels(static_cast<int>(r.x), static_cast<int>(r.y), copy.width(), copy.height(), 0, 0);
    Immediate::pushMatrix();
    Immediate::loadOrtho();
    Immediate::setPass(*material);
    Immediate::begin(Immediate::Mode::Triangles);
    Immediate::color(Color{1, 1, 1, 1});
    Immediate::vertex3(0, 0, 0);
    Immediate::vertex3(1, 0, 0);
    Immediate::vertex3(0, 1, 0);
    Immediate::end();
    Immediate::popMatrix();
  }
};

TEST_F(SceneGl, PostRenderHooksDrawInsideTheCamerasRectangle) {
  Camera* right = camera(0);
  right->rect = Vec4(0.5f, 0, 0.5f, 1);
  right->backgroundColor = Color{0, 0, 1, 1};
  auto* hook = right->object().addComponent<FillAfterRender>();
  hook->material = std::make_shared<Material>(Shader::find("Unlit"));
  engine.step(0.02f);
  const Image img = screen();
  EXPECT_EQ(img.at(10, 10), (Color32{0, 0, 0, 255})) << "left half: untouched, cleared by the screen";
  EXPECT_EQ(img.at(34, 2), (Color32{255, 255, 255, 255})) << "the triangle's corner at the rectangle's origin";
  EXPECT_EQ(img.at(62, 60), (Color32{0, 0, 255, 255})) << "beyond the diagonal: the camera's clear colour";
  EXPECT_EQ(hook->copy.width(), 32);
  EXPECT_EQ(hook->copy.getPixel(16, 16), (Color32{0, 0, 255, 255})) << "the copy holds the camera's pixels";
}

// A 2x1-pixel sprite (left texel red, right texel white) at 1 pixel per unit is 2 x 1 world units;
// the camera shows 2 x 2 units in 64 x 64 pixels, so the sprite spans the full width and the middle
// half of the height, tinted, and flips on request.
TEST_F(SceneGl, SpritesAreSizedByPixelsPerUnitTintedAndFlipped) {
  camera(0);
  auto tex = std::make_shared<Texture2D>(2, 1);
  tex->setPixel(0, 0, Color32{255, 0, 0, 255});
  tex->setPixel(1, 0, Color32{255, 255, 255, 255});
  tex->setFilterMode(FilterMode::Point);
  auto* sprite = engine.scene().createObject("Sprite")->addComponent<SpriteRenderer>();
  sprite->setSprite(tex);
  sprite->pixelsPerUnit = 1;  // 2 x 1 world units
  sprite->color = Color{1, 1, 0, 1};
  engine.step(0.02f);
  Image img = screen();
  EXPECT_EQ(img.at(20, 32), (Color32{255, 0, 0, 255})) << "left half: the red texel";
  EXPECT_EQ(img.at(44, 32), (Color32{255, 255, 0, 255})) << "right half: white tinted yellow";
  EXPECT_EQ(img.at(32, 10), (Color32{0, 0, 0, 255})) << "one unit tall: the bottom quarter is background";
  sprite->flipX = true;
  engine.step(0.02f);
  img = screen();
  EXPECT_EQ(img.at(20, 32), (Color32{255, 255, 0, 255}));
  EXPECT_EQ(img.at(44, 32), (Color32{255, 0, 0, 255}));
}

}  // namespace
}  // namespace pl
