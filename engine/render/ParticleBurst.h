#pragma once
// A short burst of fading shapes: on creation (or Emit) it throws `count` discs outwards from the
// object's position in random directions; each shrinks from `size` to `endSize` and fades out over
// `lifetime`. With destroyWhenDone the object is destroyed once the last particle has faded, so a
// template holding one is a fire-and-forget effect. All particles share one mesh, rebuilt per frame
// into the same buffers.
#include <random>
#include <vector>

#include "engine/render/Renderers.h"

namespace pl {

class ParticleBurst : public Renderer {
  PL_COMPONENT(ParticleBurst)
 public:
  static void describe(Describe<ParticleBurst>& d);
  int count = 12;
  float lifetime = 0.6f;
  float speedMin = 2.0f, speedMax = 5.0f;
  float size = 0.2f, endSize = 0.0f;
  Color color{1, 1, 1, 1};
  Vec2 gravity{0.0f, 0.0f};
  int segments = 12;
  bool emitOnCreate = true;
  bool destroyWhenDone = true;

  void Emit();
  std::size_t liveParticles() const { return particles_.size(); }
  void collect(std::vector<DrawItem>& out) override;

 protected:
  void create() override;
  void update() override;
  std::shared_ptr<Material> defaultMaterial() const override;

 private:
  struct Particle {
    Vec2 position, velocity;
    float age;
  };
  std::vector<Particle> particles_;
  Mesh mesh_;
  std::mt19937 rng_{12345u};
  bool emitted_ = false;
};

}  // namespace pl
