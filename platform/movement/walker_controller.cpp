#include "platform/movement/walker_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/movement/camera_controller.h"
#include "platform/movement/character_input_source.h"
#include "platform/movement/mover.h"
#include "platform/physics/rigidbody.h"

namespace echo {

ECHO_REFLECT(WalkerController, ECHO_FIELD(movementSpeed), ECHO_FIELD(jumpSpeed), ECHO_FIELD(gravity),
             ECHO_FIELD(airControlRate), ECHO_FIELD(slopeLimit), ECHO_FIELD(groundAcceleration),
             ECHO_FIELD(airFriction), ECHO_FIELD(coyoteTime), ECHO_FIELD(jumpBufferTime), ECHO_FIELD(maxFallSpeed),
             ECHO_FIELD(cameraTransform), ECHO_FIELD(characterInput))

namespace {

// Timer value for "long ago"; the running sums are capped here so they stop growing.
constexpr float kNever = 1e9f;

// A non-finite axis counts as no input; std::clamp alone would let NaN through into the velocity.
float SaneAxis(float value) {
    if (!std::isfinite(value)) return 0.0f;
    return std::clamp(value, -1.0f, 1.0f);
}

glm::vec3 Horizontal(const glm::vec3& v) {
    return {v.x, 0.0f, v.z};
}

}  // namespace

// Moves by at most maxDelta and returns the target itself once within reach, so it never
// overshoots: from (0,0,0) to (7,0,0) with maxDelta 2 gives (2,0,0). The tiny-length test keeps
// the division away from zero.
glm::vec3 WalkerController::MoveToward(const glm::vec3& from, const glm::vec3& to, float maxDelta) {
    const glm::vec3 delta = to - from;
    const float len = glm::length(delta);
    if (len <= maxDelta || len < 1e-6f) return to;
    return from + delta * (maxDelta / len);
}

void WalkerController::FindParts() {
    if (!mover_) mover_ = GetComponent<Mover>();
    if (!characterInput) characterInput = GetComponent<CharacterInputSource>();
    if (!cameraTransform) {
        if (const auto* rig = GetObject().GetComponentInChildren<CameraController>()) {
            cameraTransform = &rig->GetObject();
        }
    }
}

void WalkerController::OnStart() {
    FindParts();
    lastStepRun_ = GetWorld().PhysicsStepCount();
}

void WalkerController::OnFrame() {
    // A tap can begin and end between two physics steps; keep the press for the next step.
    const CharacterInputSource* input = characterInput.Get();
    const bool held = input && input->IsJumpKeyPressed();
    if (held && !frameJumpHeld_) jumpPressLatched_ = true;
    frameJumpHeld_ = held;
    // Steps missed while disabled leave stale motion behind (the run controller zeroes the body).
    if (GetWorld().PhysicsStepCount() != lastStepRun_) {
        const Mover* mover = mover_.Get();
        velocity_ = mover ? mover->GetBodyVelocity() : glm::vec3(0.0f);
        movementVelocity_ = glm::vec3(0.0f);
        // Starting from Falling makes the next step look for ground again, and finding walkable
        // ground then raises OnLand.
        state_ = State::Falling;
        lastStepRun_ = GetWorld().PhysicsStepCount();
    }
}

glm::vec3 WalkerController::SteeredDirection() const {
    const CharacterInputSource* input = characterInput.Get();
    if (!input) return glm::vec3(0.0f);
    const float side = SaneAxis(input->GetHorizontalMovementInput());
    const float ahead = SaneAxis(input->GetVerticalMovementInput());
    if (side == 0.0f && ahead == 0.0f) return glm::vec3(0.0f);

    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    if (const Object* heading = cameraTransform.Get()) {
        const Transform& t = heading->GetTransform();
        glm::vec3 f = Horizontal(t.Forward());
        // Looking straight down, the rig's up axis points where its forward would be.
        if (glm::length(f) < 1e-3f) f = Horizontal(t.Up());
        if (glm::length(f) >= 1e-3f) forward = glm::normalize(f);
    }
    // Forward turned a quarter about the up axis: forward (0,0,1) gives right (1,0,0).
    const glm::vec3 right{forward.z, 0.0f, -forward.x};
    glm::vec3 dir = right * side + forward * ahead;
    const float len = glm::length(dir);
    // Only lengths above 1 are scaled down: a full diagonal (1,1) drops from 1.41 to 1, while a
    // half-pushed stick keeps its half speed.
    if (len > 1.0f) dir /= len;
    return dir;
}

void WalkerController::OnPhysicsStep() {
    FindParts();
    World& world = GetWorld();
    lastStepRun_ = world.PhysicsStepCount();
    Mover* mover = mover_.Get();
    Rigidbody* body = mover ? mover->Body() : nullptr;
    if (!mover || !mover->IsActiveAndEnabled() || !body || body->isKinematic) {
        // Not driving: report what the body does on its own.
        velocity_ = mover ? mover->GetBodyVelocity() : glm::vec3(0.0f);
        movementVelocity_ = glm::vec3(0.0f);
        state_ = State::Falling;
        launchPending_ = false;  // a launch belongs to the moment it was asked for
        return;
    }
    const float dt = static_cast<float>(world.FixedDeltaTime());
    ReadJumpPress(dt);

    // What the last step really did: walls and ceilings have already taken their share. On a
    // moving platform the motion is the character's own, relative to the platform.
    const glm::vec3 carried = mover->GetCarriedVelocity();
    const glm::vec3 actual = body->Velocity() - carried;
    StepMotion motion{Horizontal(actual), actual.y};
    if (TryLaunch(*mover, motion)) return;
    const State previous = state_;
    FallAndFindGround(*mover, motion, dt);
    // Off a moving platform, the character keeps the platform's motion.
    if (previous == State::Grounded && state_ != State::Grounded) {
        motion.horizontal += Horizontal(carried);
        motion.vertical += carried.y;
    }
    TrackGround(previous, motion, dt);

    const glm::vec3 dir = SteeredDirection();
    const glm::vec3 wanted = dir * movementSpeed;
    movementVelocity_ = wanted;
    if (TryJump(*mover, motion, wanted, dt)) return;
    Steer(*mover, motion, dir, wanted, dt);
}

void WalkerController::ReadJumpPress(float dt) {
    const CharacterInputSource* input = characterInput.Get();
    const bool held = input && input->IsJumpKeyPressed();
    // The latch covers a tap that is already released by now. Holding the control gives no new
    // edge, so it does not restart the buffer.
    const bool pressed = (held && !jumpHeld_) || jumpPressLatched_;
    jumpHeld_ = held;
    jumpPressLatched_ = false;
    sinceJumpPress_ = pressed ? 0.0f : std::min(sinceJumpPress_ + dt, kNever);
}

void WalkerController::FallAndFindGround(Mover& mover, StepMotion& motion, float dt) {
    float& vertical = motion.vertical;
    // Gravity is applied once per step, here; airborne states carry it in `vertical` from now on.
    if (state_ == State::Grounded) {
        // Stepping up or down a ledge moved the body fast for one step; that is not momentum.
        vertical = std::min(vertical, 0.0f);
    } else {
        // With gravity 30 and a 0.02 s step, a rise of 10 m/s loses 0.6 per step and turns to
        // Falling on the 17th.
        vertical = std::max(vertical - gravity * dt, -maxFallSpeed);
        if (state_ == State::Rising && vertical <= 0.0f) state_ = State::Falling;
    }
    // The mover accepts ground up to stepHeight above the feet, so sensing while rising could end
    // a jump at a passing ledge.
    if (state_ == State::Rising) return;
    // Standing, follow the ground a little way down; airborne, look as far down as the feet
    // travel this step, so no platform is passed through however fast the fall.
    const float reach = state_ == State::Grounded ? mover.groundSnapDistance : std::max(-vertical * dt, 0.0f) + 0.02f;
    // Falling at 20 m/s with a 0.02 s step, the reach is 0.42 m.
    mover.CheckForGround(reach);
    const bool ground = mover.IsGrounded();
    const bool walkable = ground && mover.GetGroundAngle() <= slopeLimit;
    if (walkable) {
        state_ = State::Grounded;
    } else if (ground) {
        // A grounded step skipped gravity above, so leaving walkable ground pays it here; a
        // falling or sliding one has already paid.
        if (state_ == State::Grounded) vertical = std::max(vertical - gravity * dt, -maxFallSpeed);
        state_ = State::Sliding;
    } else if (state_ == State::Grounded || state_ == State::Sliding) {
        if (state_ == State::Grounded) vertical = std::max(vertical - gravity * dt, -maxFallSpeed);
        state_ = State::Falling;
    }
}

void WalkerController::TrackGround(State previous, const StepMotion& motion, float dt) {
    if (state_ != State::Grounded) {
        sinceGrounded_ = std::min(sinceGrounded_ + dt, kNever);
        return;
    }
    // Rising counts too, because a jump can pass its peak and touch down within one step. Coming
    // from Sliding raises nothing.
    if (previous == State::Falling || previous == State::Rising)
        OnLand.Raise(glm::vec3(motion.horizontal.x, motion.vertical, motion.horizontal.z));
    sinceGrounded_ = 0.0f;
}

void WalkerController::OnEnabledChanged(bool) {
    launchPending_ = false;
}

void WalkerController::Launch(const glm::vec3& velocity) {
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z)) return;
    launch_ = velocity;
    launchPending_ = true;
}

