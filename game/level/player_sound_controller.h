#pragma once
// The player character's own sounds: footsteps whose pace follows the horizontal speed, a
// swimming stroke every few seconds while moving in water, and a jump sound in the male or female
// voice. They play on the character's own audio source, only while the sound-effects switch is
// "True", and look at the ground through a short ray cast down from the feet.

#include <cstdint>
#include <random>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/schedule/routine.h"

namespace echo {
class AudioSource;
class Rigidbody;
}  // namespace echo

namespace echo::game {

class PlayerSoundController : public Component {
    ECHO_COMPONENT(PlayerSoundController)

    // Audio Clips
    /// Footsteps, one drawn at random per step.
    std::vector<AudioClipPtr> footstepClips;
    /// Swimming strokes, one drawn at random per stroke.
    std::vector<AudioClipPtr> swimmingClips;
    /// Jump sound of the male character.
    AudioClipPtr maleJumpClip;
    /// Jump sound of the female character.
    AudioClipPtr femaleJumpClip;
    // Sound Settings
    /// Use the male jump sound; set by CharChanger.
    bool maleSound = true;
    // Footstep Settings
    /// Volume of a footstep.
    float footstepVolume = 1.0f;
    /// Pitch of a footstep.
    float footstepPitch = 1.0f;
    // Swimming Settings
    /// Volume of a swimming stroke.
    float swimmingVolume = 1.0f;
    /// Pitch of a swimming stroke.
    float swimmingPitch = 1.0f;
    /// Seconds between swimming strokes.
    float swimLoopDelay = 1.2f;
    // Jump Settings
    /// Volume of the jump sound.
    float jumpVolume = 1.0f;
    /// Pitch of the jump sound.
    float jumpPitch = 1.0f;
    // Step Timing
    /// Speed (units per second) above which steps and strokes sound.
    float minSpeed = 0.2f;
    /// Speed at which steps reach their shortest delay.
    float maxSpeed = 6.0f;
    /// Seconds between steps at maxSpeed and above.
    float minStepDelay = 0.3f;
    /// Seconds between steps at speed 0.
    float maxStepDelay = 0.6f;
    // Ground Check
    /// The point the ground ray is cast down from (a child at the feet).
    Ref<Object> groundCheck;
    /// Physics layers that count as ground (bit n: layer n); all but "IgnoreRaycast" by default.
    std::uint32_t groundLayer = 0xFFFFFFFDu;

    /// Game time in seconds at which the next footstep may sound (0 at start).
    float nextStepTime = 0.0f;
    /// The last ground ray hit something.
    bool isGrounded = false;
    /// The last ground ray hit an object tagged "water".
    bool isInWater = false;
    /// The swimming loop runs.
    bool swimmingLoopActive = false;

    /// The swimming loop: a stroke at once, then one every swimLoopDelay seconds while in water.
    Routine SwimmingLoop();

    void OnStart() override;
    void OnFrame() override;
    void OnDeactivate() override;

private:
    void ProbeGround();
    void PlayFootstep();
    void StopSwimmingLoop();
    // Plays clip once on the character's source at volume and pitch, then sets the pitch back to 1.
    void PlayClip(const AudioClipPtr& clip, float volume, float pitch);
    // One clip drawn uniformly from clips, or null when there is none.
    AudioClipPtr Draw(const std::vector<AudioClipPtr>& clips);

    Ref<Rigidbody> rb_;
    Ref<AudioSource> audioSource_;
    RoutineId swimmingLoop_ = kNoRoutine;
    std::minstd_rand random_{20240611u};
};

}  // namespace echo::game
