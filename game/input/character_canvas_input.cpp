/*
 * Maps the record's held flags to full-strength axis values, with no smoothing or state of its
 * own.
 */
#include "game/input/character_canvas_input.h"

namespace echo::game {

ECHO_REFLECT(CharacterCanvasInput, ECHO_FIELD(i))

float CharacterCanvasInput::GetHorizontalMovementInput() const {
    const InputData* record = i.Get();
    if (!record) return 0.0f;
    // Left and right held together give -1; they do not cancel out.
    if (record->left) return -1.0f;
    return record->right ? 1.0f : 0.0f;
}

float CharacterCanvasInput::GetVerticalMovementInput() const {
    const InputData* record = i.Get();
    if (!record) return 0.0f;
    if (record->fwd) return 1.0f;
    return record->bck ? -1.0f : 0.0f;
}

bool CharacterCanvasInput::IsJumpKeyPressed() const {
    const InputData* record = i.Get();
    // Stays true for as long as the flag is set.
    return record && record->jump;
}

}  // namespace echo::game
