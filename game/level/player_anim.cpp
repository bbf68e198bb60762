#include "game/level/player_anim.h"

#include "platform/anim/animator.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace echo::game {

ECHO_REFLECT(PlayerAnim, ECHO_FIELD(speedMultiplier), ECHO_FIELD(animator), ECHO_FIELD(isSwimming),
             ECHO_METHOD(Run), ECHO_METHOD(Die), ECHO_METHOD(Dance), ECHO_METHOD(Idle))

void PlayerAnim::OnStart() {
    if (animator) return;
    // The model's Animator: on the character's own "ModelRoot" or below it, else the scene's.
    const Object* modelRoot = GetObject().FindChild("ModelRoot");
    if (!modelRoot) modelRoot = GetWorld().FindObject("ModelRoot");
    if (modelRoot) animator = Ref<Animator>(modelRoot->GetComponentInChildren<Animator>());
}

void PlayerAnim::Run() { PlayState("Run"); }
void PlayerAnim::Die() { PlayState("Die"); }
void PlayerAnim::Dance() { PlayState("Dance"); }
void PlayerAnim::Idle() { PlayState("Idle"); }

void PlayerAnim::PlayState(std::string_view state) {
    lastState_ = std::string(state);
    if (Animator* controller = animator.Get()) controller->Play(state);
}

}  // namespace echo::game
