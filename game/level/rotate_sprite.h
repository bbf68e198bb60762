#pragma once
// Spins a flat picture at a constant speed about its own Z axis (loading rings, sparkles).

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo::game {

class RotateSprite : public Component {
    ECHO_COMPONENT(RotateSprite)

    /// Degrees per second.
    float rotationSpeed = 50.0f;

    void OnPhysicsStep() override;
};

}  // namespace echo::game
