/*
 * Simulates a burst of particles in the object's local frame and draws them as triangle-fan discs
 * in a single mesh. create seeds the random generator before the first Emit, which appends
 * particles to those still alive. update then ages and moves them, drops the expired ones and may
 * destroy the object, while collect rebuilds the mesh from whatever is left and submits it with
 * the object's transform.
 */
#include "engine/render/ParticleBurst.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/RenderContext.h"

namespace pl {

void ParticleBurst::describe(Describe<ParticleBurst>& d) {
  d.doc("A burst of fading discs thrown outwards from the object's position");
  d.base<Renderer>();
  d.field("count", &ParticleBurst::count).between(0, 4096).doc("Particles thrown by each burst");
  d.field("lifetime", &ParticleBurst::lifetime).doc("Time each particle takes to shrink and fade out").unit("s");
  d.field("speedMin", &ParticleBurst::speedMin)
      .doc("Slowest starting speed, in a random direction")
      .unit("world units/s");
  d.field("speedMax", &ParticleBurst::speedMax).doc("Fastest starting speed").unit("world units/s");
  d.field("size", &ParticleBurst::size).doc("Particle diameter at the start").unit("world units");
  d.field("endSize", &ParticleBurst::endSize).doc("Particle diameter at the end of its lifetime").unit("world units");
  d.field("color", &ParticleBurst::color).doc("Particle colour; the alpha fades to 0 over the lifetime");
  d.field("gravity", &ParticleBurst::gravity)
      .doc("Acceleration of every particle in the xy plane")
      .unit("world units/s²");
  d.field("segments", &ParticleBurst::segments).between(0, 64).doc("Segments around each particle's disc");
  d.field("emitOnCreate", &ParticleBurst::emitOnCreate).doc("Bursts once when the component is created");
  d.field("destroyWhenDone", &ParticleBurst::destroyWhenDone)
      .doc("Destroys the object once the last particle of a burst has faded");
  d.op("Emit", &ParticleBurst::Emit).doc("Throws a new burst of count particles");
}

std::shared_ptr<Material> ParticleBurst::defaultMaterial() const {
  // A reference to the context's slot, so the material made here is shared by later calls. If the
  // shader is not found the slot stays null and the next call tries again.
  std::shared_ptr<Material>& m = RenderContext::current("ParticleBurst", __func__).stock.particles;
  if (!m) {
    if (auto s = Shader::find("Transparent")) {
      m = std::make_shared<Material>(s);
      m->renderQueue = 3000;
    }
  }
  return m;
}

void ParticleBurst::create() {
  // Seeded by the object so a replayed run bursts the same way.
  rng_.seed(static_cast<std::uint32_t>(object().id() * 2654435761u));
  if (emitOnCreate) Emit();
}

void ParticleBurst::Emit() {
  // The distribution requires its lower bound not to exceed the upper, so swapped speeds are put
  // in order.
  std::uniform_real_distribution<float> angle(0.0f, 6.2831853f),
      speed(std::min(speedMin, speedMax), std::max(speedMin, speedMax));
  for (int i = 0; i < count; ++i) {
    // The angle is drawn before the speed; changing that order would change every burst for a
    // given seed.
    const float a = angle(rng_), s = speed(rng_);
    // Particles live in the object's local frame, starting at its origin.
    particles_.push_back(Particle{Vec2(0.0f), Vec2(std::cos(a), std::sin(a)) * s, 0.0f});
  }
  // Set even when count is 0, so such a burst counts as finished at the next update.
  emitted_ = true;
}

void ParticleBurst::update() {
  const float step = dt();
  for (Particle& p : particles_) {
    p.age += step;
    // Velocity moves before position: from rest, gravity -10 and a step of 0.1 give velocity -1
    // and a move of -0.1 in the first step.
    p.velocity += gravity * step;
    p.position += p.velocity * step;
  }
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [&](const Particle& p) { return p.age >= lifetime; }),
      particles_.end());
  // Without emitted_, an object waiting for its first Emit would be destroyed at its first update.
  if (emitted_ && particles_.empty() && destroyWhenDone) scene().destroy(&object());
}

void ParticleBurst::collect(std::vector<DrawItem>& out) {
  if (particles_.empty()) return;
  mesh_.positions.clear();
  mesh_.colors.clear();
  mesh_.indices.clear();
  const int seg = std::max(segments, 3);
  for (const Particle& p : particles_) {
    // A lifetime of 0 counts as fully aged, which avoids dividing by zero.
    const float t = lifetime > 0 ? std::clamp(p.age / lifetime, 0.0f, 1.0f) : 1.0f;
    // Sizes are diameters, hence the half: from 0.2 to 0, the radius at half life is 0.05.
    const float r = (size + (endSize - size) * t) * 0.5f;
    Color c = color;
    c.a *= 1.0f - t;
    const Color32 c32 = toColor32(c);
    const auto base = static_cast<std::uint32_t>(mesh_.positions.size());
    mesh_.positions.push_back(Vec3(p.position, 0.0f));
    for (int i = 0; i < seg; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(seg);
      mesh_.positions.push_back(Vec3(p.position + Vec2(std::cos(a), std::sin(a)) * r, 0.0f));
    }
    mesh_.colors.insert(mesh_.colors.end(), static_cast<std::size_t>(seg + 1), c32);
    // The modulo closes the ring: with 12 segments the last triangle joins rim vertex base + 12
    // back to base + 1.
    for (int i = 0; i < seg; ++i)
      mesh_.indices.insert(mesh_.indices.end(), {base, base + 1 + static_cast<std::uint32_t>(i),
                                                 base + 1 + static_cast<std::uint32_t>((i + 1) % seg)});
  }
  mesh_.markChanged();
  emit(out, mesh_, object().localToWorld());
}

}  // namespace pl
