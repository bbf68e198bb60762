#pragma once
// What the walker controller asks each physics step: which way the player steers and whether jump
// is held. The game implements it (on-screen buttons and keys); tests implement it with set values.

#include "platform/core/component.h"

namespace echo {

/// Abstract movement input, put on the character's root object next to the WalkerController.
class CharacterInputSource : public Component {
public:
    /// Sideways steering, -1..1 (+1 = right of the camera heading).
    virtual float GetHorizontalMovementInput() const = 0;
    /// Forward steering, -1..1 (+1 = along the camera heading).
    virtual float GetVerticalMovementInput() const = 0;
    /// True while the jump control is held (a jump starts when it goes down on the ground).
    virtual bool IsJumpKeyPressed() const = 0;
};

}  // namespace echo
