#pragma once
// The run's input record: eight button flags, two look values and a direction, filled once per
// frame by the InputManager on the same object and read by the movement and camera adapters.

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo::game {

class InputData : public Component {
    ECHO_COMPONENT(InputData)

    /// Left button held.
    bool left = false;
    /// Right button held.
    bool right = false;
    /// Forward button held.
    bool fwd = false;
    /// Backward button held.
    bool bck = false;
    /// Jump button held.
    bool jump = false;
    /// Run button held.
    bool run = false;
    /// Up button held.
    bool up = false;
    /// Down button held.
    bool down = false;
    /// Horizontal camera-turn amount for this frame.
    float look_x = 0.0f;
    /// Vertical camera-turn amount for this frame.
    float look_y = 0.0f;
    /// Sum of the unit vectors of the held direction buttons (left -X, right +X, up +Y, down -Y,
    /// forward +Z, back -Z).
    glm::vec3 direction{0.0f};

    /// Sets the eight buttons to false and both look values to 0 (direction stays).
    void ResetInput();
    /// Sets only the eight buttons to false.
    void ResetButtons();
};

}  // namespace echo::game
