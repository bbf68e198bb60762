#pragma once
// The player character's animation: every frame it feeds the character model's Animator with the
// horizontal speed and the idle/running/swimming flags, sets the trigger "jump" when the walker
// takes off, and plays the states "Run", "Die" and "Dance" at once when the run controller asks
// (and "Swim" on the T key, for looking at the swimming pose anywhere).

#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class Animator;
class Rigidbody;
class WalkerController;
}  // namespace echo

namespace echo::game {

class PlayerAnim : public Component {
    ECHO_COMPONENT(PlayerAnim)

    /// Speed multiplier for the animation controller.
    float speedMultiplier = 1.5f;
    /// The character model's Animator; found below "ModelRoot" (own hierarchy first) when unset.
    Ref<Animator> animator;
    /// Current horizontal speed of the character in units per second.
    float speed = 0.0f;
    /// The horizontal speed is at least 0.01.
    bool isRunning = false;
    /// The horizontal speed is below 0.01.
    bool isIdle = false;
    /// Written every physics step by the run controller from the probe's water flag.
    bool isSwimming = false;
    /// The character's rigid body, taken from this object when first active.
    Ref<Rigidbody> rb;
    /// Source of the jump event; this object's walker when unset.
    Ref<WalkerController> walkerController;
    /// Root of the character model; the ghost recorder reads its rotation for the heading.
    Ref<Object> modelRoot;

    /// Plays the state "Run" at once.
    void Run();
    /// Plays the state "Die" at once.
    void Die();
    /// Plays the state "Dance" at once.
    void Dance();
    /// The walker's jump event (the take-off velocity is not used): sets the trigger "jump".
    void On_Jump(glm::vec3 velocity);
    /// The state asked for last ("" before any); kept whether or not an Animator is there.
    const std::string& LastPlayedState() const { return lastState_; }

    void OnActivate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDeactivate() override;

private:
    void PlayState(std::string_view state);
    void FindAnimator();

    std::string lastState_;
    Ref<WalkerController> subscribedWalker_;
    SubscriptionId jumpSubscription_ = 0;
};

}  // namespace echo::game
