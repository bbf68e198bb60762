/*
 * Registers colliders with their world's physics as they become active and takes them out again. A
 * non-null physics_ marks a registered collider and guards both directions.
 */
#include "platform/physics/collider.h"

#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace echo {

Collider::~Collider() {
    // Covers a collider destroyed while still registered, so the physics world keeps no pointer to
    // it.
    if (physics_) physics_->RemoveCollider(*this);
}

Rigidbody* Collider::AttachedRigidbody() const {
    if (!Attached()) return nullptr;
    return GetObject().GetComponentInParent<Rigidbody>();
}

bool Collider::InPhysicsWorld() const {
    return physics_ != nullptr && Enabled();
}

void Collider::OnActivate() {
    // Already registered: adding it again would enter it twice.
    if (physics_) return;
    if (PhysicsWorld* physics = PhysicsWorld::Of(GetWorld())) physics->AddCollider(*this);
}

void Collider::OnDeactivate() {
    if (physics_) physics_->RemoveCollider(*this);
}

// Each list repeats the four fields inherited from Collider before its own, so a new shared field
// has to be added to all four.
ECHO_REFLECT(BoxCollider, ECHO_FIELD(isTrigger), ECHO_FIELD(center), ECHO_FIELD(friction), ECHO_FIELD(restitution),
             ECHO_FIELD(size))
ECHO_REFLECT(SphereCollider, ECHO_FIELD(isTrigger), ECHO_FIELD(center), ECHO_FIELD(friction), ECHO_FIELD(restitution),
             ECHO_FIELD(radius))
ECHO_REFLECT(CapsuleCollider, ECHO_FIELD(isTrigger), ECHO_FIELD(center), ECHO_FIELD(friction), ECHO_FIELD(restitution),
             ECHO_FIELD(radius), ECHO_FIELD(height))
ECHO_REFLECT(MeshCollider, ECHO_FIELD(isTrigger), ECHO_FIELD(center), ECHO_FIELD(friction), ECHO_FIELD(restitution),
             ECHO_FIELD(vertices), ECHO_FIELD(triangles))

}  // namespace echo
