#include "game/level/piston.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(Piston, ECHO_FIELD(travel), ECHO_FIELD(extendTime), ECHO_FIELD(holdTime), ECHO_FIELD(retractTime),
             ECHO_FIELD(restTime), ECHO_FIELD(phase), ECHO_FIELD(pushSpeed), ECHO_FIELD(pushLift))

namespace {

double Span(float v) {
    return std::isfinite(v) && v > 0.0f ? v : 0.0;
}

double Ease(double u) {
    return u * u * (3.0 - 2.0 * u);
}

}  // namespace

double Piston::CycleSeconds() const {
    return Span(extendTime) + Span(holdTime) + Span(retractTime) + Span(restTime);
}

double Piston::ExtensionAt(double t) const {
    const double cycle = CycleSeconds();
    if (!(cycle > 0.0)) return 0.0;
    double at = std::fmod(t + (std::isfinite(phase) ? phase : 0.0f), cycle);
    if (at < 0.0) at += cycle;
    const double out = Span(extendTime), hold = Span(holdTime), back = Span(retractTime);
    if (at < out) return Ease(at / out);
    at -= out;
    if (at < hold) return 1.0;
    at -= hold;
    if (at < back) return 1.0 - Ease(at / back);
    return 0.0;
}

PiecePose Piston::PoseAt(double t) const {
    PiecePose pose = StartPose();
    if (std::isfinite(travel.x + travel.y + travel.z)) pose.position += travel * static_cast<float>(ExtensionAt(t));
    return pose;
}

void Piston::OnTriggerEnter(Object& other) {
    if (!PlayerContact::IsPlayer(other)) return;
    const glm::vec3 at = other.GetTransform().WorldPosition();
    const glm::vec3 moving = PointVelocity(at);
    // Only a stroke toward the player knocks it; walking into a resting or retreating head does not.
    if (glm::dot(glm::vec3(moving.x, 0.0f, moving.z), glm::vec3(moving.x, 0.0f, moving.z)) < 0.04f) return;
    if (glm::dot(moving, at - GetTransform().WorldPosition()) < 0.0f) return;
    // A head faster than the knock would catch the player again and shove it on: clear it at once.
    const float speed = std::max(pushSpeed, 1.1f * glm::length(glm::vec3(moving.x, 0.0f, moving.z)));
    player_.Push(GetWorld(), moving, speed, pushLift);
}

}  // namespace echo::game
