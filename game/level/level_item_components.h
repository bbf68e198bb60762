#pragma once
// Registration of the level's items: ground probe, portals, shortcuts, collectibles, counters and
// gates.

namespace echo::game {

/// Registers RaycastCheck, PortalCube, PlayerTeleport, CollectItem, StarManager, HeartManager,
/// KeyManager, GateDoor and GateTrigger by name for scene files (idempotent).
void RegisterLevelItemComponents();

}  // namespace echo::game
