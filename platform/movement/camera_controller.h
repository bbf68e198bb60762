#pragma once
// The third-person camera rig's pivot ("CameraControls"): turns with the camera input source
// (yaw around world up, pitch within limits) and can be turned toward a direction.

#include <limits>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {

class CameraInputSource;

/// Orbit control on the rig pivot; the camera sits on a child behind it. Turns each frame after
/// the game's frame hooks. Disabled, it stops turning with input and with finite-speed turns
/// (TurnTowardDirection at unlimited speed still turns at once).
class CameraController : public Component {
    ECHO_COMPONENT(CameraController)

    /// A turning speed that turns at once.
    static constexpr float kUnlimitedSpeed = std::numeric_limits<float>::infinity();

    /// Degrees per second per unit of camera input.
    float cameraSpeed = 250.0f;
    /// Highest look-up angle in degrees above level.
    float upperVerticalLimit = 60.0f;
    /// Lowest look-down angle in degrees below level.
    float lowerVerticalLimit = 60.0f;
    /// Eases the turn toward the input instead of following it at once.
    bool smoothCameraRotation = false;
    /// How quickly the eased turn catches up (per second), with smoothCameraRotation.
    float cameraSmoothingFactor = 25.0f;
    /// Input source; the first CameraInputSource on this object when unset.
    Ref<CameraInputSource> cameraInput;
    /// The rig stops following its parent (the character) below this world height: a body that
    /// falls into the void drops out of view instead of dragging the camera after it. The rig's
    /// place on its parent is kept from its start, so it follows again once the parent is back up.
    float lowestHeight = -std::numeric_limits<float>::infinity();

    /// Turns the camera toward worldDirection (yaw, and pitch within the limits) at
    /// degreesPerSecond; kUnlimitedSpeed turns at once (before this call returns). Zero or invalid
    /// directions and zero, negative or NaN speeds are ignored.
    void TurnTowardDirection(glm::vec3 worldDirection, float degreesPerSecond);
    /// The rig's forward direction in the world.
    glm::vec3 GetFacingDirection() const;
    /// The rig's forward direction on the ground plane (unit length).
    glm::vec3 GetStrafeDirection() const;
    /// Current yaw in degrees (0 = +Z, 90 = +X).
    float Yaw() const { return yaw_; }
    /// Current pitch in degrees (+ looks down).
    float Pitch() const { return pitch_; }
    /// True while a finite-speed turn toward a direction is in progress.
    bool IsTurning() const { return turning_; }

    void OnStart() override;
    void OnLateFrame() override;

private:
    void ReadAnglesFromTransform();
    void ApplyRotation();
    void FollowParent();
    float ClampPitch(float pitch) const;

    float yaw_ = 0.0f;
    float pitch_ = 0.0f;
    float shownYaw_ = 0.0f;  // what the transform shows (eased toward yaw_/pitch_ when smoothing)
    float shownPitch_ = 0.0f;
    glm::quat written_{1.0f, 0.0f, 0.0f, 0.0f};  // the rotation this controller last wrote
    bool haveWritten_ = false;
    bool turning_ = false;
    float turnYaw_ = 0.0f;
    float turnPitch_ = 0.0f;
    float turnSpeed_ = 0.0f;
    glm::vec3 restLocalPosition_{0.0f};  // the rig's place on its parent at start
};

}  // namespace echo
