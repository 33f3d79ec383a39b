/*
 * Keeps numeric properties as Vec4 in one map and textures with their tiling and offset in
 * another, both keyed by uniform name. Setters change these maps alone; GL sees the values when
 * setPass() walks the shader's uniform list and looks each one up. A name that was never set falls
 * back to zero, or to the white texture for a sampler, so a half-filled material can still draw.
 */
#include "engine/render/Material.h"

#include "engine/render/gl/GlBackend.h"

namespace pl {

Material::Material(std::shared_ptr<Shader> shader) { setShader(std::move(shader)); }

// Values already set survive a change of shader: a default is taken just for names not yet in
// values_. Defaults stored from the previous shader count as set, so they stay too. renderState is
// overwritten, so adjust it after this call; a null shader leaves it and the values untouched.
void Material::setShader(std::shared_ptr<Shader> shader) {
  shader_ = std::move(shader);
  if (!shader_) return;
  renderState = shader_->renderState();
  for (const auto& [name, v] : shader_->defaults())
    if (!values_.count(name)) values_[name] = v;
}

void Material::setFloat(const std::string& name, float v) { values_[name] = Vec4(v, 0.0f, 0.0f, 0.0f); }
void Material::setColor(const std::string& name, const Color& c) { values_[name] = Vec4(c.r, c.g, c.b, c.a); }
void Material::setVector(const std::string& name, const Vec4& v) { values_[name] = v; }
void Material::setTexture(const std::string& name, std::shared_ptr<Texture> tex) {
  // Replaces the texture alone, so a tiling or offset set earlier stays in the slot.
  textures_[name].texture = std::move(tex);
}
void Material::setTexture(const std::string& name, Texture& tex) {
  std::shared_ptr<Texture> owned = tex.weak_from_this().lock();
  // The aliasing constructor with no owner: a plain, non-owning pointer in shared_ptr clothing.
  textures_[name].texture = owned ? owned : std::shared_ptr<Texture>(std::shared_ptr<Texture>(), &tex);
}
void Material::setTextureScale(const std::string& name, const Vec2& tiling) { textures_[name].tiling = tiling; }
void Material::setTextureOffset(const std::string& name, const Vec2& offset) { textures_[name].offset = offset; }

float Material::getFloat(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? 0.0f : it->second.x;
}
Color Material::getColor(const std::string& name) const {
  const Vec4 v = getVector(name);
  return Color{v.x, v.y, v.z, v.w};
}
Vec4 Material::getVector(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? Vec4(0.0f) : it->second;
}
std::shared_ptr<Texture> Material::getTexture(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second.texture;
}
Vec2 Material::getTextureScale(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? Vec2(1.0f) : it->second.tiling;
}
Vec2 Material::getTextureOffset(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? Vec2(0.0f) : it->second.offset;
}
// A tiling or offset set without a texture also makes a slot, and so counts as a property here.
bool Material::hasProperty(const std::string& name) const { return values_.count(name) || textures_.count(name); }

bool Material::setPass() {
  if (!shader_ || !shader_->ensureProgram()) return false;
  gl::useProgram(shader_->program());
  // Samplers take texture units 0, 1, 2 and so on, in the order of the uniform list.
  int unit = 0;
  for (const auto& u : shader_->uniforms()) {
    if (u.name.compare(0, 3, "pl_") == 0) continue;  // set by the renderer per draw
    switch (u.kind) {
      case UniformKind::Sampler2D: {
        auto it = textures_.find(u.name);
        Texture* tex = it != textures_.end() && it->second.texture ? it->second.texture.get() : whiteTexture().get();
        gl::bindTexture(unit, tex->nativeTexture());
        gl::uniform(u.location, unit);
        ++unit;
        break;
      }
      case UniformKind::Float: gl::uniform(u.location, getFloat(u.name)); break;
      case UniformKind::Vec2: gl::uniform(u.location, Vec2(getVector(u.name))); break;
      case UniformKind::Vec3: gl::uniform(u.location, Vec3(getVector(u.name))); break;
      case UniformKind::Vec4: {
        // NAME_ST of a texture property: tiling and offset.
        if (u.name.size() > 3 && u.name.compare(u.name.size() - 3, 3, "_ST") == 0 && !values_.count(u.name)) {
          // "_MainTex_ST" loses its last 3 characters and looks up "_MainTex": tiling (2, 2) and
          // offset (0.5, 0) upload as (2, 2, 0.5, 0), and a texture without a slot gives (1, 1, 0,
          // 0). A value stored under the full "_ST" name takes the other branch and wins.
          const std::string tex = u.name.substr(0, u.name.size() - 3);
          const Vec2 t = getTextureScale(tex), o = getTextureOffset(tex);
          gl::uniform(u.location, Vec4(t.x, t.y, o.x, o.y));
        } else {
          gl::uniform(u.location, getVector(u.name));
        }
        break;
      }
      // Integers are stored as floats, and the cast drops any fraction: 2.9 uploads as 2.
      case UniformKind::Int: gl::uniform(u.location, static_cast<int>(getFloat(u.name))); break;
      default: break;
    }
  }
  // Taken from the material's own copy, so two materials over one shader can blend or cull
  // differently.
  gl::setBlend(renderState.blend);
  gl::setDepth(renderState.depthTest, renderState.depthWrite);
  gl::setCull(renderState.cull);
  return true;
}

}  // namespace pl
