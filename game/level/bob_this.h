#pragma once
// Floats an object gently up and down about the place it starts at (collectibles, so they catch
// the eye). Only the object's local height moves; a parent's own motion (a pick-up rising) adds.

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo::game {

class BobThis : public Component {
    ECHO_COMPONENT(BobThis)

    /// Height of the swing above and below the start, in units.
    float amplitude = 0.15f;
    /// Seconds for one swing up and down.
    float period = 2.0f;

    void OnStart() override;
    void OnPhysicsStep() override;

private:
    float restHeight_ = 0.0f;
    double elapsed_ = 0.0;
};

}  // namespace echo::game
