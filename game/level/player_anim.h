#pragma once
// The player character's animation: plays the one-off states "Run", "Die", "Dance" on the
// character model's Animator ("ModelRoot"), and carries the swimming flag that the run controller
// writes every physics step from the ground probe.

#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class Animator;
}

namespace echo::game {

class PlayerAnim : public Component {
    ECHO_COMPONENT(PlayerAnim)

    /// Speed multiplier for the animation controller.
    float speedMultiplier = 1.5f;
    /// The model's Animator; found on "ModelRoot" (own hierarchy first) when unset.
    Ref<Animator> animator;
    /// Written every physics step by the run controller from the probe's water flag.
    bool isSwimming = false;

    /// Plays the state "Run" at once.
    void Run();
    /// Plays the state "Die" at once.
    void Die();
    /// Plays the state "Dance" at once.
    void Dance();
    /// Plays the state "Idle" at once.
    void Idle();
    /// The state asked for last ("" before any); kept whether or not an Animator is there.
    const std::string& LastPlayedState() const { return lastState_; }

    void OnStart() override;

private:
    void PlayState(std::string_view state);
    std::string lastState_;
};

}  // namespace echo::game
