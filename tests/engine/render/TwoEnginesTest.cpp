// Two engines in one process, each with its own headless GL context and scene: drawn in turn,
// each shows what it shows alone, none of the renderer's caches is shared, and one going leaves
// the other drawing. Without a current engine the renderer's calls say which call needed one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/headless/HeadlessGL.h"
#include "engine/render/Font.h"
#include "engine/render/Graphics.h"
#include "engine/render/Immediate.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderers.h"
#include "engine/render/Shader.h"
#include "engine/render/TextRenderer.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gl/GlBackend.h"

namespace pl {
namespace {

constexpr int kWidth = 96, kHeight = 64;
constexpr int kFrames = 3;

std::string scenePath(const char* name) { return std::string(RENDER_TEST_DATA_DIR) + "/" + name; }

// An engine with its scene and the GL context its renderer draws through.
struct World {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<HeadlessGLContext> gl;
  std::string error;

  explicit World(const char* scene) {
    engine = std::make_unique<Engine>(EngineConfig{POLYLOOP_ASSET_DIR, std::nullopt});
    const Engine::Scope bound(*engine);
    const char* api = std::getenv("POLYLOOP_GL_API");
    gl = HeadlessGLContext::create(
        kWidth, kHeight, &error,
        api && std::string(api) == "es3" ? HeadlessGLContext::Api::ES3 : HeadlessGLContext::Api::DesktopCore);
    if (!gl) return;
    installRenderer(*engine);
    engine->loadSceneNow(scenePath(scene));
  }
  ~World() { close(); }
  // The context goes first: what the engine's renderer frees on the way lives in it.
  void close() {
    gl.reset();
    engine.reset();
  }
  void step(int frames) {
    for (int i = 0; i < frames; ++i) {
      gl->makeCurrent();
      engine->step(1.0f / 60.0f);
    }
  }
  Image screen() {
    gl->makeCurrent();
    const Engine::Scope bound(*engine);
    Image img;
    std::string err;
    EXPECT_TRUE(Graphics::readScreen(img, &err)) << err;
    return img;
  }
  template <class F>
  auto in(F&& call) {
    const Engine::Scope bound(*engine);
    return call();
  }
};

Image drawnAlone(const char* scene) {
  World w(scene);
  if (!w.gl) return {};
  w.step(kFrames);
  return w.screen();
}

std::size_t differingPixels(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return a.pixels.size() + b.pixels.size();
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] == b.pixels[i] ? 0 : 1;
  return n;
}

TEST(TwoEngines, EachDrawsWhatItDrawsAloneAndSharesNoCache) {
  registerRenderComponents();
  {
    World probe("two_engines_a.json");
    if (!probe.gl) {
      if (std::getenv("POLYLOOP_NO_GL")) GTEST_SKIP() << probe.error;
      FAIL() << probe.error;
    }
  }
  const Image aloneA = drawnAlone("two_engines_a.json"), aloneB = drawnAlone("two_engines_b.json");
  ASSERT_EQ(aloneA.width, kWidth);
  ASSERT_GT(differingPixels(aloneA, aloneB), aloneA.pixels.size() / 2) << "the two scenes must look different";

  World a("two_engines_a.json"), b("two_engines_b.json");
  ASSERT_TRUE(a.gl && b.gl) << a.error << b.error;
  for (int frame = 0; frame < kFrames; ++frame) {
    a.step(1);
    b.step(1);
  }
  EXPECT_EQ(differingPixels(a.screen(), aloneA), 0u);
  EXPECT_EQ(differingPixels(b.screen(), aloneB), 0u);

  // Every cache is the engine's own.
  const auto caches = [](World& w) {
    return w.in([&] {
      struct Caches {
        std::shared_ptr<Shader> shader;
        std::shared_ptr<Font> font;
        TextureCache* textures;
        std::shared_ptr<Texture2D> white;
        std::shared_ptr<Material> shapeMaterial, textMaterial;
        gl::ObjectCounts objects;
      };
      return Caches{Shader::find("Transparent"),
                    Font::defaultFont(),
                    &TextureCache::assets(),
                    whiteTexture(),
                    w.engine->scene().findFirst<ShapeRenderer>()->sharedMaterial(),
                    w.engine->scene().findFirst<TextRenderer>()->sharedMaterial(),
                    gl::objectCounts()};
    });
  };
  const auto inA = caches(a), inB = caches(b);
  ASSERT_TRUE(inA.shader && inA.font && inB.shader && inB.font);
  EXPECT_NE(inA.shader, inB.shader);
  EXPECT_NE(inA.font, inB.font);
  EXPECT_NE(inA.textures, inB.textures);
  EXPECT_NE(inA.white, inB.white);
  EXPECT_NE(inA.shapeMaterial, inB.shapeMaterial);
  EXPECT_NE(inA.textMaterial, inB.textMaterial);
  EXPECT_GT(inA.objects.programs, 0);
  EXPECT_GT(inB.objects.programs, 0);

  // One engine going leaves the other drawing; what outlives its engine is let go quietly.
  std::shared_ptr<Texture2D> atlasOfA = inA.font->atlas();
  a.close();
  b.step(2);
  EXPECT_EQ(differingPixels(b.screen(), aloneB), 0u);
  EXPECT_NO_THROW(atlasOfA.reset());
}

struct NoEngineCall {
  const char* name;
  std::function<void()> call;
};

TEST(RenderContext, CallsWithoutACurrentEngineNameTheCall) {
  ASSERT_EQ(Engine::current(), nullptr);
  const NoEngineCall calls[] = {
      {"Graphics::setScreenSize", [] { Graphics::setScreenSize(8, 8); }},
      {"Graphics::viewMatrix", [] { Graphics::viewMatrix(); }},
      {"Shader::find", [] { Shader::find("Unlit"); }},
      {"Font::defaultFont", [] { Font::defaultFont(); }},
      {"TextureCache::assets", [] { TextureCache::assets(); }},
      {"whiteTexture", [] { whiteTexture(); }},
      {"Immediate::begin", [] { Immediate::begin(Immediate::Mode::Lines); }},
      {"addRenderOverlay", [] { addRenderOverlay([](Engine&) {}); }},
  };
  for (const NoEngineCall& c : calls) {
    try {
      c.call();
      ADD_FAILURE() << c.name << " ran without an engine";
    } catch (const std::logic_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(std::string(c.name) + ": no current engine", 0), 0u) << e.what();
    }
  }
  // Objects made without an engine are CPU-side only and go quietly.
  auto texture = std::make_unique<Texture2D>(2, 2);
  EXPECT_EQ(texture->nativeTexture(), 0u);
  EXPECT_NO_THROW(texture.reset());
  EXPECT_NO_THROW(RenderTexture(4, 4));
}

}  // namespace
}  // namespace pl