bool WalkerController::TryLaunch(Mover& mover, StepMotion& motion) {
    if (!launchPending_) return false;
    launchPending_ = false;
    motion.horizontal = Horizontal(launch_);
    motion.vertical = launch_.y;
    state_ = launch_.y > 0.0f ? State::Rising : State::Falling;
    sinceGrounded_ = kNever;  // no coyote jump out of a launch
    velocity_ = launch_;
    mover.SetVelocity(velocity_);
    OnJump.Raise(velocity_);
    return true;
}

bool WalkerController::TryJump(Mover& mover, StepMotion& motion, const glm::vec3& wanted, float dt) {
    const bool canJump = state_ == State::Grounded || (state_ == State::Falling && sinceGrounded_ <= coyoteTime);
    if (!(canJump && sinceJumpPress_ <= jumpBufferTime)) return false;
    float lift = 0.0f;
    if (state_ == State::Grounded) {
        motion.horizontal = MoveToward(motion.horizontal, wanted, groundAcceleration * dt);
        // A jump off a moving platform takes its motion along (a rising one adds its lift).
        const glm::vec3 ground = mover.GetGroundVelocity();
        motion.horizontal += Horizontal(ground);
        lift = std::max(ground.y, 0.0f);
    }
    motion.vertical = jumpSpeed + lift;
    state_ = State::Rising;
    sinceJumpPress_ = kNever;
    sinceGrounded_ = kNever;  // no second jump from the same ground
    velocity_ = motion.horizontal + glm::vec3(0.0f, motion.vertical, 0.0f);
    mover.SetVelocity(velocity_);
    OnJump.Raise(velocity_);
    return true;
}

