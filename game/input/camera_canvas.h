#pragma once
// The camera controller's input source in the game: the look drag from the input record.

#include "game/input/input_data.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/movement/camera_input_source.h"

namespace echo::game {

class CameraCanvas : public CameraInputSource {
    ECHO_COMPONENT(CameraCanvas)

    /// Scales both turn values.
    float inputMultiplier = 1.0f;
    /// The input record (set in the scene); with none both values are 0.
    Ref<InputData> inputData;

    /// look_x × inputMultiplier.
    float GetHorizontalCameraInput() const override;
    /// −look_y × inputMultiplier: screen y grows downward, so a drag up looks up.
    float GetVerticalCameraInput() const override;
};

}  // namespace echo::game
