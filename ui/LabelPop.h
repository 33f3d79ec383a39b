#pragma once
// A HUD number that pops when it changes: Pop() grows the Label on the same object (and the
// RectTransform `frame`, when set) by popScale and lets it settle back over popTime seconds, along
// half a sine. Bound in scene data to what changes the number (ScoreManager.onPointsAdded).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace pl {
class Label;
class RectTransform;
}  // namespace pl

namespace game {

class LabelPop : public pl::Component {
  PL_COMPONENT(LabelPop)
 public:
  static void describe(pl::Describe<LabelPop>& d);
  pl::Ref<pl::RectTransform> frame;  // optional: grows with the text (the tab behind it)
  float popScale = 1.3f;
  float popTime = 0.3f;  // seconds

  void Pop();
  // The size factor popTime seconds after a pop started at 0 (1 outside the pop).
  float ScaleAt(float sinceStart) const;

  void check(pl::SceneCheck& check) const override;

 protected:
  void create() override;
  void update() override;

 private:
  void Apply(float scale);
  float baseFontSize_ = 0;
  pl::Vec2 baseFrameSize_{0.0f};
  float startedAt_ = 0;
  bool popping_ = false;
};

}  // namespace game