void WalkerController::Steer(Mover& mover, StepMotion& motion, const glm::vec3& dir, const glm::vec3& wanted,
                             float dt) {
    glm::vec3& horizontal = motion.horizontal;
    switch (state_) {
        case State::Grounded: {
            horizontal = MoveToward(horizontal, wanted, groundAcceleration * dt);
            const float slopeSpeed = mover.SetVelocityOnGround(horizontal);
            // Reports the slope's share only; the mover's correction of the feet's height is not
            // counted as motion.
            velocity_ = horizontal + glm::vec3(0.0f, slopeSpeed, 0.0f);
            return;
        }
        case State::Sliding: {
            // Too steep to stand on: steering cannot push up into the slope.
            glm::vec3 away = Horizontal(mover.GetGroundNormal());
            const float awayLen = glm::length(away);
            glm::vec3 steer = wanted;
            if (awayLen > 1e-4f) {
                away /= awayLen;
                // The normal's horizontal part points downhill, so a negative value means pushing
                // uphill. With away (1,0,0), steering (-7,0,3) becomes (0,0,3).
                const float into = glm::dot(steer, away);
                if (into < 0.0f) steer -= away * into;
                const float intoNow = glm::dot(horizontal, away);
                if (intoNow < 0.0f) horizontal -= away * intoNow;
            }
            horizontal = MoveToward(horizontal, steer, airControlRate * movementSpeed * dt);
            break;
        }
        case State::Rising:
        case State::Falling: {
            if (glm::length(dir) > 1e-3f) {
                horizontal = MoveToward(horizontal, wanted, airControlRate * movementSpeed * dt);
            } else {
                // At the default 0.5 m/s² a jump keeps nearly all its momentum when the input is
                // released.
                horizontal = MoveToward(horizontal, glm::vec3(0.0f), airFriction * dt);
            }
            break;
        }
    }
    velocity_ = horizontal + glm::vec3(0.0f, motion.vertical, 0.0f);
    // The vertical speed already holds this controller's gravity; the mover cancels the world's,
    // so the body does not fall under both.
    mover.SetVelocity(velocity_);
}

}  // namespace echo
