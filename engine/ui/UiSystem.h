#pragma once
// [SECTION] The UI's place in the frame
// installUi() adds two overlays to the renderer's frame (RenderSystem.h), drawn after every
// camera in this order:
//   1. the canvases: the frame's pointer events are delivered (EventSystem.h), then every root
//      canvas is drawn, lowest sorting order first;
//   2. the immediate-mode GUI (Gui.h), last.
// The renderer's frame hook must be installed (installRenderer) for them to run; with the null
// device they run all the same and draw nothing.
namespace pl {

class Engine;

// Adds the UI's component types to the registry (scene data names them).
void registerUiComponents();
// Adds the UI overlays to the current engine's frame, once per engine (later calls do nothing);
// they go with the engine. Throws std::logic_error when no engine is current.
void installUi();
// Draws every root canvas of the engine's scene into the screen (the first overlay's drawing).
void drawCanvases(Engine& engine);

}  // namespace pl
