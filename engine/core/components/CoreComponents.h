#pragma once

namespace pl {

// Registers the host's general-purpose components for scene data.
void registerCoreComponents();

}  // namespace pl
