#pragma once
// A ghost character: a copy of the ghost template that replays one ghost record beside the player.
// Every 0.1 s it reads the next sample; every frame it glides toward the sample read last (or jumps
// there when it is 8 units or more away) and drives the character's animation from the distance
// glided. The tick that reads the last sample announces the ghost's outcome (OnGhostFinished, then
// OnGhostSuccess or OnGhostDeath) and removes the ghost at the end of that frame. A nickname and,
// now and then, a flag from the level's generator float over its head.
//
// Creators copy the template inactive, call PlayGhost on the copy, then activate it.

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/record/ghost_data.h"
#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {
class Animator;
class SpriteRenderer;
class TextMesh;
}  // namespace echo

namespace echo::game {

class InputManager;
class RaycastCheck;
class TimeManager;

class GhostPlayer : public Component {
    ECHO_COMPONENT(GhostPlayer)

public:
    /// Seconds between two samples of a record, and so between two ticks.
    static constexpr double kTickSeconds = 0.1;

    /// The record being replayed (the ghost owns it).
    GhostData gd;
    /// The character's animation controller.
    Ref<Animator> anim;
    /// The nickname shown over the ghost.
    Ref<TextMesh> txtNick;
    /// The flag picture shown over the ghost.
    Ref<SpriteRenderer> ghostFlag;
    /// The ghost's ground probe; only its water flag is read, to drive swimming.
    Ref<RaycastCheck> rayCheck;
    /// Pick the male or the female body at random when the ghost starts.
    bool randomCharSkin = false;
    /// The two body variants, each a body and a head.
    Ref<Object> maleBody, maleHead, femaleBody, femaleHead;
    /// Index of the sample that the next tick reads.
    std::int32_t idxGhost = 0;
    /// Ticks advance through the record while true.
    bool playing = false;
    /// Position of the sample read last.
    glm::vec3 targetPos{0.0f};
    /// Rotation of the sample read last, rebuilt from ry and rw (x and z are 0).
    glm::quat targetRot{1.0f, 0.0f, 0.0f, 0.0f};
    /// Reference for the no-target-yet test: a target within 1e-5 of it holds the ghost still.
    glm::vec3 lastPos{0.0f};
    /// Position computed in the current frame.
    glm::vec3 newpos{0.0f};
    /// Displacement applied in the last gliding frame (drives the animation).
    glm::vec3 d_position{0.0f};
    /// Below this distance (world units) the ghost glides toward its target; at or above it, it
    /// jumps.
    float interpDistance = 8.0f;
    /// Animation state computed in the current frame.
    bool isRunning = false;
    bool isIdle = false;
    /// A chosen opponent: it stands at its first sample until the run's first input, then goes
    /// where its record was at the level timer's run time (no glide, no outcome at the end: it
    /// waits in the finish). Set with role before the copy is activated.
    bool onRunClock = false;
    /// The opponent's role label ("PB", "Record", …), shown in place of a generated nickname.
    std::string role;
    /// The label's colour for the role.
    Color roleColor;

    /// Raised first when a ghost reads its last sample.
    static Event<>& OnGhostFinished();
    /// Raised after OnGhostFinished when the record's type is "success"; the ghost is still intact.
    static Event<const GhostData&, GhostPlayer&>& OnGhostSuccess();
    /// Raised after OnGhostFinished when the record's type is "fail"; the ghost is still intact.
    static Event<const GhostData&, GhostPlayer&>& OnGhostDeath();

    /// Gives the ghost its record and the sample to start at, and starts playing. Call on the
    /// inactive copy before activating it.
    void PlayGhost(GhostData record, std::int32_t startIndex);
    /// The 0.1 s tick: reads the next sample, or ends the ghost at the last one.
    void invPlayGhost();

    /// Picks the body, takes a nickname and a flag from the generator, starts the ticks.
    void OnStart() override;
    /// Glides toward the target, then feeds the animation.
    void OnFrame() override;

    /// The sample position of record at runMillis of run time, between the two samples around
    /// it (the later one at once when they are a jump of interpDistance or more apart).
    static glm::vec3 PositionAt(const GhostData& record, double runMillis, float jumpDistance);

private:
    void RunClockStep();
    void PositionStep(float frameSeconds);
    void AnimationStep();
    void Finish();

    bool rebindPose_ = false;
    Ref<TimeManager> timer_;
    Ref<InputManager> input_;  // the unused body was removed; the Animator rebinds once it is gone
};

}  // namespace echo::game
