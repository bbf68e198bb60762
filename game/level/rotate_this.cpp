/*
 * Turns its object about one axis on each physics step, by speed times step length: 5 degrees per
 * second over 0.02 s adds 0.1 degrees.
 */
#include "game/level/rotate_this.h"

#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(RotateThis, ECHO_FIELD(rotateSpeed), ECHO_FIELD(rotateYpos))

void RotateThis::OnPhysicsStep() {
    const float degrees = rotateSpeed * static_cast<float>(GetWorld().FixedDeltaTime());
    GetTransform().Rotate(rotateYpos ? glm::vec3(degrees, 0.0f, 0.0f) : glm::vec3(0.0f, degrees, 0.0f));
}

}  // namespace echo::game
