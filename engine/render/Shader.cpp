#include "engine/render/Shader.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/AssetPath.h"
#include "engine/core/DataError.h"
#include "engine/core/DataLimits.h"
#include "engine/core/FileText.h"
#include "engine/core/Log.h"
#include "engine/render/RenderContext.h"
#include "engine/render/gl/GlBackend.h"

namespace pl {
namespace {

// The current engine's shader folder, cache and reported problems.
RenderContext::Shaders& shaders(const char* function) { return RenderContext::current("Shader", function).shaders; }

constexpr std::uintmax_t kMaxShaderBytes = limits::kShaderFileBytes;

// Empty when the file was read and is text; otherwise the message, which names the file.
std::string readFile(const std::string& path, std::string& out) {
  FileText file = readFileText(path, kMaxShaderBytes);
  if (file.status == FileReadStatus::Missing) return path + ": shader file not found";
  if (!file.ok()) return path + ": " + file.problem(kMaxShaderBytes);
  // GL takes the source as a C string: a NUL byte would cut it short, and other control bytes
  // are no GLSL (bytes from 0x80 up may be UTF-8 in comments).
  int line = 1;
  for (const char ch : file.text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') ++line;
    else if ((c < 0x20 && c != '\t' && c != '\r' && c != '\f' && c != '\v') || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", c);
      return path + ":" + std::to_string(line) + ": not shader text (a " + hex + " byte)";
    }
  }
  out = std::move(file.text);
  return "";
}

// GL logs say "0:12(5): error" (Mesa) or "ERROR: 0:12: ..." (ANGLE, WebGL): point them at the file.
std::string relabel(const std::string& log, const std::string& file) {
  std::string out;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find("0:");
    if (at != std::string::npos) line = line.substr(0, at) + file + ":" + line.substr(at + 2);
    out += line + "\n";
  }
  return out;
}

// Render-time users look shaders up every frame: each problem reaches standard error once.
void warnOnce(const std::string& message) {
  if (shaders("find").warned.insert(message).second) warn(message);
}

const char* kBuiltinNames[Shader::BuiltinCount] = {
    "pl_MatrixMVP",  "pl_MatrixM", "pl_MatrixV", "pl_MatrixP",        "pl_LightDir",
    "pl_LightColor", "pl_Ambient", "pl_Time",    "pl_CameraPosition", "pl_CameraBackground"};

}  // namespace

void Shader::setDirectory(const std::string& dir) { shaders(__func__).directory = dir; }
const std::string& Shader::directory() { return shaders(__func__).directory; }

bool Shader::parse(const std::string& file, std::string& source, std::string* error) {
  std::istringstream in(source);
  std::string line, out;
  int lineNo = 0;
  auto fail = [&](const std::string& what) {
    if (error) *error = file + ":" + std::to_string(lineNo) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream words(line);
    std::string w0, w1, key;
    words >> w0 >> w1;
    if (w0 == "#pragma" && w1 == "pl") {
      words >> key;
      std::string value;
      if (key == "blend") {
        words >> value;
        if (value == "alpha") state_.blend = BlendMode::Alpha;
        else if (value == "additive") state_.blend = BlendMode::Additive;
        else if (value == "premultiplied") state_.blend = BlendMode::Premultiplied;
        else if (value == "off") state_.blend = BlendMode::Opaque;
        else return fail("blend: expected alpha, additive, premultiplied or off, got '" + value + "'");
      } else if (key == "ztest" || key == "zwrite") {
        words >> value;
        if (value != "on" && value != "off") return fail(key + ": expected on or off, got '" + value + "'");
        (key == "ztest" ? state_.depthTest : state_.depthWrite) = value == "on";
      } else if (key == "cull") {
        words >> value;
        if (value == "back") state_.cull = CullMode::Back;
        else if (value == "front") state_.cull = CullMode::Front;
        else if (value == "off") state_.cull = CullMode::Off;
        else return fail("cull: expected back, front or off, got '" + value + "'");
      } else if (key == "default") {
        std::string prop;
        words >> prop;
        float v[4] = {0, 0, 0, 0};
        int n = 0;
        while (n < 4 && (words >> v[n])) ++n;
        if (prop.empty() || n == 0) return fail("default: expected a property name and 1 to 4 numbers");
        defaults_[prop] = n == 1 ? Vec4(v[0], 0, 0, 0) : Vec4(v[0], v[1], v[2], v[3]);
      } else {
        return fail("unknown '#pragma pl " + key + "'");
      }
      out += "\n";  // keep line numbers of the file
      continue;
    }
    out += line + "\n";
  }
  source = out;
  return true;
}

