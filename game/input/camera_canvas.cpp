/*
 * Turns the input record's look values into camera input, read afresh at each call.
 */
#include "game/input/camera_canvas.h"

namespace echo::game {

ECHO_REFLECT(CameraCanvas, ECHO_FIELD(inputMultiplier), ECHO_FIELD(inputData))

float CameraCanvas::GetHorizontalCameraInput() const {
    const InputData* record = inputData.Get();
    return record ? record->look_x * inputMultiplier : 0.0f;
}

float CameraCanvas::GetVerticalCameraInput() const {
    const InputData* record = inputData.Get();
    // A look_y of 0.5 with a multiplier of 2 gives -1.
    return record ? -record->look_y * inputMultiplier : 0.0f;
}

}  // namespace echo::game
