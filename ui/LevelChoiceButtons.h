#pragma once
// The level-choice panel's buttons, one per level of the build list ({"name": "SquareScene",
// "level": "Square"} in scenes/build.json), made when the panel wakes:
//   <Label>Button                a copy of buttonTemplate under the panel, its Text child showing
//                                the label, its Current bar tinted currentColor on the loaded level;
//   <loaders>/<Label>            a SceneLoader for the level, which the button's click calls.
// Layout (UI units of the canvas, the buttons' own sizes from the template):
//   desktop: one centred row along the bottom, the rowEnd elements (mute, full screen) after it,
//     each keeping its distance from the row's end;
//   phones held sideways: a column at the left edge, first level on top;
//   phones held upright: the desktop row while it has at most perRow buttons, else rows of
//     perRow, first level on top, with the rowEnd elements where the rig drew them.
// With perRow levels every position is the one the rig was drawn with.
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace game {

class LevelChoiceButtons : public pl::Component {
  PL_COMPONENT(LevelChoiceButtons)

 public:
  pl::Ref<pl::Object> buttonTemplate;  // RectTransform, Button, PhoneLayout; children Current and Text
  pl::Ref<pl::Object> loaders;         // parent of the level loaders
  std::vector<pl::Ref<pl::Object>> rowEnd;
  pl::Color currentColor{1, 1, 1, 1};
  float loadDelay = 0.5f;    // seconds from a click to the load
  float rowStep = 130.0f;    // centre to centre along a row
  float rowX = -260.0f;      // the first button's x when the row holds perRow buttons
  float rowY = 24.0f;        // the bottom row's y
  float lineStep = 56.0f;    // bottom to bottom between the upright rows
  float columnStep = 64.0f;  // bottom to bottom in the sideways column
  float columnX = 40.0f;
  float columnY = 24.0f;  // the last button's y in the column
  int perRow = 4;

  static void describe(pl::Describe<LevelChoiceButtons>& d);

 protected:
  void wake() override;
};

}  // namespace game
