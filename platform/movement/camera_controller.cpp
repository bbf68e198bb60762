/*
 * Keeps a yaw and pitch in degrees, moves them by input and by requested turns, and writes them to
 * the transform as a world rotation. Each late frame first checks whether the rotation was changed
 * from outside, then applies input, then the running turn, then places the rig on its parent, and
 * last shows the angles, eased or directly. yaw_ and pitch_ are the goal while shownYaw_ and
 * shownPitch_ are what is displayed, so easing never feeds back into control.
 */
#include "platform/movement/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/movement/camera_input_source.h"

namespace echo {

ECHO_REFLECT(CameraController, ECHO_FIELD(cameraSpeed), ECHO_FIELD(upperVerticalLimit), ECHO_FIELD(lowerVerticalLimit),
             ECHO_FIELD(smoothCameraRotation), ECHO_FIELD(cameraSmoothingFactor), ECHO_FIELD(cameraInput),
             ECHO_FIELD(lowestHeight))

namespace {

/// An angle in degrees brought into (-180, 180].
float WrapAngle(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    // fmod leaves a value within (-360, 360), so one correction is enough: 270 becomes -90, and
    // -180 becomes 180.
    float w = std::fmod(degrees, 360.0f);
    if (w > 180.0f) w -= 360.0f;
    if (w <= -180.0f) w += 360.0f;
    return w;
}

/// Moves angle toward target by at most maxStep degrees along the shorter way round.
float StepAngle(float angle, float target, float maxStep) {
    const float delta = WrapAngle(target - angle);
    // Returns the target itself on the last step, which lets the caller detect arrival by exact
    // comparison. From 170 toward -170 the delta is 20, so a step of 5 gives 175 rather than
    // turning back through 0.
    if (std::fabs(delta) <= maxStep) return target;
    return angle + (delta > 0.0f ? maxStep : -maxStep);
}

float SaneInput(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

}  // namespace

// Pitch is positive downward, so the upper limit becomes the negative bound. Both limits are
// forced into 0..89, which keeps the bounds ordered for std::clamp and the view off the vertical,
// where yaw can't be read from the forward direction. A non-finite limit counts as 0.
float CameraController::ClampPitch(float pitch) const {
    const float up = std::clamp(std::isfinite(upperVerticalLimit) ? upperVerticalLimit : 0.0f, 0.0f, 89.0f);
    const float down = std::clamp(std::isfinite(lowerVerticalLimit) ? lowerVerticalLimit : 0.0f, 0.0f, 89.0f);
    return std::clamp(pitch, -up, down);
}

void CameraController::ReadAnglesFromTransform() {
    const glm::vec3 f = GetTransform().Forward();
    const float flat = std::sqrt(f.x * f.x + f.z * f.z);
    // Looking almost straight up or down, the horizontal part is too short to give a heading, so
    // the previous yaw stays.
    if (flat > 1e-5f) yaw_ = WrapAngle(glm::degrees(std::atan2(f.x, f.z)));
    pitch_ = ClampPitch(glm::degrees(std::asin(std::clamp(-f.y, -1.0f, 1.0f))));
    shownYaw_ = yaw_;
    shownPitch_ = pitch_;
}

void CameraController::ApplyRotation() {
    Transform& t = GetTransform();
    t.SetWorldRotation(QuatFromEuler(glm::vec3(shownPitch_, shownYaw_, 0.0f)));
    // Read back from the transform so that the next frame compares against the rotation as the
    // transform reports it.
    written_ = t.WorldRotation();
    haveWritten_ = true;
}

void CameraController::FollowParent() {
    Transform& t = GetTransform();
    // Restored first each frame, since the height limit below may have moved the rig off its
    // place; without this it would not return to its parent.
    t.SetLocalPosition(restLocalPosition_);
    if (std::isnan(lowestHeight)) return;
    glm::vec3 at = t.WorldPosition();
    // Only the height is held: with a limit of -5, a rig carried down to -8 stays at -5 but still
    // follows sideways.
    if (at.y < lowestHeight) {
        at.y = lowestHeight;
        t.SetWorldPosition(at);
    }
}

void CameraController::OnStart() {
    if (!cameraInput) cameraInput = GetComponent<CameraInputSource>();
    restLocalPosition_ = GetTransform().LocalPosition();
    ReadAnglesFromTransform();
    ApplyRotation();
}

void CameraController::OnLateFrame() {
    if (!cameraInput) cameraInput = GetComponent<CameraInputSource>();
    if (haveWritten_) {
        // Someone else turned the rig (a respawn, a scene binding): carry on from there.
        const glm::quat now = GetTransform().WorldRotation();
        // A quaternion and its negation are the same rotation, hence the absolute value. The
        // tolerance lets differences below roughly 0.16 degrees pass as rounding.
        if (std::fabs(glm::dot(now, written_)) < 1.0f - 1e-6f) {
            ReadAnglesFromTransform();
            turning_ = false;
        }
    }
    const float dt = static_cast<float>(GetWorld().FrameTime());
    if (const CameraInputSource* input = cameraInput.Get(); input && input->IsActiveAndEnabled()) {
        // An input of 1 at speed 250 over a 0.02 s frame turns 5 degrees.
        yaw_ = WrapAngle(yaw_ + SaneInput(input->GetHorizontalCameraInput()) * cameraSpeed * dt);
        pitch_ = ClampPitch(pitch_ + SaneInput(input->GetVerticalCameraInput()) * cameraSpeed * dt);
    }
    if (turning_) {
        const float maxStep = turnSpeed_ * dt;
        yaw_ = WrapAngle(StepAngle(yaw_, turnYaw_, maxStep));
        pitch_ = ClampPitch(StepAngle(pitch_, turnPitch_, maxStep));
        if (WrapAngle(turnYaw_ - yaw_) == 0.0f && pitch_ == turnPitch_) turning_ = false;
    }
    FollowParent();
    if (smoothCameraRotation) {
        // A factor of 25 over 0.02 s closes half the remaining gap; the cap at 1 stops a long
        // frame from overshooting.
        const float k = std::clamp(cameraSmoothingFactor * dt, 0.0f, 1.0f);
        // Easing the wrapped difference takes the short way across ±180.
        shownYaw_ = WrapAngle(shownYaw_ + WrapAngle(yaw_ - shownYaw_) * k);
        shownPitch_ = shownPitch_ + (pitch_ - shownPitch_) * k;
    } else {
        shownYaw_ = yaw_;
        shownPitch_ = pitch_;
    }
    ApplyRotation();
}

void CameraController::TurnTowardDirection(glm::vec3 worldDirection, float degreesPerSecond) {
    const float len = glm::length(worldDirection);
    // Written as a negated test so that a NaN length is rejected too.
    if (!(len > 1e-6f) || !std::isfinite(len)) return;
    if (std::isnan(degreesPerSecond) || degreesPerSecond <= 0.0f) return;
    const glm::vec3 d = worldDirection / len;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    const float targetYaw = flat > 1e-5f ? WrapAngle(glm::degrees(std::atan2(d.x, d.z))) : yaw_;
    const float targetPitch = ClampPitch(glm::degrees(std::asin(std::clamp(-d.y, -1.0f, 1.0f))));
    if (std::isinf(degreesPerSecond)) {
        // At once, even while disabled (the finish turns the camera after taking control away).
        yaw_ = shownYaw_ = targetYaw;
        pitch_ = shownPitch_ = targetPitch;
        turning_ = false;
        ApplyRotation();
        return;
    }
    // A finite turn is only recorded here; OnLateFrame carries it out, and a later call replaces
    // it.
    turnYaw_ = targetYaw;
    turnPitch_ = targetPitch;
    turnSpeed_ = degreesPerSecond;
    turning_ = true;
}

glm::vec3 CameraController::GetFacingDirection() const {
    return GetTransform().Forward();
}

glm::vec3 CameraController::GetStrafeDirection() const {
    const glm::vec3 f = GetTransform().Forward();
    glm::vec3 flat{f.x, 0.0f, f.z};
    const float len = glm::length(flat);
    // With no usable horizontal part the heading comes from yaw_, which already yields a unit
    // vector: 90 degrees gives +X.
    if (len < 1e-5f) {
        const float yaw = glm::radians(yaw_);
        return {std::sin(yaw), 0.0f, std::cos(yaw)};
    }
    return flat / len;
}

}  // namespace echo
