/*
 * Turns an object about world up toward its walker's horizontal velocity, by a limited angle per
 * late frame. The current heading is read from the transform each time, so no angle is stored and
 * turns made elsewhere are picked up.
 */
#include "platform/movement/model_turner.h"

#include <cmath>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/movement/walker_controller.h"

namespace echo {

ECHO_REFLECT(ModelTurner, ECHO_FIELD(controller), ECHO_FIELD(turnSpeed), ECHO_FIELD(minimumSpeed))

void ModelTurner::OnStart() {
    if (!controller) controller = GetObject().GetComponentInParent<WalkerController>();
}

void ModelTurner::OnLateFrame() {
    if (!controller) controller = GetObject().GetComponentInParent<WalkerController>();
    const WalkerController* walker = controller.Get();
    // A stopped walker (death, finish) leaves the model as the game turned it.
    if (!walker || !walker->IsActiveAndEnabled()) return;
    const glm::vec3 v = walker->GetVelocity();
    const float speed = std::sqrt(v.x * v.x + v.z * v.z);
    // The fixed floor matters when minimumSpeed is 0: a zero velocity has no heading, and atan2
    // would answer 0 and turn the model to +Z.
    if (!(speed >= minimumSpeed) || speed < 1e-4f) return;

    Transform& t = GetTransform();
    const glm::vec3 f = t.Forward();
    const float current = std::sqrt(f.x * f.x + f.z * f.z) > 1e-5f ? glm::degrees(std::atan2(f.x, f.z)) : 0.0f;
    const float target = glm::degrees(std::atan2(v.x, v.z));
    float delta = std::fmod(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    if (delta <= -180.0f) delta += 360.0f;
    const float maxStep = turnSpeed * static_cast<float>(GetWorld().FrameTime());
    float yaw = target;
    // At 720 degrees per second a 0.02 s frame allows 14.4 degrees; a non-finite step goes
    // straight to the target.
    if (std::isfinite(maxStep) && std::fabs(delta) > maxStep) yaw = current + (delta > 0.0f ? maxStep : -maxStep);
    if (std::isnan(yaw)) return;
    t.SetWorldRotation(QuatFromEuler(glm::vec3(0.0f, yaw, 0.0f)));
}

}  // namespace echo
