/*
 * Scales a label's font size, and optionally a frame, along half a sine driven by the component's
 * clock. create() records the resting sizes, Pop() marks the start, and update() applies the
 * factor from ScaleAt() until the time is up.
 */
#include "ui/LabelPop.h"

#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/SceneCheck.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"

namespace game {

void LabelPop::describe(pl::Describe<LabelPop>& d) {
  d.doc("A HUD number that pops when it changes: grows its Label (and frame) and settles back along half a sine");
  d.field("frame", &LabelPop::frame)
      .optional()
      .doc("Rectangle that grows with the text (the tab behind it); none: the text alone");
  d.field("popScale", &LabelPop::popScale).doc("Size factor at the height of the pop");
  d.field("popTime", &LabelPop::popTime).doc("Length of the pop").unit("s");
  d.op("Pop", &LabelPop::Pop).doc("Starts a pop");
}

// Taken once and never from a size in mid-pop, so a second Pop() during a pop restarts the curve
// instead of adding to the growth.
void LabelPop::create() {
  if (const pl::Label* l = object().getComponent<pl::Label>()) baseFontSize_ = l->fontSize;
  if (frame) baseFrameSize_ = frame->sizeDelta;
}

// With popScale 1.3 and popTime 0.3, t = 0.15 gives 1.3 and t = 0.075 about 1.21. The negated test
// also turns away a zero popTime before the division.
float LabelPop::ScaleAt(float t) const {
  if (!(popTime > 0) || t < 0 || t >= popTime) return 1.0f;
  return 1.0f + (popScale - 1.0f) * std::sin(3.14159265f * t / popTime);
}

void LabelPop::Pop() {
  startedAt_ = clock();
  popping_ = true;
  Apply(ScaleAt(0));
}

void LabelPop::Apply(float scale) {
  if (pl::Label* l = object().getComponent<pl::Label>()) l->fontSize = baseFontSize_ * scale;
  if (frame) frame->sizeDelta = baseFrameSize_ * scale;
}

void LabelPop::update() {
  if (!popping_) return;
  const float t = clock() - startedAt_;
  // The exact sizes again at the end, whatever the last frame's step.
  if (t >= popTime) popping_ = false;
  Apply(popping_ ? ScaleAt(t) : 1.0f);
}

void LabelPop::check(pl::SceneCheck& check) const {
  check.needOnObject<pl::Label>(*this, "Label", "there is no text to pop");
}

}  // namespace game
