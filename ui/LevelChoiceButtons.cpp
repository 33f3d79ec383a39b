/*
 * Fills the level-choice panel from the engine's build list when it wakes. One pass over the
 * levels makes a loader and a button for each, ties the click to the loader and writes the
 * positions for desktop, sideways phone and upright phone. A second pass moves the rowEnd elements
 * by the amount the row grew. The desktop position goes into the RectTransform, the phone
 * positions into PhoneLayout.
 */
#include "ui/LevelChoiceButtons.h"

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widgets.h"
#include "ui/SceneFlow.h"
#include "ui/ScreenLayout.h"

namespace game {

void LevelChoiceButtons::describe(pl::Describe<LevelChoiceButtons>& d) {
  d.doc("Makes the level-choice buttons and their scene loaders from the build list's levels when the panel wakes");
  d.field("buttonTemplate", &LevelChoiceButtons::buttonTemplate)
      .doc("Copied once per level under the panel as <Label>Button (children Current and Text)");
  d.field("loaders", &LevelChoiceButtons::loaders)
      .doc("Parent of the SceneLoader made for each level, named by its label");
  d.field("rowEnd", &LevelChoiceButtons::rowEnd)
      .maxLength(8)
      .doc("Elements placed after the desktop row (mute, full screen), keeping their distance from its end");
  d.field("currentColor", &LevelChoiceButtons::currentColor)
      .doc("Tint of the Current bar on the loaded level's button");
  d.field("loadDelay", &LevelChoiceButtons::loadDelay).between(0, 60).doc("From a click to the level's load").unit("s");
  d.field("rowStep", &LevelChoiceButtons::rowStep)
      .between(0, 2000)
      .doc("Centre to centre of the buttons along a row")
      .unit("canvas units");
  d.field("rowX", &LevelChoiceButtons::rowX)
      .between(-4000, 4000)
      .doc("The first button's x when the row holds perRow buttons")
      .unit("canvas units");
  d.field("rowY", &LevelChoiceButtons::rowY).between(-4000, 4000).doc("The bottom row's y").unit("canvas units");
  d.field("lineStep", &LevelChoiceButtons::lineStep)
      .between(0, 2000)
      .doc("Bottom to bottom between the rows of a phone held upright")
      .unit("canvas units");
  d.field("columnStep", &LevelChoiceButtons::columnStep)
      .between(0, 2000)
      .doc("Bottom to bottom in the column of a phone held sideways")
      .unit("canvas units");
  d.field("columnX", &LevelChoiceButtons::columnX)
      .between(-4000, 4000)
      .doc("The column's x on a phone held sideways")
      .unit("canvas units");
  d.field("columnY", &LevelChoiceButtons::columnY)
      .between(-4000, 4000)
      .doc("The last button's y in the sideways column")
      .unit("canvas units");
  d.field("perRow", &LevelChoiceButtons::perRow)
      .between(1, 16)
      .doc("Buttons per row; more levels wrap into rows on a phone held upright");
}

void LevelChoiceButtons::wake() {
  const std::vector<pl::BuildLevel>& levels = engine().buildLevels();
  // This test also protects levels.front() below, which needs a non-empty list. The early return
  // after it keeps rowEnd from being shifted a second time.
  if (!buttonTemplate || !loaders || levels.empty()) return;
  // A copy of a filled panel brings its buttons along.
  if (object().find(levels.front().label + "Button")) return;
  // With rowStep 130, rowX -260 and perRow 4, six levels give a shift of 130: the buttons run from
  // x -390 to 260 instead of -260 to 130, around the same centre. Three levels give -65, which
  // moves the shorter row to the right.
  const int count = static_cast<int>(levels.size());
  // A longer row than the rig's grows to both sides, so it stays centred.
  const float shift = rowStep * static_cast<float>(count - perRow) / 2.0f;
  // Rounds up: with perRow 4, four levels take one line and five take two. perRow is a divisor
  // here and in the loop, so it must be at least 1.
  const int lines = (count + perRow - 1) / perRow;
  pl::Scene& s = scene();
  for (int i = 0; i < count; ++i) {
    const pl::BuildLevel& level = levels[static_cast<std::size_t>(i)];
    // The loader comes before the button because the button's click call refers to this object.
    pl::Object* loaderObject = s.createObject(level.label, loaders.get());
    auto* loader = loaderObject->addComponent<SceneLoader>();
    loader->sceneName = level.scene;
    loader->loadDelay = loadDelay;

    // The copy gets its name, positions, click and text before finishConstruction ends the step
    // below.
    pl::Object* button = s.constructCopy(*buttonTemplate, &object());
    button->setName(level.label + "Button");
    if (auto* r = button->getComponent<pl::RectTransform>()) {
      r->anchoredPosition = {rowX + rowStep * static_cast<float>(i) - shift, rowY};
    }
    // Replaces whatever calls the template carried. The component and its operation are given as
    // text, so renaming either one means changing these strings too.
    if (auto* b = button->getComponent<pl::Button>()) b->onClick.calls = {{loaderObject, "SceneLoader", "LoadScene"}};
    if (auto* phone = button->getComponent<PhoneLayout>()) {
      // Counted from the bottom, so the first level ends on top: with six levels, columnY 24 and
      // columnStep 64, it sits at y 344 and the last at 24.
      phone->landscapeAnchoredPosition = {columnX, columnY + columnStep * static_cast<float>(count - 1 - i)};
      if (count > perRow) {
        const int line = i / perRow, place = i % perRow;
        phone->portrait = true;
        phone->portraitAnchorMin = phone->portraitAnchorMax = {0.5f, 0.0f};
        phone->portraitPivot = {0.5f, 0.0f};
        phone->portraitAnchoredPosition = {rowX + rowStep * static_cast<float>(place),
                                           rowY + lineStep * static_cast<float>(lines - 1 - line)};
        if (const auto* r = button->getComponent<pl::RectTransform>()) phone->portraitSizeDelta = r->sizeDelta;
      }
    }
    if (pl::Object* text = button->find("Text"))
      if (auto* label = text->getComponent<pl::Label>()) label->text = level.label;
    // Compares scene names, not labels, since the label is only the text shown and the base of the
    // object names.
    if (level.scene == engine().sceneName())
      if (pl::Object* current = button->find("Current"))
        if (auto* bar = current->getComponent<pl::UIImage>()) bar->color = currentColor;
    s.finishConstruction({button});
  }
  // Unset entries and objects without a RectTransform are passed over.
  for (const pl::Ref<pl::Object>& end : rowEnd) {
    if (!end) continue;
    auto* r = end->getComponent<pl::RectTransform>();
    if (!r) continue;
    // Upright phones keep the rig's place beside the bottom row; the long row moves it along.
    if (count > perRow)
      if (auto* phone = end->getComponent<PhoneLayout>(); phone && !phone->portrait) {
        // Has to run before the shift below, so that the upright layout records the unshifted
        // place. An element that already has a portrait layout keeps its own.
        phone->portrait = true;
        phone->portraitAnchorMin = r->anchorMin;
        phone->portraitAnchorMax = r->anchorMax;
        phone->portraitPivot = r->pivot;
        phone->portraitAnchoredPosition = r->anchoredPosition;
        phone->portraitSizeDelta = r->sizeDelta;
      }
    // The row's last button moves by the same amount: for six levels from x 130 to 260, so the gap
    // of 130 units is made up here.
    r->anchoredPosition.x += shift;
  }
}

}  // namespace game
