#pragma once
// A bounce pad: the player who lands or steps on it is thrown straight up, high enough that the
// feet rise bounceHeight metres above the pad under the walker's own gravity, keeping the way it
// was going. Still ground: it needs no body and costs nothing while nobody is on it.

#include "game/level/player_contact.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo::game {

class BouncePad : public Component {
    ECHO_COMPONENT(BouncePad)

    /// Metres the feet rise above the pad's top.
    float bounceHeight = 4.0f;

    /// The take-off speed (m/s) that lifts the feet height metres at gravity m/s² in steps of dt
    /// seconds, as the walker moves them (each step's speed, then gravity).
    static float LaunchSpeed(float height, float gravity, float dt);

    /// Throws the player standing on the pad.
    void OnPhysicsStep() override;

private:
    PlayerContact player_;
};

}  // namespace echo::game
