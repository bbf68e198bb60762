#include "game/level/sweeper.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(Sweeper, ECHO_FIELD(arm), ECHO_FIELD(armLength), ECHO_FIELD(degreesPerSecond), ECHO_FIELD(phase),
             ECHO_FIELD(pushSpeed), ECHO_FIELD(pushLift))

void Sweeper::OnStart() {
    if (Object* bar = arm.Get(); bar && std::isfinite(armLength) && armLength > 0.0f) {
        // In the root's own units, so a scaled root still gets a bar armLength metres long.
        const float rootScale = GetTransform().LossyScale().x;
        glm::vec3 scale = bar->GetTransform().LocalScale();
        scale.x = rootScale != 0.0f ? armLength / rootScale : armLength;
        bar->GetTransform().SetLocalScale(scale);
    }
    TimedPiece::OnStart();
}

double Sweeper::CycleSeconds() const {
    if (!std::isfinite(degreesPerSecond) || std::fabs(degreesPerSecond) < 1e-3f) return 0.0;
    return 360.0 / std::fabs(degreesPerSecond);
}

PiecePose Sweeper::PoseAt(double t) const {
    PiecePose pose = StartPose();
    const double cycle = CycleSeconds();
    if (!(cycle > 0.0)) return pose;
    // The turn within one cycle, so the angle stays exact however long the level runs.
    const double within = std::fmod(t, cycle);
    const double degrees = (std::isfinite(phase) ? phase : 0.0) + degreesPerSecond * within;
    const glm::quat turn = glm::angleAxis(static_cast<float>(glm::radians(degrees)), glm::vec3(0.0f, 1.0f, 0.0f));
    pose.rotation = glm::normalize(turn * pose.rotation);
    return pose;
}

void Sweeper::OnTriggerEnter(Object& other) {
    if (!PlayerContact::IsPlayer(other)) return;
    player_.Push(GetWorld(), PointVelocity(other.GetTransform().WorldPosition()), pushSpeed, pushLift);
}

}  // namespace echo::game
