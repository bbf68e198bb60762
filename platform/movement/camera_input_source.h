#pragma once
// What the camera controller asks each frame: how far the player turns the camera this frame.
// The game implements it (look drag); tests implement it with set values.

#include "platform/core/component.h"

namespace echo {

/// Abstract camera-turn input, put on the camera rig object next to the CameraController.
class CameraInputSource : public Component {
public:
    /// Horizontal turn amount this frame (+ turns right); the controller turns
    /// value × cameraSpeed × frame time degrees.
    virtual float GetHorizontalCameraInput() const = 0;
    /// Vertical turn amount this frame (+ looks up), scaled like the horizontal one.
    virtual float GetVerticalCameraInput() const = 0;
};

}  // namespace echo
