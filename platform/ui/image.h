#pragma once
// A screen picture: a sprite by name, tinted, and filled from 0 to 1 (a gate's wait shows as a
// filling ring). Sprites are pictures the UI draws itself ("panel", "circle", "star_gold",
// "heart", "key", "Flags/tr", ...; see ui_pictures.h); an empty name draws a plain rectangle.

#include <string>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

/// How a partly filled picture is cut.
enum class FillMethod {
    Horizontal,  ///< shows the left fillAmount of the picture
    Vertical,    ///< shows the bottom fillAmount
    Radial,      ///< shows a clockwise sweep from the top, fillAmount of a full turn
};
ECHO_ENUM(FillMethod, Horizontal, Vertical, Radial)

class Image : public Component {
    ECHO_COMPONENT(Image)

public:
    /// The picture's name ("Flags/tr", "key"); empty draws a plain rectangle of the colour.
    std::string sprite;
    /// Tint multiplied into the picture.
    Color color;
    /// How much of the picture shows, 0..1 (code may write any value; FillAmount clamps it).
    float fillAmount = 1.0f;
    /// How a fill below 1 cuts the picture.
    FillMethod fillMethod = FillMethod::Horizontal;
    /// Corner size in reference units for stretchable pictures ("panel", "pill"): the corners keep
    /// this size however large the rectangle is. 0 uses the rectangle's shorter side / 2 for a pill.
    float cornerRadius = 24.0f;
    /// Keeps the picture's aspect (square pictures stay square), centred in the rectangle.
    bool preserveAspect = true;
    /// The picture takes pointer hits (a panel blocks the controls and the camera drag behind it).
    bool raycastTarget = false;

    /// Sets fillAmount clamped to 0..1 (NaN reads as 0).
    void SetFillAmount(float amount);
    /// fillAmount clamped to 0..1 (NaN reads as 0): what is drawn.
    float FillAmount() const;
};

}  // namespace echo
