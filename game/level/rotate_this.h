#pragma once
// Turns an object at a constant speed about its own up axis, or its own right axis (collectibles,
// decorations).

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo::game {

class RotateThis : public Component {
    ECHO_COMPONENT(RotateThis)

    /// Degrees per second.
    float rotateSpeed = 5.0f;
    /// Turns about the object's own right axis (X) instead of its up axis (Y).
    bool rotateYpos = false;

    void OnPhysicsStep() override;
};

}  // namespace echo::game
