#pragma once
// A rigid body: makes its object's colliders (on the object and its children) move under gravity,
// forces and contacts, or, kinematic, follow the object's transform and push others.

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/type_info.h"

namespace echo {

class PhysicsWorld;

namespace physics_detail {
struct BodyRecord;
struct WorldImpl;
class BodyBuilder;
class QueryOnlyWorld;
class SimulationWorld;
}  // namespace physics_detail

/// The body of an object. A dynamic body writes its world position and rotation back to the object
/// after each step; moving the object from game code between steps teleports the body (its velocity
/// is kept). A kinematic body is moved by its transform and is not pushed by anything.
class Rigidbody final : public Component {
    ECHO_COMPONENT(Rigidbody)
public:
    /// Mass in kilograms (values ≤ 0 count as 1).
    float mass = 1.0f;
    /// Moved by its transform, not by the simulation.
    bool isKinematic = false;
    /// Falls under the world's gravity.
    bool useGravity = true;
    /// Keeps the rotation: contacts and torques do not turn the body.
    bool freezeRotation = false;
    /// Fraction of the linear velocity lost per second, 0 (none) to 1.
    float linearDamping = 0.0f;
    /// Fraction of the angular velocity lost per second, 0 to 1.
    float angularDamping = 0.05f;
    /// Sweeps the body's shape along every step's motion. Without it a dynamic body is swept only
    /// when it moves more than half its smallest size in one step; either way it cannot pass through
    /// thin static colliders.
    bool continuousCollision = false;

    ~Rigidbody() override;

    /// Linear velocity in m/s (world space) after the last step or as last set.
    glm::vec3 Velocity() const;
    /// Sets the linear velocity in m/s; used from the next step on.
    void SetVelocity(glm::vec3 velocity);
    /// Angular velocity in rad/s (world axes).
    glm::vec3 AngularVelocity() const;
    /// Sets the angular velocity in rad/s (ignored while freezeRotation).
    void SetAngularVelocity(glm::vec3 velocity);
    /// Adds a force in newtons applied during the next step (then cleared).
    void AddForce(glm::vec3 newtons);
    /// Changes the velocity at once by impulse / mass (impulse in N·s).
    void AddImpulse(glm::vec3 impulse);
    /// True while this body is in a PhysicsWorld (active, enabled, world attached).
    bool InPhysicsWorld() const;

    /// Joins the world's physics.
    void OnActivate() override;
    /// Leaves the world's physics.
    void OnDeactivate() override;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::WorldImpl;
    friend class physics_detail::BodyBuilder;      // a new body takes the velocity and force set so far
    friend class physics_detail::QueryOnlyWorld;   // a ghost's velocity, worked out when asked for
    friend class physics_detail::SimulationWorld;  // the write-back after a step
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    glm::vec3 force_{0.0f};
    bool velocityDirty_ = false;  // set by game code; pushed to the simulation before the step
    /// Takes in the velocity the last step left pending (query-only bodies) before a setter changes it.
    void SettleVelocity();
    PhysicsWorld* physics_ = nullptr;
    physics_detail::BodyRecord* record_ = nullptr;  // owned by physics_
};

}  // namespace echo
