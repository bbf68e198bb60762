/*
 * While the player stands on the pad, each physics step hands its walker an upward speed worked
 * out from that walker's gravity and the fixed step.
 */
#include "game/level/bounce_pad.h"

#include <cmath>

#include <glm/vec3.hpp>

#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/movement/walker_controller.h"

namespace echo::game {

ECHO_REFLECT(BouncePad, ECHO_FIELD(bounceHeight))

float BouncePad::LaunchSpeed(float height, float gravity, float dt) {
    // Written as negations so that NaN fails too; the 0 makes OnPhysicsStep skip the launch.
    if (!(height > 0.0f) || !(gravity > 0.0f) || !std::isfinite(height + gravity)) return 0.0f;
    // Step by step the feet climb v·dt, then (v − g·dt)·dt, …: about v²/2g + v·dt/2 in all.
    const double g = gravity, h = height, half = g * dt / 2.0;
    // The positive root of v²/2g + v·dt/2 = h: height 4, gravity 20 and dt 0.02 give half = 0.2
    // and a speed of about 12.45.
    return static_cast<float>(std::sqrt(half * half + 2.0 * g * h) - half);
}

void BouncePad::OnPhysicsStep() {
    World& world = GetWorld();
    if (!player_.StandsOn(world, GetObject())) return;
    WalkerController* walker = player_.PlayerWalker(world);
    if (!walker) return;
    const glm::vec3 going = walker->GetVelocity();
    const float up = LaunchSpeed(bounceHeight, walker->gravity, static_cast<float>(world.FixedDeltaTime()));
    if (up <= 0.0f) return;
    walker->Launch(glm::vec3(going.x, up, going.z));
}

}  // namespace echo::game
