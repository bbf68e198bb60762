#pragma once
// Registration of the movement folder's components.

namespace echo {

/// Registers Mover, WalkerController, CameraController, CameraDistanceRayCaster and ModelTurner by
/// name (call once at start-up).
void RegisterMovementComponents();

}  // namespace echo
