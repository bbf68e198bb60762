#pragma once
// Registration of the physics components for scene files.

namespace echo {

/// Registers BoxCollider, SphereCollider, CapsuleCollider, MeshCollider and Rigidbody by name
/// (call once at start-up; repeated calls are harmless).
void RegisterPhysicsComponents();

}  // namespace echo
