/*
 * Turns its object on each physics step; at 50 degrees per second, a 0.02 s step adds 1 degree.
 */
#include "game/level/rotate_sprite.h"

#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(RotateSprite, ECHO_FIELD(rotationSpeed))

void RotateSprite::OnPhysicsStep() {
    GetTransform().Rotate(glm::vec3(0.0f, 0.0f, rotationSpeed * static_cast<float>(GetWorld().FixedDeltaTime())));
}

}  // namespace echo::game
