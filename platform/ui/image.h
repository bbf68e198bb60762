#pragma once
// A screen picture: a sprite by name, tinted, and filled from 0 to 1 (a gate's wait shows as a
// filling ring). The UI layer draws it.

#include <string>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

class Image : public Component {
    ECHO_COMPONENT(Image)

    /// The picture's name ("Flags/tr", "key"); empty draws a plain rectangle of the colour.
    std::string sprite;
    /// Tint multiplied into the picture.
    Color color;
    /// How much of the picture shows, 0..1 (code may write any value; FillAmount clamps it).
    float fillAmount = 1.0f;

    /// Sets fillAmount clamped to 0..1 (NaN reads as 0).
    void SetFillAmount(float amount);
    /// fillAmount clamped to 0..1 (NaN reads as 0): what is drawn.
    float FillAmount() const;
};

}  // namespace echo
