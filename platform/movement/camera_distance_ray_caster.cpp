/*
 * Places the camera on the line from a target point to its wanted position, as far out as
 * obstacles allow. OnStart splits the starting local offset into a direction and a length;
 * OnLateFrame turns these back into a world point through the parent, casts toward it and sets the
 * camera's world position. currentDistance_ carries over between frames, which is what makes the
 * way back out gradual.
 */
#include "platform/movement/camera_distance_ray_caster.h"

#include <algorithm>
#include <cmath>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/movement/camera_controller.h"

namespace echo {

ECHO_REFLECT(CameraDistanceRayCaster, ECHO_FIELD(cameraTargetTransform), ECHO_FIELD(layerMask),
             ECHO_FIELD(minimumDistanceFromObstacles), ECHO_FIELD(sphereRadius), ECHO_FIELD(smoothingFactor),
             ECHO_FIELD(distanceScale))

Object* CameraDistanceRayCaster::Target() const {
    // An explicit target wins, then the nearest ancestor with a CameraController, then the direct
    // parent.
    if (Object* target = cameraTargetTransform.Get()) return target;
    Object* parent = GetObject().Parent();
    if (!parent) return nullptr;
    for (Object* o = parent; o; o = o->Parent()) {
        if (o->GetComponent<CameraController>()) return o;
    }
    return parent;
}

void CameraDistanceRayCaster::OnStart() {
    const Object* target = Target();
    const Object* parent = GetObject().Parent();
    // Leaves started_ false, so OnLateFrame does nothing.
    if (!target || !parent) return;
    // The wanted camera place, kept in the parent's space so the rig's turning carries it round.
    const glm::vec3 wanted = GetTransform().LocalPosition();
    const float len = glm::length(wanted);
    // An offset of (0, 0, -4) gives direction (0, 0, -1) and length 4; a near-zero offset has no
    // direction to normalize.
    localDirection_ = len > 1e-6f ? wanted / len : glm::vec3(0.0f, 0.0f, -1.0f);
    wantedDistance_ = len;
    currentDistance_ = len;
    started_ = true;
}

std::optional<float> CameraDistanceRayCaster::BlockedDistance(glm::vec3 origin, glm::vec3 dir, float length,
                                                              float radius, const Object* root) const {
    // A collider the camera may pass is stepped through: a cast that starts inside it does not
    // report it, so the next cast begins just beyond where the last one met it.
    constexpr int kMaxPasses = 4;
    constexpr float kStep = 0.05f;
    float travelled = 0.0f;
    for (int pass = 0; pass < kMaxPasses && travelled < length; ++pass) {
        const glm::vec3 from = origin + dir * travelled;
        const float left = length - travelled;
        const auto hit = radius > 0.0f
                             ? SphereCast(GetWorld(), from, radius, dir, left, layerMask, TriggerHits::Ignore, root)
                             : Raycast(GetWorld(), from, dir, left, layerMask, TriggerHits::Ignore, root);
        if (!hit) return std::nullopt;
        // The result counts from origin, not from this pass's start: passing a collider at 1.0 and
        // then being blocked 2.0 further on gives 1.05 + 2.0 = 3.05.
        if (!passThrough || !hit->object || !passThrough(*hit->object)) return travelled + hit->distance;
        travelled += hit->distance + kStep;
    }
    // Reached also when every pass met a passable collider; the caller then uses the full
    // distance.
    return std::nullopt;
}

void CameraDistanceRayCaster::OnLateFrame() {
    if (!started_) return;
    const Object* target = Target();
    const Object* parent = GetObject().Parent();
    if (!target || !parent) return;
    const Transform& parentTransform = parent->GetTransform();
    const float scale = std::isfinite(distanceScale) ? std::clamp(distanceScale, 0.0f, 10.0f) : 1.0f;
    // Built from the stored offset, not the current local position, which the last line here
    // overwrites each frame.
    const glm::vec3 wantedWorld = parentTransform.TransformPoint(localDirection_ * (wantedDistance_ * scale));
    const glm::vec3 origin = target->GetTransform().WorldPosition();
    const glm::vec3 toWanted = wantedWorld - origin;
    const float fullDistance = glm::length(toWanted);
    // The negated comparison also catches NaN, before the division below.
    if (!(fullDistance > 1e-5f) || !std::isfinite(fullDistance)) return;
    const glm::vec3 dir = toWanted / fullDistance;

    // The character's own hierarchy never blocks its camera.
    const Object* root = &GetObject();
    while (root->Parent()) root = root->Parent();
    const float radius = std::max(sphereRadius, 0.0f);
    float allowed = fullDistance;
    if (const auto blocked = BlockedDistance(origin, dir, fullDistance, radius, root))
        allowed = std::clamp(*blocked - std::max(minimumDistanceFromObstacles, 0.0f), 0.0f, fullDistance);

    if (allowed < currentDistance_) {
        // Moving in is immediate: the camera is never inside a wall, not even for one frame.
        currentDistance_ = allowed;
    } else {
        const float dt = static_cast<float>(GetWorld().FrameTime());
        const float k = std::clamp(smoothingFactor * dt, 0.0f, 1.0f);
        // With smoothingFactor 25 and a 0.016 s frame, k is 0.4, so a camera at 2 with 4 allowed
        // moves to 2.8. Capping k at 1 keeps a long frame from overshooting.
        currentDistance_ += (allowed - currentDistance_) * k;
        if (allowed - currentDistance_ < 1e-4f) currentDistance_ = allowed;
    }
    GetTransform().SetWorldPosition(origin + dir * currentDistance_);
}

}  // namespace echo
