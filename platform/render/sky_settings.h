#pragma once
// The sky gradient and the fog that fades far things into the horizon colour.

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

/// Sky and fog of the scene; the first active one counts. Without one the renderer uses a soft blue
/// day sky with light fog.
class SkySettings : public Component {
    ECHO_COMPONENT(SkySettings)

public:
    /// Colour straight up.
    Color zenithColor{0.30f, 0.56f, 0.92f, 1.0f};
    /// Colour at the horizon; far geometry fades into it.
    Color horizonColor{0.80f, 0.89f, 0.98f, 1.0f};
    /// Colour below the horizon.
    Color groundColor{0.70f, 0.78f, 0.86f, 1.0f};
    /// Distance in metres where fog begins.
    float fogStart = 40.0f;
    /// Distance in metres where fog hides everything.
    float fogEnd = 220.0f;

    /// Adds itself to the world's sky settings.
    void OnActivate() override;
    /// Leaves the world's sky settings.
    void OnDeactivate() override;
};

}  // namespace echo
