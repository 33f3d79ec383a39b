#pragma once
// Quits the application once the game clock passes `seconds` after creation (tools, attract
// loops, kiosk builds).
#include "engine/core/Component.h"

namespace pl {

class QuitAfter : public Component {
  PL_COMPONENT(QuitAfter)

 public:
  float seconds = 1.0f;
  float quitTime = 0.0f;  // internal: clock at which to quit

  static void describe(Describe<QuitAfter>& d) {
    d.doc("Quits the application once the game clock passes a time after its creation");
    d.field("seconds", &QuitAfter::seconds).doc("Game time from creation to the quit").unit("s");
    d.field("quitTime", &QuitAfter::quitTime).internal().doc("Game clock at which it quits").unit("s");
  }

 protected:
  void create() override;
  void update() override;
};

}  // namespace pl
