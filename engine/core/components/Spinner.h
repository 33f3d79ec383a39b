#pragma once
// Turns its object about an axis at a steady rate (title screens, pickups, demos).
#include "engine/core/Component.h"

namespace pl {

class Spinner : public Component {
  PL_COMPONENT(Spinner)

 public:
  Vec3 axis{0.0f, 0.0f, 1.0f};
  float degreesPerSecond = 90.0f;

  static void describe(Describe<Spinner>& d) {
    d.field("axis", &Spinner::axis);
    d.field("degreesPerSecond", &Spinner::degreesPerSecond);
  }

 protected:
  void update() override;
};

}  // namespace pl
