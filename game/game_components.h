#pragma once
// Registers the game's component types by name so scene files can use them.

namespace echo::game {

/// Adds every game component type (and the UI and audio types they use, with the sound-clip loader)
/// to the component registry; call once at start-up, before loading a scene (static libraries drop
/// types nothing references).
void RegisterGameComponents();

}  // namespace echo::game
