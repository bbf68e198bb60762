#pragma once
// Keeps the menu's stage in view on any screen: on a narrow (portrait) screen the camera widens
// its vertical field of view until the horizontal one reaches minHorizontalFov.

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo::game {

class MenuCamera : public Component {
    ECHO_COMPONENT(MenuCamera)

    /// The vertical field of view on a wide screen, in degrees.
    float fieldOfView = 50.0f;
    /// The narrowest horizontal field of view the stage needs, in degrees.
    float minHorizontalFov = 62.0f;

    /// Sets the Camera on this object for this frame's screen shape.
    void OnLateFrame() override;
};

/// The vertical field of view (degrees) that shows at least minHorizontalFov on a screen of
/// aspect (width / height), and never less than verticalFov.
float FitVerticalFov(float verticalFov, float minHorizontalFov, float aspect);

}  // namespace echo::game
