#pragma once

namespace pl {

// Adds TimelinePlayer and Animator to the component registry (scene data names them).
void registerAnimComponents();

}  // namespace pl
