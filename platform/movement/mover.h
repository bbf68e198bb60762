#pragma once
// The character's feet: senses the ground under the capsule and moves the rigid body at the
// velocity the walker controller asks for. The capsule is lifted by stepHeight so it never drags
// on the floor: the body floats on its ground sensor, which climbs small steps, follows slopes and
// rides over the seams between adjacent boxes without a bump.

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics_world.h"

namespace echo {

class CapsuleCollider;
class Rigidbody;

/// Ground sensing and body driving for a character whose object origin is at its feet. Needs a
/// Rigidbody and a CapsuleCollider on the same object; it does nothing on its own each step, the
/// WalkerController calls it. Disabled, it neither senses nor drives.
class Mover : public Component {
    ECHO_COMPONENT(Mover)

    /// Highest ledge, in metres, that the character walks up without jumping.
    float stepHeight = 0.35f;
    /// Radius of the ground sensor's sphere as a share of the capsule radius: the character still
    /// stands on an edge while its centre is this close past it.
    float sensorRadiusModifier = 0.5f;
    /// How far below the feet, in metres, the ground is followed while standing (walking down steps
    /// and slopes without taking off).
    float groundSnapDistance = 0.35f;
    /// Layers the ground sensor sees (the character's own hierarchy is always skipped).
    std::uint32_t groundMask = kDefaultRaycastMask;
    /// Lifts the capsule's bottom by stepHeight when the mover starts (the floor never touches it)
    /// and makes it frictionless (walls do not hold the character up).
    bool adjustCollider = true;

    /// Senses the ground from the capsule's middle down to reachBelowFeet metres under the feet
    /// (clamped to at least 0). Call once per physics step before SetVelocity.
    void CheckForGround(float reachBelowFeet);
    /// True when the last check found ground within reach and no higher than stepHeight above the feet.
    bool IsGrounded() const { return grounded_; }
    /// Surface normal of the ground found by the last check ((0,1,0) when none).
    glm::vec3 GetGroundNormal() const { return groundNormal_; }
    /// World point of the ground under the feet found by the last check.
    glm::vec3 GetGroundPoint() const { return groundPoint_; }
    /// Height of the ground above the feet (negative: below) at the last check; 0 when none.
    float GetGroundOffset() const { return groundOffset_; }
    /// The object the ground belongs to, or nullptr.
    Object* GetGroundObject() const { return groundObject_.Get(); }
    /// Angle in degrees between the ground normal and world up (0 when no ground).
    float GetGroundAngle() const;
    /// How fast the ground under the feet moves through the coming step (m/s): the point velocity
    /// of a kinematic body found by the last check, from the velocities its mover set for this
    /// step (turning included); zero on static ground or none.
    glm::vec3 GetGroundVelocity() const;
    /// The ground's velocity that the last SetVelocityOnGround added to the body's own (m/s):
    /// standing on a moving body, the body's velocity is the character's own plus this.
    glm::vec3 GetCarriedVelocity() const { return carried_; }

    /// Makes the body move at velocity (m/s) through the coming physics step; the world's gravity
    /// on the body is cancelled so the body moves exactly as asked unless something blocks it.
    void SetVelocity(const glm::vec3& velocity);
    /// Like SetVelocity with the vertical part replaced so that the feet reach the ground at the end
    /// of the step, where the horizontal velocity takes them (plain SetVelocity when not grounded).
    /// horizontalVelocity is relative to the ground: a moving ground's velocity is added, so the
    /// character rides it without sliding. Returns the vertical speed of following the ground there
    /// (m/s; the slope's share of the motion).
    float SetVelocityOnGround(const glm::vec3& horizontalVelocity);
    /// The body's velocity now (what the last step actually did, blocked parts removed).
    glm::vec3 GetBodyVelocity() const;
    /// The rigid body this mover drives (nullptr when the object has none).
    Rigidbody* Body() const;
    /// The capsule of the character (nullptr when the object has none).
    CapsuleCollider* Capsule() const;

    void OnStart() override;
    /// Disabled, the capsule gets back its authored shape, so that a frozen character stands on its
    /// feet instead of sinking by stepHeight; enabled again, it is lifted again.
    void OnEnabledChanged(bool enabled) override;

private:
    struct GroundSample {
        glm::vec3 point{0.0f};
        glm::vec3 normal{0.0f, 1.0f, 0.0f};
        Object* object = nullptr;
    };
    /// The ground straight below feet within reach (a ray; near box edges the flat top beside it).
    std::optional<GroundSample> SampleGround(const glm::vec3& feet, float reach) const;
    void FindParts();
    float StepSeconds() const;
    float SensorRadius() const;
    float SensorOriginHeight() const;

    Ref<Rigidbody> body_;
    Ref<CapsuleCollider> capsule_;
    Ref<Object> groundObject_;
    glm::vec3 groundNormal_{0.0f, 1.0f, 0.0f};
    glm::vec3 groundPoint_{0.0f};
    glm::vec3 carried_{0.0f};  // the ground velocity added in the last step
    float groundOffset_ = 0.0f;
    float capsuleRadius_ = 0.35f;
    float capsuleTop_ = 2.0f;  // height of the capsule's top above the feet
    bool grounded_ = false;
    bool adjusted_ = false;
    // The capsule as authored and as lifted at start (lifted_: OnStart lifted it).
    bool lifted_ = false;
    float authoredHeight_ = 2.0f;
    float authoredCenterY_ = 1.0f;
    float liftedHeight_ = 2.0f;
    float liftedCenterY_ = 1.0f;
};

}  // namespace echo
