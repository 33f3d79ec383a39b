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
    d.doc("Turns its object about an axis at a steady rate");
    d.field("axis", &Spinner::axis).doc("Axis of the turn in the object's local frame (any length; zero: no turn)");
    d.field("degreesPerSecond", &Spinner::degreesPerSecond)
        .doc("Turning rate, counter-clockwise about the axis")
        .unit("degrees/s");
  }

 protected:
  void update() override;
};

}  // namespace pl
