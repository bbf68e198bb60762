#pragma once
// Registration of ghost playback's components: the ghost character, its look, the king and the
// ghosts' death list.

namespace echo::game {

/// Adds GhostPlayer, GhostVfx and GhostKingDeathManager to the component registry (once at
/// start-up).
void RegisterGhostPlaybackComponents();

}  // namespace echo::game
