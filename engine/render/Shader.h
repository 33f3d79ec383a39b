#pragma once
// A GLSL program written once for OpenGL 3.3 core and OpenGL ES 3.0: the files hold no #version line;
// the GL layer prepends the right one. A shader NAME is the pair NAME.vert / NAME.frag in the shader
// directory. Lines of the form
//   #pragma pl blend alpha|additive|premultiplied|off     #pragma pl ztest on|off
//   #pragma pl zwrite on|off      #pragma pl cull back|front|off
//   #pragma pl default _Color 1 1 1 1
// set the render state and the property defaults that a new material takes.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderState.h"

namespace pl {

class Shader {
 public:
  // Built-in uniforms the renderer sets for every draw, when the program declares them.
  // pl_CameraPosition is the drawing camera's place in the world and pl_CameraBackground its clear
  // colour (what a shader fades into for distance fog).
  enum Builtin {
    MatrixMVP,
    MatrixM,
    MatrixV,
    MatrixP,
    LightDir,
    LightColor,
    Ambient,
    Time,
    CameraPosition,
    CameraBackground,
    BuiltinCount
  };

  // Loads (once; later calls share it) NAME from the shader directory: a name inside it by the
  // rule of AssetPath.h ("Unlit"; never absolute, never leaving it with "..").
  // nullptr and a message naming the file when it is missing or a #pragma pl line is malformed;
  // without `error` the message goes to standard error, once (render-time lookups repeat every frame).
  static std::shared_ptr<Shader> find(const std::string& name, std::string* error = nullptr);
  static std::shared_ptr<Shader> fromSource(const std::string& name, const std::string& vertexSource,
                                            const std::string& fragmentSource, std::string* error = nullptr);
  // As a scene-data asset: a path without extension ("shaders/Warp" for Warp.vert and Warp.frag).
  static constexpr const char* kAssetType = "shader";
  static std::shared_ptr<Shader> loadAsset(const std::string& basePath);
  static std::shared_ptr<Shader> loadFiles(const std::string& basePath, std::string* error);
  static void setDirectory(const std::string& dir);
  // The next find of any name reads its files again (hot reload); shaders in use stay as they are.
  static void forgetCached();
  static const std::string& directory();

  const std::string& name() const { return name_; }
  const RenderState& renderState() const { return state_; }
  const std::map<std::string, Vec4>& defaults() const { return defaults_; }

  // Compiles on first use in the current context. False (with error()) when GL rejects it or there
  // is no GL; the message names the file and line, and a rejected build also goes to standard error
  // once per context.
  bool ensureProgram();
  const std::string& error() const { return error_; }
  std::uint32_t program();
  const std::vector<ShaderUniform>& uniforms();
  std::int32_t builtinLocation(Builtin b) const { return builtins_[b]; }
  std::int32_t uniformLocation(const std::string& name);

  ~Shader();

 private:
  Shader() = default;
  bool parse(const std::string& file, std::string& source, std::string* error);
  std::string name_, vertexFile_, fragmentFile_, vertex_, fragment_, error_;
  RenderState state_;
  std::map<std::string, Vec4> defaults_;
  std::uint32_t program_ = 0;
  std::uint64_t generation_ = 0;
  bool failed_ = false;
  std::vector<ShaderUniform> uniforms_;
  std::int32_t builtins_[BuiltinCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace pl
