#pragma once

namespace pl {

// Adds the component types of every host module (core, render, 2D physics, animation, audio, UI)
// to the registry, so scene data can name them. Each module has its own registerXxxComponents();
// this is the one list of them that the game, the tools and the tests share.
void registerEngineComponents();

}  // namespace pl
