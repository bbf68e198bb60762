/*
 * Keeps a body's velocities and force on the game side and joins it to its world's physics.
 * Velocity setters store values and raise one dirty flag shared by both velocities. Getters return
 * stored values unless a step left a velocity pending in the record, which they work out on
 * demand.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"

namespace echo {

Rigidbody::~Rigidbody() {
    if (physics_) physics_->RemoveBody(*this);
}

glm::vec3 Rigidbody::Velocity() const {
    // Step 0 means nothing is pending; a value set since outranks a pending one.
    if (!record_ || record_->velocityStep == 0 || velocityDirty_) return velocity_;
    glm::vec3 linear, angular;
    physics_detail::QueryOnlyWorld::StepVelocity(*record_, linear, angular);
    return linear;
}

glm::vec3 Rigidbody::AngularVelocity() const {
    if (!record_ || record_->velocityStep == 0 || velocityDirty_) return angularVelocity_;
    glm::vec3 linear, angular;
    physics_detail::QueryOnlyWorld::StepVelocity(*record_, linear, angular);
    return angular;
}

void Rigidbody::SettleVelocity() {
    if (record_) physics_detail::QueryOnlyWorld::SettleVelocity(*record_);
}

void Rigidbody::SetVelocity(glm::vec3 velocity) {
    // The flag makes both getters return stored values, so the pending angular velocity must be
    // taken in first.
    SettleVelocity();
    velocity_ = velocity;
    velocityDirty_ = true;
}

void Rigidbody::SetAngularVelocity(glm::vec3 velocity) {
    SettleVelocity();
    angularVelocity_ = freezeRotation ? glm::vec3(0.0f) : velocity;
    velocityDirty_ = true;
}

void Rigidbody::AddForce(glm::vec3 newtons) {
    force_ += newtons;
}

void Rigidbody::AddImpulse(glm::vec3 impulse) {
    SettleVelocity();
    // With mass 2 an impulse of 10 adds 5 m/s; with mass 0 it adds 10.
    const float m = mass > 0.0f ? mass : 1.0f;
    velocity_ += impulse / m;
    velocityDirty_ = true;
}

bool Rigidbody::InPhysicsWorld() const {
    return physics_ != nullptr && Enabled();
}

void Rigidbody::OnActivate() {
    // A repeated activation must not add the body twice.
    if (physics_) return;
    if (PhysicsWorld* physics = PhysicsWorld::Of(GetWorld())) physics->AddBody(*this);
}

void Rigidbody::OnDeactivate() {
    if (physics_) physics_->RemoveBody(*this);
}

ECHO_REFLECT(Rigidbody, ECHO_FIELD(mass), ECHO_FIELD(isKinematic), ECHO_FIELD(useGravity), ECHO_FIELD(freezeRotation),
             ECHO_FIELD(linearDamping), ECHO_FIELD(angularDamping), ECHO_FIELD(continuousCollision))

}  // namespace echo