std::shared_ptr<Shader> Shader::fromSource(const std::string& name, const std::string& vs, const std::string& fs,
                                           std::string* error) {
  std::shared_ptr<Shader> s(new Shader());
  s->name_ = name;
  s->vertexFile_ = name + ".vert";
  s->fragmentFile_ = name + ".frag";
  s->vertex_ = vs;
  s->fragment_ = fs;
  if (!s->parse(s->vertexFile_, s->vertex_, error) || !s->parse(s->fragmentFile_, s->fragment_, error)) return nullptr;
  return s;
}

std::shared_ptr<Shader> Shader::find(const std::string& name, std::string* error) {
  // "../x" or "/x" would read files outside the shaders folder.
  std::string base;
  try {
    base = resolveAssetName(shaders(__func__).directory, name, "shader folder");
  } catch (const DataError& e) {
    if (error) *error = e.what();
    else warnOnce(e.what());
    return nullptr;
  }
  return loadFiles(base, error);
}

void Shader::forgetCached() { shaders(__func__).byPath.clear(); }

std::shared_ptr<Shader> Shader::loadAsset(const std::string& basePath) {
  std::string err;
  auto s = loadFiles(basePath, &err);
  if (!s) throw DataError(err);
  return s;
}

std::shared_ptr<Shader> Shader::loadFiles(const std::string& key, std::string* error) {
  auto& c = shaders(__func__).byPath;
  const std::string name = key.substr(key.find_last_of('/') + 1);
  // Keyed by the path as the resolver gives it ("." and ".." steps gone): render-time lookups
  // repeat every frame, and asking the file system which file a link names would cost calls.
  if (auto it = c.find(key); it != c.end())
    if (auto s = it->second.lock()) return s;
  std::string vs, fs, why;
  std::string* out = error ? error : &why;
  const auto fail = [&] {
    if (!error) warnOnce(why);
    return nullptr;
  };
  const std::string vf = key + ".vert", ff = key + ".frag";
  *out = readFile(vf, vs);
  if (out->empty()) *out = readFile(ff, fs);
  if (!out->empty()) return fail();
  std::shared_ptr<Shader> s(new Shader());
  s->name_ = name;
  s->vertexFile_ = vf;
  s->fragmentFile_ = ff;
  s->vertex_ = vs;
  s->fragment_ = fs;
  if (!s->parse(vf, s->vertex_, out) || !s->parse(ff, s->fragment_, out)) return fail();
  c[key] = s;
  return s;
}

Shader::~Shader() {
  if (program_ && generation_ == gl::contextGeneration()) gl::deleteProgram(program_);
}

bool Shader::ensureProgram() {
  if (!gl::available()) {
    error_ = "no GL context";
    return false;
  }
  if (program_ && generation_ == gl::contextGeneration()) return true;
  if (failed_ && generation_ == gl::contextGeneration()) return false;
  program_ = 0;
  generation_ = gl::contextGeneration();
  const std::string prelude = gl::shaderPrelude();
  std::string log;
  // "#line 1" makes the GL's line numbers those of the file, whatever the prelude's length.
  program_ = gl::createProgram(prelude + "#line 1\n" + vertex_, prelude + "#line 1\n" + fragment_, log);
  failed_ = program_ == 0;
  if (failed_) {
    // The log starts with the stage that did not compile; without one, linking the two failed.
    const bool vertex = log.rfind("vertex:\n", 0) == 0, fragment = log.rfind("fragment:\n", 0) == 0;
    if (vertex || fragment) {
      const std::string& file = vertex ? vertexFile_ : fragmentFile_;
      error_ = file + ": shader " + name_ + " failed to build:\n" + relabel(log.substr(log.find('\n') + 1), file);
    } else {
      error_ = vertexFile_ + ", " + fragmentFile_ + ": shader " + name_ + " failed to link:\n" + log;
    }
    while (!error_.empty() && (error_.back() == '\n' || error_.back() == '\0')) error_.pop_back();
    // Once per context: later draws with this shader skip it quietly.
    warn(error_);
    return false;
  }
  uniforms_ = gl::activeUniforms(program_);
  for (int b = 0; b < BuiltinCount; ++b) builtins_[b] = uniformLocation(kBuiltinNames[b]);
  error_.clear();
  return true;
}

std::uint32_t Shader::program() { return ensureProgram() ? program_ : 0; }

const std::vector<ShaderUniform>& Shader::uniforms() {
  ensureProgram();
  return uniforms_;
}

std::int32_t Shader::uniformLocation(const std::string& name) {
  for (const auto& u : uniforms_)
    if (u.name == name) return u.location;
  return -1;
}

}  // namespace pl
