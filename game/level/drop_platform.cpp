/*
 * Runs the whole drop from one piece of state, the step at which the platform was set off, with -1
 * for at rest. BeforePlace changes that state and shakes the look; PoseAt only reads it and
 * computes the pose from elapsed time, so the fall is not accumulated step by step.
 */
#include "game/level/drop_platform.h"

#include <algorithm>
#include <cmath>

#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(DropPlatform, ECHO_FIELD(dropDelay), ECHO_FIELD(returnTime), ECHO_FIELD(fallAcceleration),
             ECHO_FIELD(fallDistance), ECHO_FIELD(look), ECHO_FIELD(shake))

namespace {

float NonNegative(float v) {
    return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}

}  // namespace

bool DropPlatform::HasReturn() const {
    return std::isfinite(dropDelay) && dropDelay >= 0.0f && std::isfinite(returnTime) && returnTime > 0.0f;
}

double DropPlatform::RoundTripSeconds() const {
    return static_cast<double>(NonNegative(dropDelay)) + NonNegative(returnTime);
}

double DropPlatform::SinceTriggered(double t) const {
    if (triggeredStep_ < 0) return -1.0;
    return t - static_cast<double>(triggeredStep_) * GetWorld().FixedDeltaTime();
}

PiecePose DropPlatform::PoseAt(double t) const {
    PiecePose pose = StartPose();
    const double since = SinceTriggered(t);
    const double fall = since - NonNegative(dropDelay);
    if (since < 0.0 || fall <= 0.0 || !HasReturn() || fall >= returnTime) return pose;
    // With the defaults, 1.6 s after the trigger fall is 1 s and drop is 0.5 * 18 * 1 = 9 m; the
    // 25 m limit is reached after about 1.67 s of falling.
    const double drop = 0.5 * NonNegative(fallAcceleration) * fall * fall;
    pose.position.y -= static_cast<float>(std::min(drop, static_cast<double>(NonNegative(fallDistance))));
    return pose;
}

void DropPlatform::BeforePlace(double t) {
    if (triggeredStep_ >= 0 && HasReturn() && SinceTriggered(t) >= RoundTripSeconds()) {
        // Back in its place at rest, and ready to be set off again.
        triggeredStep_ = -1;
        TeleportNextPlace();
    }
    // A running trigger is kept, so stepping off and on does not restart the delay. Coming after
    // the reset, this can set the platform off again in the same call.
    if (triggeredStep_ < 0 && player_.StandsOn(GetWorld(), GetObject())) triggeredStep_ = Steps();
    ShakeLook(SinceTriggered(t));
}

void DropPlatform::ShakeLook(double since) {
    Object* body = look.Get();
    if (!body) return;
    // Rest is read once, before any offset is added; a later reading could take a trembling
    // position for it.
    if (!lookRestKnown_) {
        lookRest_ = body->GetTransform().LocalPosition();
        lookRestKnown_ = true;
    }
    glm::vec3 at = lookRest_;
    const double delay = NonNegative(dropDelay);
    if (since >= 0.0 && since < delay && delay > 0.0) {
        // Stronger as the drop nears; a quick side-to-side that any frame rate shows.
        const double strength = NonNegative(shake) * (0.35 + 0.65 * since / delay);
        at.x += static_cast<float>(strength * std::sin(since * 70.0));
        at.z += static_cast<float>(strength * std::cos(since * 53.0));
    }
    // Untouched at rest, so the renderer keeps it with the still geometry.
    if (at != body->GetTransform().LocalPosition()) body->GetTransform().SetLocalPosition(at);
}

void DropPlatform::OnRestore() {
    triggeredStep_ = -1;
    // A negative time lies outside the tremble window, so the look returns to rest.
    ShakeLook(-1.0);
}

}  // namespace echo::game
