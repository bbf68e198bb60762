#include "game/level/player_anim.h"

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/movement/mover.h"
#include "platform/movement/walker_controller.h"
#include "platform/physics/rigidbody.h"

namespace echo::game {

ECHO_REFLECT(PlayerAnim, ECHO_FIELD(speedMultiplier), ECHO_FIELD(animator), ECHO_FIELD(speed), ECHO_FIELD(isRunning),
             ECHO_FIELD(isIdle), ECHO_FIELD(isSwimming), ECHO_FIELD(walkerController), ECHO_FIELD(modelRoot),
             ECHO_METHOD(Run), ECHO_METHOD(Die), ECHO_METHOD(Dance))

namespace {
// Below this horizontal speed the character stands. The comparison is made in double precision,
// so the float nearest to 0.01 (a little below it) still counts as standing.
constexpr double kRunningSpeed = 0.01;
}  // namespace

void PlayerAnim::OnActivate() {
    if (!walkerController) walkerController = Ref<WalkerController>(GetComponent<WalkerController>());
    if (WalkerController* walker = walkerController.Get()) {
        // The walker is remembered apart from walkerController, a public field that can be changed
        // while active; OnDeactivate must unsubscribe from the walker that issued this
        // subscription.
        subscribedWalker_ = walkerController;
        jumpSubscription_ = walker->OnJump.Subscribe([this](glm::vec3 velocity) { On_Jump(velocity); });
    }
}

void PlayerAnim::OnDeactivate() {
    if (WalkerController* walker = subscribedWalker_.Get()) walker->OnJump.Unsubscribe(jumpSubscription_);
    subscribedWalker_.Reset();
    jumpSubscription_ = 0;
}

void PlayerAnim::OnStart() {
    rb = Ref<Rigidbody>(GetComponent<Rigidbody>());
    FindAnimator();
}

// An Animator that is already set wins. The scene-wide search comes last because it may return
// another character's "ModelRoot".
void PlayerAnim::FindAnimator() {
    if (animator) return;
    // The model's Animator: below the character's own "ModelRoot", else the scene's.
    const Object* root = modelRoot.Get();
    if (!root) root = GetObject().FindChild("ModelRoot");
    if (!root) root = GetWorld().FindObject("ModelRoot");
    if (root) animator = Ref<Animator>(root->GetComponentInChildren<Animator>(true));
}

void PlayerAnim::OnFrame() {
    Animator* controller = animator.Get();
    if (controller && Input(GetWorld()).GetKeyDown(Key::T)) PlayState("Swim");

    if (const Rigidbody* body = rb.Get()) {
        glm::vec3 velocity = body->Velocity();
        // On a moving platform the body's velocity carries the platform's: the character's own
        // pace is what it runs relative to it.
        if (const Mover* mover = GetComponent<Mover>()) velocity -= mover->GetCarriedVelocity();
        speed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    } else {
        speed = 0.0f;
    }
    isRunning = static_cast<double>(speed) >= kRunningSpeed;
    isIdle = static_cast<double>(speed) < kRunningSpeed;

    if (!controller) return;
    controller->SetFloat("speed", speed * speedMultiplier);
    controller->SetBool("isIdle", isIdle);
    controller->SetBool("isRunning", isRunning);
    controller->SetBool("isSwimming", isSwimming);
}

void PlayerAnim::On_Jump(glm::vec3 velocity) {
    (void)velocity;
    if (Animator* controller = animator.Get()) controller->SetTrigger("jump");
}

void PlayerAnim::Run() {
    PlayState("Run");
}
void PlayerAnim::Die() {
    PlayState("Die");
}
void PlayerAnim::Dance() {
    PlayState("Dance");
}

void PlayerAnim::PlayState(std::string_view state) {
    lastState_ = std::string(state);
    // Searches again for calls that come before OnStart, or when the model was not there yet at
    // that time.
    if (!animator) FindAnimator();
    if (Animator* controller = animator.Get()) controller->Play(state);
}

}  // namespace echo::game
