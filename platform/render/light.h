#pragma once
// The sun: a directional light along its object's forward axis, plus the scene's ambient light.

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

/// The scene's sun. Light travels along the object's +Z; the first active one lights the scene.
/// Without one the renderer uses a warm afternoon sun from the upper left.
class Light : public Component {
    ECHO_COMPONENT(Light)

public:
    /// Colour of the sunlight.
    Color color{1.0f, 0.91f, 0.77f, 1.0f};
    /// Strength of the sunlight (1: the colour as given).
    float intensity = 0.88f;
    /// Colour of the light that reaches every surface from the sky.
    Color ambientColor{0.75f, 0.82f, 0.97f, 1.0f};
    /// Strength of the ambient light.
    float ambientIntensity = 0.8f;
    /// Whether the sun throws shadows.
    bool shadows = true;

    /// Adds itself to the world's lights.
    void OnActivate() override;
    /// Leaves the world's lights.
    void OnDeactivate() override;
};

}  // namespace echo
