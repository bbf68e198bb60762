#pragma once
// Registers the ghost system's component types (recorder, service client, spawner, loaders).

namespace echo::game {

/// Adds the ghost components to the registry; called by RegisterGameComponents.
void RegisterGhostComponents();

}  // namespace echo::game
