#pragma once
// Walking, jumping and falling for the player character: reads the character input source each
// physics step, steers relative to the camera heading and drives the body through the Mover.

#include <cstdint>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {

class CharacterInputSource;
class Mover;

/// A third-person walker: walking speed, jump, its own gravity, air control and kept momentum.
/// Lives on the character's root object with a Mover and a CharacterInputSource. Disabled, it stops
/// driving the body (the world's gravity and collisions act on it as on any body).
class WalkerController : public Component {
    ECHO_COMPONENT(WalkerController)

    /// Running speed on the ground, m/s.
    float movementSpeed = 7.0f;
    /// Upward speed at take-off, m/s.
    float jumpSpeed = 10.0f;
    /// Downward acceleration while airborne, m/s² (replaces the world's gravity for this body).
    float gravity = 30.0f;
    /// Steering in the air: how many times movementSpeed per second the horizontal velocity may
    /// change toward the steered one.
    float airControlRate = 2.0f;
    /// Steepest ground, in degrees from level, that the character stands and walks on.
    float slopeLimit = 80.0f;
    /// Horizontal acceleration and braking on the ground, m/s² (7 m/s reached in 0.07 s).
    float groundAcceleration = 100.0f;
    /// Horizontal slow-down in the air without steering, m/s².
    float airFriction = 0.5f;
    /// Seconds after walking off an edge during which a jump still starts.
    float coyoteTime = 0.1f;
    /// Seconds before landing during which a jump press is kept and starts a jump on landing.
    float jumpBufferTime = 0.1f;
    /// Fastest fall, m/s.
    float maxFallSpeed = 60.0f;
    /// Heading reference (the camera rig "CameraControls"): steering is relative to its forward
    /// direction on the ground plane. Found among the children when unset; world +Z when none.
    Ref<Object> cameraTransform;
    /// Input source; the first CharacterInputSource on this object when unset.
    Ref<CharacterInputSource> characterInput;

    /// Raised at take-off with the velocity the jump starts with (m/s).
    Event<glm::vec3> OnJump;
    /// Raised on touching ground after being airborne, with the velocity just before landing (m/s).
    Event<glm::vec3> OnLand;

    /// True while standing on walkable ground.
    bool IsGrounded() const { return state_ == State::Grounded; }
    /// True while rising after a jump.
    bool IsRising() const { return state_ == State::Rising; }
    /// The character's velocity of the last step, vertical part included (m/s).
    glm::vec3 GetVelocity() const { return velocity_; }
    /// The horizontal velocity the steering asked for in the last step (m/s).
    glm::vec3 GetMovementVelocity() const { return movementVelocity_; }
    /// Throws the character into the air with velocity (m/s) at the next physics step, as a
    /// bounce pad or a knock does: no ground holds it until it falls again (velocity.y > 0) and
    /// OnJump is raised. A later call before that step replaces the velocity.
    void Launch(const glm::vec3& velocity);

    void OnStart() override;
    void OnFrame() override;
    void OnPhysicsStep() override;
    /// Switched off or on, a launch still waiting is forgotten (it belongs to its moment).
    void OnEnabledChanged(bool enabled) override;

private:
    enum class State { Grounded, Rising, Falling, Sliding };

    /// The body's motion as one step works it out: horizontal velocity and vertical speed.
    struct StepMotion {
        glm::vec3 horizontal{0.0f};
        float vertical = 0.0f;
    };

    void FindParts();
    glm::vec3 SteeredDirection() const;
    static glm::vec3 MoveToward(const glm::vec3& from, const glm::vec3& to, float maxDelta);
    // The phases of one physics step, in order.
    /// Reads the jump control: a press edge now or one latched by OnFrame restarts the buffer.
    void ReadJumpPress(float dt);
    /// Applies this step's gravity and looks for ground, moving between the states.
    void FallAndFindGround(Mover& mover, StepMotion& motion, float dt);
    /// Raises OnLand on touching down from the air and keeps the time since last grounded.
    void TrackGround(State previous, const StepMotion& motion, float dt);
    /// Starts a jump when one is allowed and buffered; true when it did (the step is then done).
    bool TryJump(Mover& mover, StepMotion& motion, const glm::vec3& wanted, float dt);
    /// Steers the motion toward wanted as the state allows and hands the mover the velocity.
    void Steer(Mover& mover, StepMotion& motion, const glm::vec3& dir, const glm::vec3& wanted, float dt);

    /// Starts a launch asked for since the last step; true when it did (the step is then done).
    bool TryLaunch(Mover& mover, StepMotion& motion);

    Ref<Mover> mover_;
    glm::vec3 launch_{0.0f};
    bool launchPending_ = false;
    State state_ = State::Falling;
    glm::vec3 velocity_{0.0f};
    glm::vec3 movementVelocity_{0.0f};
    float sinceGrounded_ = 1e9f;     // seconds since last standing on ground
    float sinceJumpPress_ = 1e9f;    // seconds since the jump control last went down
    bool jumpHeld_ = false;          // jump control held at the last look
    bool jumpPressLatched_ = false;  // a press seen by OnFrame that the next step has to see
    bool frameJumpHeld_ = false;     // jump control held at OnFrame's last look
    std::uint64_t lastStepRun_ = 0;  // the world step this controller last ran in
};

}  // namespace echo
