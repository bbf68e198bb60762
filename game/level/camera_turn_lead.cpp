#include "game/level/camera_turn_lead.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/movement/camera_distance_ray_caster.h"

namespace echo::game {

ECHO_REFLECT(CameraTurnLead, ECHO_FIELD(target), ECHO_FIELD(leadShare), ECHO_FIELD(maxLeadDegrees),
             ECHO_FIELD(minimumSpeed), ECHO_FIELD(easing), ECHO_FIELD(pullBackShare), ECHO_FIELD(pullBackSpeed))

void CameraTurnLead::OnLateFrame() {
    if (!target) target = Ref<Object>(GetWorld().FindWithTag("Player"));
    const Object* player = target.Get();
    const Object* pivot = GetObject().Parent();
    if (!player || !pivot) return;
    const float dt = static_cast<float>(GetWorld().FrameTime());
    const glm::vec3 feet = player->GetTransform().WorldPosition();
    glm::vec3 moved = haveLast_ ? feet - lastFeet_ : glm::vec3(0.0f);
    lastFeet_ = feet;
    haveLast_ = true;
    moved.y = 0.0f;
    float wanted = 0.0f;
    float wantedBack = 1.0f;
    glm::vec3 facing = pivot->GetTransform().Forward();
    facing.y = 0.0f;
    const float speed = dt > 0.0f ? glm::length(moved) / dt : 0.0f;
    // A jump of many metres in a frame is a teleport or a respawn, not running.
    if (speed > minimumSpeed && speed < 40.0f && glm::length(facing) > 1e-4f) {
        const glm::vec3 f = glm::normalize(facing);
        const glm::vec3 m = glm::normalize(moved);
        // World is left-handed with +Y up: a positive angle turns from +Z toward +X (to the right).
        const float angle = glm::degrees(std::atan2(f.z * m.x - f.x * m.z, glm::dot(f, m)));
        const float toward = std::clamp(-glm::dot(f, m), 0.0f, 1.0f);
        // Running back toward the camera, turning would not show the way: drawing back does.
        wanted = std::clamp(angle * leadShare, -maxLeadDegrees, maxLeadDegrees) * (1.0f - toward);
        wantedBack = 1.0f + pullBackShare * toward * std::clamp(speed / pullBackSpeed, 0.0f, 1.0f);
    }
    const float k = std::clamp(easing * dt, 0.0f, 1.0f);
    lead_ += (wanted - lead_) * k;
    pullBack_ += (wantedBack - pullBack_) * k;
    for (Object* child : GetObject().Children())
        if (auto* caster = child->GetComponent<CameraDistanceRayCaster>()) caster->distanceScale = pullBack_;
    GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(lead_), glm::vec3(0.0f, 1.0f, 0.0f)));
}

}  // namespace echo::game
