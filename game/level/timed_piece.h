#pragma once
// What the course's moving and timed pieces share: a clock of their own that counts physics steps
// from the level's start, a placement that is a function of that clock (so every run with the same
// inputs sees the same motion, and a headless run matches a windowed one), a kinematic body whose
// velocities say how the piece moves through each step (the player's feet ride on them), and the
// restore that a retry and a checkpoint continue make: clock at zero, the piece where it started.

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/ref.h"

namespace echo {
class Rigidbody;
}

namespace echo::game {

/// A placement of a piece's root in the world.
struct PiecePose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// An axis-aligned world box (empty while lo > hi).
struct PieceBounds {
    glm::vec3 lo{1e30f};
    glm::vec3 hi{-1e30f};
    /// True when nothing was added.
    bool Empty() const { return lo.x > hi.x; }
    /// Grows the box to hold p.
    void Add(const glm::vec3& p);
};

/// Base of the moving pieces. The root object carries the piece component and, for a solid piece,
/// a kinematic Rigidbody with its colliders on the root or its children.
class TimedPiece : public Component {
public:
    /// Where the root stands t seconds of piece time after the start (t = 0: as the level begins).
    virtual PiecePose PoseAt(double t) const = 0;
    /// Seconds after which the motion repeats; 0 for a piece that moves only when set off.
    virtual double CycleSeconds() const = 0;

    /// Seconds of the piece's clock: physics steps since the start or the last restore × the step.
    double PieceTime() const;
    /// The placement the root had when the level was loaded (where it stands now until then).
    PiecePose StartPose() const;
    /// The world box that the piece's solid box colliders sweep through over one whole cycle
    /// (sampled 200 times a cycle, which is exact at the stops of a path); its box at the start
    /// for a piece without a cycle.
    PieceBounds SweptBounds() const;
    /// The velocity (m/s) at a world point of the piece through the current step.
    glm::vec3 PointVelocity(const glm::vec3& point) const;
    /// Back to the start state: clock at 0, the root at PoseAt(0), at rest, the piece's own state
    /// cleared. Retry and checkpoint continue call it (OnPlayerContinue).
    void Restore();

    /// Records the start placement, listens for continues and places the piece at PoseAt(0).
    void OnStart() override;
    /// Advances the clock one step and places the piece for the end of that step.
    void OnPhysicsStep() override;

protected:
    /// Clears the piece's own state on a restore (the clock and placement are done already).
    virtual void OnRestore() {}
    /// Called every step after the clock advanced and before the piece is placed at PoseAt.
    virtual void BeforePlace(double) {}
    /// The next placement jumps there at rest instead of moving there through the step.
    void TeleportNextPlace() { teleportNext_ = true; }
    /// Physics steps counted by the clock.
    std::int64_t Steps() const { return steps_; }

private:
    void Place(const PiecePose& pose, bool teleport);

    PiecePose start_;
    bool started_ = false;
    bool teleportNext_ = false;
    std::int64_t steps_ = 0;
    glm::vec3 linear_{0.0f};   // m/s through the current step
    glm::vec3 angular_{0.0f};  // rad/s through the current step
    Ref<Rigidbody> body_;
    ScopedSubscription continueSubscription_;
};

}  // namespace echo::game
