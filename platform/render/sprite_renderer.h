#pragma once
// A flat picture in the 3D world (a ghost's flag), by picture name.

#include <string>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo {

/// Draws the picture named picture (see PictureLibrary) centred on its object, tinted by color;
/// faces the camera unless faceCamera is off.
class SpriteRenderer : public Component {
    ECHO_COMPONENT(SpriteRenderer)

public:
    /// The picture's name in the PictureLibrary; built in: "white", "circle", "star".
    std::string picture = "white";
    /// Tint (multiplies the picture; alpha fades it).
    Color color;
    /// Height in world units; the width follows the picture's proportions.
    float size = 0.5f;
    /// Turn towards the camera every frame.
    bool faceCamera = true;
    /// Metres from the camera where the picture starts fading and where it is gone (and not
    /// drawn); a fadeEnd of 0 never fades.
    float fadeStart = 0.0f;
    float fadeEnd = 0.0f;
    /// Metres from the camera under which the picture fades out too (gone at a third of it); 0: never.
    float fadeNear = 0.0f;
    /// Part of a nameplate: hidden with its sibling labels while they would cover a nearer one.
    bool declutter = false;

    /// Adds itself to the world's sprites.
    void OnActivate() override;
    /// Leaves the world's sprites.
    void OnDeactivate() override;
};

}  // namespace echo
