#include "platform/physics/rigidbody.h"

#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"

namespace echo {

Rigidbody::~Rigidbody() {
    if (physics_) physics_->RemoveBody(*this);
}

void Rigidbody::SetVelocity(glm::vec3 velocity) {
    velocity_ = velocity;
    velocityDirty_ = true;
}

void Rigidbody::SetAngularVelocity(glm::vec3 velocity) {
    angularVelocity_ = freezeRotation ? glm::vec3(0.0f) : velocity;
    velocityDirty_ = true;
}

void Rigidbody::AddForce(glm::vec3 newtons) { force_ += newtons; }

void Rigidbody::AddImpulse(glm::vec3 impulse) {
    const float m = mass > 0.0f ? mass : 1.0f;
    velocity_ += impulse / m;
    velocityDirty_ = true;
}

bool Rigidbody::InPhysicsWorld() const { return physics_ != nullptr && Enabled(); }

void Rigidbody::OnActivate() {
    if (physics_) return;
    if (PhysicsWorld* physics = PhysicsWorld::Of(GetWorld())) physics->AddBody(*this);
}

void Rigidbody::OnDeactivate() {
    if (physics_) physics_->RemoveBody(*this);
}

ECHO_REFLECT(Rigidbody, ECHO_FIELD(mass), ECHO_FIELD(isKinematic), ECHO_FIELD(useGravity), ECHO_FIELD(freezeRotation),
             ECHO_FIELD(linearDamping), ECHO_FIELD(angularDamping), ECHO_FIELD(continuousCollision))

}  // namespace echo
