/*
 * Clears the input record, either whole or buttons only, so that look values can outlast a button
 * release.
 */
#include "game/input/input_data.h"

namespace echo::game {

ECHO_REFLECT(InputData, ECHO_FIELD(left), ECHO_FIELD(right), ECHO_FIELD(fwd), ECHO_FIELD(bck), ECHO_FIELD(jump),
             ECHO_FIELD(run), ECHO_FIELD(up), ECHO_FIELD(down), ECHO_FIELD(look_x), ECHO_FIELD(look_y),
             ECHO_FIELD(direction), ECHO_METHOD(ResetInput), ECHO_METHOD(ResetButtons))

void InputData::ResetInput() {
    // The direction keeps its old sum until InputManager next rebuilds it from the flags.
    ResetButtons();
    look_x = 0.0f;
    look_y = 0.0f;
}

void InputData::ResetButtons() {
    left = right = fwd = bck = jump = run = up = down = false;
}

}  // namespace echo::game
