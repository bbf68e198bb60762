/*
 * Swings the local height along a sine around the height recorded in OnStart, advancing in fixed
 * physics steps.
 */
#include "game/level/bob_this.h"

#include <cmath>

#include <glm/vec3.hpp>

#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(BobThis, ECHO_FIELD(amplitude), ECHO_FIELD(period))

void BobThis::OnStart() {
    restHeight_ = GetTransform().LocalPosition().y;
}

void BobThis::OnPhysicsStep() {
    // The negated test also turns away a NaN period, which "period <= 0" would let through.
    if (!(period > 0.0f)) return;
    // Wrapping at a full period keeps the number small without a jump, as the sine repeats there.
    elapsed_ = std::fmod(elapsed_ + GetWorld().FixedDeltaTime(), static_cast<double>(period));
    constexpr double kTurn = 6.283185307179586;
    glm::vec3 at = GetTransform().LocalPosition();
    // Computed from the rest height, so errors never add up. With amplitude 0.15 and period 2, 0.5
    // s gives +0.15 and 1.5 s gives -0.15.
    at.y = restHeight_ + amplitude * static_cast<float>(std::sin(kTurn * elapsed_ / period));
    GetTransform().SetLocalPosition(at);
}

}  // namespace echo::game
