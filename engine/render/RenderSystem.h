#pragma once
// [SECTION] The frame's render step
// installRenderer(engine) makes the host's render hook draw every frame, in this order:
//   1. the frame's light (the first enabled Light on an active object, else none);
//   2. every enabled Camera on an active object by depth (lowest first, scene order on ties),
//      each with the draw items of the enabled renderers and then its own hooks (Camera.h);
//   3. the overlays (canvas, immediate-mode GUI) in the order they were added.
// The screen is cleared to opaque black first, so what no camera covers is black. With the null
// device the same steps run and draw nothing.
#include <functional>

namespace pl {

class Engine;

// Adds the renderer's component types to the registry (scene data names them).
void registerRenderComponents();
// Points shaders, materials and textures at the engine's assets (and the font at their fonts/
// folder when they have one, else at the build's copy) and sets its render hook.
void installRenderer(Engine& engine);
void renderFrame(Engine& engine);

// Drawn after every camera, into the screen; returns an id for removeRenderOverlay.
int addRenderOverlay(std::function<void(Engine&)> overlay);
void removeRenderOverlay(int id);

}  // namespace pl
