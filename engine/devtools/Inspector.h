#pragma once
// [SECTION] The inspector overlay
// F1 in a windowed run shows it over the game, drawn with the immediate-mode GUI:
//   - on the left the scene's object tree, one row an object, the children of an open object
//     under it: "+" opens a row, "-" closes it, a click on the name selects the object;
//   - on the right the selected object's components and their reflected fields' live values,
//     one "name: value" line a field, written as the state dump writes them;
//   - over the game, through the camera of lowest depth (one that draws into a texture through
//     the mesh that shows it, as the warp view's plane does), the outlines of the scene's colliders
//     (solids green, triggers yellow, the selected object's white) and the frame's casts (red up
//     to a hit, grey when they hit nothing).
// The model (rows(), fieldLines(), open and selected objects) works without drawing, so tests
// read what the overlay would show. Objects are held by id: a destroyed or reloaded object is
// simply no longer open or selected.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/ui/Gui.h"

namespace pl {

class Engine;
class Object;

class Inspector : public GuiHandler {
 public:
  explicit Inspector(Engine& engine);
  ~Inspector() override;
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;

  // Between frames: F1 pressed in the frame just run shows or hides the overlay.
  void update();
  bool visible() const { return visible_; }
  void setVisible(bool visible);

  struct Row {
    Object* object = nullptr;
    int depth = 0;  // 0 for a root
    bool hasChildren = false;
    bool open = false;
    std::string text;  // "+ Name", "- Name", "  Name"; inactive objects end in " (inactive)"
  };
  // The tree as shown: the roots in scene order, and under each open object its children.
  std::vector<Row> rows() const;
  void setOpen(const Object& object, bool open);
  bool isOpen(const Object& object) const;
  void select(const Object* object);  // null: none
  Object* selected() const;
  // What the right-hand panel shows for the selected object: its name, then for each component
  // a header ("MusicPlayer", " (disabled)" when it is) and a line a field ("  bpm: 120").
  // Long values are cut to kMaxValueLength characters and end in "...".
  std::vector<std::string> fieldLines() const;
  static constexpr std::size_t kMaxValueLength = 60;

  void onGUI() override;

 private:
  Object* findById(std::uint64_t id) const;
  // Ids count within one scene: open and selected objects belong to the scene they were set in.
  bool sameScene() const;
  void adoptScene();
  void drawTree();
  void drawFields();
  void drawShapes();

  Engine& engine_;
  bool visible_ = false;
  std::set<std::uint64_t> open_;
  std::uint64_t selected_ = 0;   // 0: none
  const void* scene_ = nullptr;  // the scene open_ and selected_ are of
};

}  // namespace pl
