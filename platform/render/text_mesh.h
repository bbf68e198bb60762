#pragma once
// A line of text in the 3D world (a ghost's nickname above its head).

#include <string>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

/// Draws text centred on its object; faces the camera unless faceCamera is off (then it lies in
/// the object's XY plane, read from its -Z side).
class TextMesh : public Component {
    ECHO_COMPONENT(TextMesh)

public:
    /// UTF-8 text; empty draws nothing.
    std::string text;
    /// Colour of the letters (alpha fades them).
    Color color;
    /// Height of a line in world units.
    float size = 0.4f;
    /// Turn towards the camera every frame.
    bool faceCamera = true;
    /// Metres from the camera where the text starts fading and where it is gone (and not drawn);
    /// a fadeEnd of 0 never fades.
    float fadeStart = 0.0f;
    float fadeEnd = 0.0f;
    /// Metres from the camera under which the text fades out too (gone at a third of it); 0: never.
    float fadeNear = 0.0f;
    /// A label among others (a nameplate): hidden, with its sibling labels, while it would cover
    /// a nearer one.
    bool declutter = false;

    /// Adds itself to the world's texts.
    void OnActivate() override;
    /// Leaves the world's texts.
    void OnDeactivate() override;
};

}  // namespace echo
