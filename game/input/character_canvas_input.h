#pragma once
// The walker controller's input source in the game: steering and jump from the input record.

#include "game/input/input_data.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/movement/character_input_source.h"

namespace echo::game {

class CharacterCanvasInput : public CharacterInputSource {
    ECHO_COMPONENT(CharacterCanvasInput)

    /// The input record (set in the scene); with none every query answers 0 / false.
    Ref<InputData> i;

    /// -1 while left is held, else +1 while right is held, else 0 (left wins).
    float GetHorizontalMovementInput() const override;
    /// +1 while forward is held, else -1 while back is held, else 0 (forward wins).
    float GetVerticalMovementInput() const override;
    /// The record's jump button.
    bool IsJumpKeyPressed() const override;
};

}  // namespace echo::game
