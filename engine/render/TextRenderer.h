#pragma once
// A text label in the world: DejaVu Sans from the font atlas, in the object's xy plane, `fontSize`
// world units per line, aligned about the object's origin. The glyphs come from an atlas baked at
// the height the label covers in the image of the orthographic camera that sees it closest up. The
// mesh is rebuilt only when the text, size, alignment, colour or that baked height changes (a
// score label changes a few times per run).
#include <string>

#include "engine/render/Font.h"
#include "engine/render/Renderers.h"

namespace pl {

class TextRenderer : public Renderer {
  PL_COMPONENT(TextRenderer)
 public:
  static void describe(Describe<TextRenderer>& d);
  std::string text;
  float fontSize = 1.0f;
  TextAlign alignment = TextAlign::Center;
  TextVAlign verticalAlignment = TextVAlign::Middle;
  Color color{1, 1, 1, 1};

  const Mesh& mesh();
  void collect(std::vector<DrawItem>& out) override;

 protected:
  std::shared_ptr<Material> defaultMaterial() const override;

 private:
  // Pixels per world unit in the image of the camera that draws this label largest; 0 unknown.
  float pixelsPerUnit() const;

  Mesh mesh_;
  std::shared_ptr<Material> atlasMaterial_;  // the stock material over the atlas in use
  float builtBake_ = -1;
  std::string builtText_;
  float builtSize_ = -1;
  TextAlign builtAlign_ = TextAlign::Left;
  TextVAlign builtVAlign_ = TextVAlign::Baseline;
  Color32 builtColor_{};
};

}  // namespace pl

PL_ENUM_NAMES(pl::TextAlign, {pl::TextAlign::Left, "Left"}, {pl::TextAlign::Center, "Center"},
              {pl::TextAlign::Right, "Right"});
PL_ENUM_NAMES(pl::TextVAlign, {pl::TextVAlign::Top, "Top"}, {pl::TextVAlign::Middle, "Middle"},
              {pl::TextVAlign::Bottom, "Bottom"}, {pl::TextVAlign::Baseline, "Baseline"});
