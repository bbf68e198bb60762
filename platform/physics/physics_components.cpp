/*
 * Hands the physics module's component types to the reflection registry, one template call per
 * type; a further type needs its own call here.
 */
#include "platform/physics/physics_components.h"

#include "platform/core/reflect.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace echo {

void RegisterPhysicsComponents() {
    RegisterComponent<BoxCollider>();
    RegisterComponent<SphereCollider>();
    RegisterComponent<CapsuleCollider>();
    RegisterComponent<MeshCollider>();
    RegisterComponent<Rigidbody>();
}

}  // namespace echo
