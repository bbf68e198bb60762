/*
 * Turns the state under the character's feet and its horizontal pace into sounds, once per frame.
 * The ground probe has to run first, because the rest of the frame decides from isGrounded and
 * isInWater. Footsteps are timed by comparing game time with nextStepTime, while swimming strokes
 * come from a routine that lives across frames and is started and stopped from OnFrame. Footsteps,
 * strokes and jumps all end in PlayClip, which sets the pitch of one shared audio source.
 */
#include "game/level/player_sound_controller.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/shared/audio_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/movement/mover.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace echo::game {

ECHO_REFLECT(PlayerSoundController, ECHO_FIELD(footstepClips), ECHO_FIELD(swimmingClips), ECHO_FIELD(maleJumpClip),
             ECHO_FIELD(femaleJumpClip), ECHO_FIELD(maleSound), ECHO_FIELD(footstepVolume), ECHO_FIELD(footstepPitch),
             ECHO_FIELD(swimmingVolume), ECHO_FIELD(swimmingPitch), ECHO_FIELD(swimLoopDelay), ECHO_FIELD(jumpVolume),
             ECHO_FIELD(jumpPitch), ECHO_FIELD(minSpeed), ECHO_FIELD(maxSpeed), ECHO_FIELD(minStepDelay),
             ECHO_FIELD(maxStepDelay), ECHO_FIELD(groundCheck), ECHO_FIELD(groundLayer))

namespace {
// Length of the ground ray below the ground-check point.
constexpr float kGroundRayLength = 0.3f;
// The platform's "Jump" button is the space bar.
constexpr Key kJumpButton = Key::Space;
}  // namespace

// Without a Rigidbody the speed stays 0, so steps and strokes stay silent while the jump sound
// still works; without an AudioSource PlayClip does nothing.
void PlayerSoundController::OnStart() {
    rb_ = Ref<Rigidbody>(GetComponent<Rigidbody>());
    audioSource_ = Ref<AudioSource>(GetComponent<AudioSource>());
}

void PlayerSoundController::OnDeactivate() {
    // The engine ends the routine with the object; the flag must not outlive it, or the loop
    // would never start again after a reactivation.
    swimmingLoop_ = kNoRoutine;
    swimmingLoopActive = false;
}

void PlayerSoundController::OnFrame() {
    if (AudioManager::soundFx() != "True") return;

    ProbeGround();

    float speed = 0.0f;
    if (const Rigidbody* body = rb_.Get()) {
        glm::vec3 velocity = body->Velocity();
        // On a moving platform the body's velocity carries the platform's: the character's own
        // pace is what it runs relative to it.
        if (const Mover* mover = GetComponent<Mover>()) velocity -= mover->GetCarriedVelocity();
        // Vertical speed is left out so that falling does not count as running: a velocity of (3,
        // -9, 4) gives 5.
        speed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    }

    const float now = static_cast<float>(GetWorld().GameTime());
    if (!isInWater && isGrounded && speed > minSpeed && now >= nextStepTime) {
        PlayFootstep();
        // With the default settings a speed of 3 gives t = 0.5 and a delay of 0.6 - 0.3 * 0.5 =
        // 0.45 s. A maxSpeed of 0 or less would break the division, so it selects the shortest
        // delay instead.
        const float t = maxSpeed > 0.0f ? std::clamp(speed / maxSpeed, 0.0f, 1.0f) : 1.0f;
        nextStepTime = now + maxStepDelay + (minStepDelay - maxStepDelay) * t;
    }

    if (isInWater && speed > minSpeed && !swimmingLoopActive) {
        swimmingLoop_ = StartRoutine(SwimmingLoop());
    } else if (swimmingLoopActive && (!isInWater || speed <= minSpeed)) {
        // The loop itself tests only for water, so slowing down while still swimming has to end it
        // from here.
        StopSwimmingLoop();
    }

    if (Input(GetWorld()).GetKeyDown(kJumpButton) && isGrounded && !isInWater)
        PlayClip(maleSound ? maleJumpClip : femaleJumpClip, jumpVolume, jumpPitch);
}

void PlayerSoundController::ProbeGround() {
    // Cleared first, so a missing groundCheck or a ray that hits nothing leaves both flags false.
    // Water sets isGrounded as well, which is why steps and jumps also test isInWater.
    isGrounded = false;
    isInWater = false;
    const Object* origin = groundCheck.Get();
    if (!origin) return;
    // The character's own colliders are never its ground.
    const std::optional<RaycastHit> hit =
        Raycast(GetWorld(), origin->GetTransform().WorldPosition(), glm::vec3(0.0f, -1.0f, 0.0f), kGroundRayLength,
                groundLayer, TriggerHits::UseGlobalSetting, &GetObject());
    if (!hit) return;
    isGrounded = true;
    const Object* ground = hit->collider ? &hit->collider->GetObject() : hit->object;
    if (ground && ground->CompareTag("water")) isInWater = true;
}

void PlayerSoundController::PlayFootstep() {
    if (footstepClips.empty()) return;
    PlayClip(Draw(footstepClips), footstepVolume, footstepPitch);
}

Routine PlayerSoundController::SwimmingLoop() {
    swimmingLoopActive = true;
    while (isInWater) {
        if (!swimmingClips.empty()) PlayClip(Draw(swimmingClips), swimmingVolume, swimmingPitch);
        co_await Seconds(swimLoopDelay);
    }
    // Reached when the player has left the water during the wait; forgetting the id keeps
    // StopSwimmingLoop from stopping a finished routine.
    swimmingLoopActive = false;
    swimmingLoop_ = kNoRoutine;
}

// A stopped routine does not reach its own last lines, so the id and the flag are reset here.
void PlayerSoundController::StopSwimmingLoop() {
    if (swimmingLoop_ != kNoRoutine) StopRoutine(swimmingLoop_);
    swimmingLoop_ = kNoRoutine;
    swimmingLoopActive = false;
}

void PlayerSoundController::PlayClip(const AudioClipPtr& clip, float volume, float pitch) {
    if (!clip) return;
    AudioSource* source = audioSource_.Get();
    if (!source) return;
    source->SetPitch(pitch);
    source->PlayOneShot(clip, volume);
    source->SetPitch(1.0f);
}

AudioClipPtr PlayerSoundController::Draw(const std::vector<AudioClipPtr>& clips) {
    if (clips.empty()) return nullptr;
    // Both bounds are inclusive, so three clips give an index from 0 to 2. With an empty list the
    // unsigned size - 1 would wrap around, hence the early return.
    std::uniform_int_distribution<std::size_t> pick(0, clips.size() - 1);
    return clips[pick(random_)];
}

}  // namespace echo::game
