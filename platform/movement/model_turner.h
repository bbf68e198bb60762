#pragma once
// Turns the character's visual model ("ModelRoot") toward the horizontal direction it moves in.

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {

class WalkerController;

/// On the model root object; reads the walker's velocity every frame and turns the model around
/// world up toward it at turnSpeed. Keeps its heading while standing still.
class ModelTurner : public Component {
    ECHO_COMPONENT(ModelTurner)

    /// The walker whose motion is followed; the first one in the parents when unset.
    Ref<WalkerController> controller;
    /// Turning speed in degrees per second.
    float turnSpeed = 720.0f;
    /// Horizontal speed (m/s) below which the model keeps its heading.
    float minimumSpeed = 0.5f;

    void OnStart() override;
    void OnLateFrame() override;
};

}  // namespace echo
