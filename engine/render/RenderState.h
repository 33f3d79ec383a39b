#pragma once
// What a material pass sets on the device besides its textures: the fixed-function state and the
// program's active uniforms; and the parts of a mesh's index list a draw sends. Plain values, so
// materials and their users never see the GL layer, which maps them to GL calls.
#include <cstdint>
#include <string>

namespace pl {

enum class BlendMode { Opaque, Alpha, Additive, Premultiplied };
enum class CullMode { Off, Back, Front };

struct RenderState {
  BlendMode blend = BlendMode::Opaque;
  bool depthTest = true;
  bool depthWrite = true;
  CullMode cull = CullMode::Off;
};

enum class UniformKind { Float, Vec2, Vec3, Vec4, Mat4, Int, Sampler2D, Other };

// A part of a mesh's index list: count indices from first.
struct IndexRange {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  bool operator==(const IndexRange&) const = default;
};

// One active uniform of a built program.
struct ShaderUniform {
  std::string name;
  std::int32_t location = -1;
  UniformKind kind = UniformKind::Other;
};

}  // namespace pl
