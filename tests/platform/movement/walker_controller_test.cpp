// The walker and its mover on a small course: speed and heading, jumps and gaps, steps and walls,
// seams, fast falls onto thin platforms, slopes, and switching control off.

#include "platform/movement/walker_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/movement/movement_rig.h"

namespace echo {
namespace {

using testing::MovementRig;

// Drives a player character over box courses built in code and checks where its feet end up, how
// fast it moves and which events it raises. A test places boxes, calls AddPlayer (which fills the
// rig's pointers, so it must come before any use of input, walker or body), sets input fields and
// steps the world in frames of 0.016 s. Tests that loop over courses build a new rig per case so
// nothing carries over; the others share the fixture's rig, which already has a floor. Per-frame
// callbacks collect extremes that a check at the end would miss. The constant is the full ground
// speed expected of the walker with its default settings.
constexpr float kSpeed = 7.0f;

/// A rig on a wide floor whose top is at y = 0.
class WalkerTest : public ::testing::Test {
protected:
    // The box is 1 thick and centred at -0.5, which puts its top at 0. It reaches 30 units each
    // way from the origin, far enough for the runs made on it. The player is left to the test,
    // because its start differs.
    void SetUp() override { floor = rig.AddBox("Floor", {0.0f, -0.5f, 0.0f}, {60.0f, 1.0f, 60.0f}); }
    MovementRig rig;
    Object* floor = nullptr;
};

// Drops the vertical part, so lengths and directions taken from the result describe ground
// movement only.
glm::vec3 Flat(glm::vec3 v) {
    return {v.x, 0.0f, v.z};
}

// The camera heading need not be of unit length or level; the expected direction is a unit vector
// in the ground plane.
struct HeadingCase {
    const char* name;
    float horizontal, vertical;  // input
    glm::vec3 cameraForward;     // heading of the camera rig
    glm::vec3 expectedDirection;
};

TEST_F(WalkerTest, ReachesFullSpeedQuicklyInTheCameraRelativeDirectionAndStopsOnRelease) {
    // Each component of a unit diagonal: 0.7071. Input (1, 1) has length 1.41, so unscaled it
    // would give 9.9 units per second; the case expects 7 in total, about 4.95 along each axis.
    const float d = std::sqrt(0.5f);
    const HeadingCase cases[] = {
        {"forward", 0, 1, {0, 0, 1}, {0, 0, 1}},
        {"right", 1, 0, {0, 0, 1}, {1, 0, 0}},
        {"back", 0, -1, {0, 0, 1}, {0, 0, -1}},
        {"forward, camera turned right", 0, 1, {1, 0, 0}, {1, 0, 0}},
        {"right, camera turned right", 1, 0, {1, 0, 0}, {0, 0, -1}},
        {"forward, camera looking down at 45 degrees", 0, 1, {0, -1, 1}, {0, 0, 1}},
        {"diagonal keeps the speed", 1, 1, {0, 0, 1}, {d, 0, d}},
    };
    for (const HeadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        MovementRig r;
        r.AddBox("Floor", {0.0f, -0.5f, 0.0f}, {60.0f, 1.0f, 60.0f});
        r.AddPlayer({0.0f, 0.0f, 0.0f});
        r.Run(0.2);  // settle on the ground
        ASSERT_TRUE(r.walker->IsGrounded());
        // The turn has no speed limit, so the first steered frames should already use the new
        // heading. With the camera facing +X, its right is -Z, which is where the fifth case's
        // expected direction comes from.
        r.cameraController->TurnTowardDirection(c.cameraForward, CameraController::kUnlimitedSpeed);
        r.input->horizontal = c.horizontal;
        r.input->vertical = c.vertical;
        // 0.1 / 0.016 = 6.25 rounds to 6 frames, so full speed is required after 0.096 s.
        r.Run(0.1);
        EXPECT_NEAR(r.HorizontalSpeed(), kSpeed, 1e-3f) << "full speed within 0.1 s";
        const glm::vec3 dir = glm::normalize(Flat(r.body->Velocity()));
        EXPECT_NEAR(dir.x, c.expectedDirection.x, 1e-3f);
        EXPECT_NEAR(dir.z, c.expectedDirection.z, 1e-3f);
        r.Run(0.5);
        EXPECT_NEAR(r.Feet().y, 0.0f, 5e-4f) << "stays on the floor";
        const glm::vec3 before = r.Feet();
        r.input->horizontal = 0.0f;
        r.input->vertical = 0.0f;
        r.Run(0.1);
        EXPECT_LT(r.HorizontalSpeed(), 1e-3f) << "stops within 0.1 s";
        // Without braking, 0.096 s at 7 units per second would cover 0.67, so staying under 0.4
        // needs real deceleration and not just a low speed at the end.
        EXPECT_LT(glm::length(Flat(r.Feet() - before)), 0.4f) << "no long slide after release";
    }
}

TEST_F(WalkerTest, StartsAtOnceAfterStandingStillForLong) {
    rig.AddPlayer({0.0f, 0.0f, 0.0f});
    rig.Run(5.0);  // long enough for a resting body to be put to sleep
    EXPECT_NEAR(rig.Feet().y, 0.0f, 5e-4f);
    // Input alone has to get the body moving again; nothing else touches it after the long rest.
    rig.input->vertical = 1.0f;
    rig.Run(0.1);
    EXPECT_NEAR(rig.HorizontalSpeed(), kSpeed, 1e-3f);
}

TEST_F(WalkerTest, JumpReachesItsApexAndLandsWithEvents) {
    rig.AddPlayer({0.0f, 0.0f, 0.0f});
    rig.Run(0.2);
    // Subscribed only after the character has settled, so the counts below cover this jump and not
    // the arrival on the floor at the start.
    std::vector<glm::vec3> jumps, lands;
    rig.walker->OnJump.Subscribe([&](glm::vec3 v) { jumps.push_back(v); });
    rig.walker->OnLand.Subscribe([&](glm::vec3 v) { lands.push_back(v); });
    rig.input->jump = true;  // held for the whole test: one press gives one jump
    float apex = 0.0f;
    rig.Run(1.5, [&](int) { apex = std::max(apex, rig.Feet().y); });
    // v²/2g = 1.667 m; the fixed 0.02 s steps add about v·dt/2.
    EXPECT_GT(apex, 1.6f);
    // 1.667 plus 10 * 0.02 / 2 = 0.1 gives about 1.77, which lies inside the two bounds.
    EXPECT_LT(apex, 1.85f);
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_FLOAT_EQ(jumps[0].y, 10.0f);
    ASSERT_EQ(lands.size(), 1u);
    // A fall from the apex under a gravity of 30 ends at about 10 units per second downward. The
    // limit of -9 leaves room for the fixed steps and still proves that the event carries the
    // speed from before the ground stopped the body.
    EXPECT_LT(lands[0].y, -9.0f) << "landing carries the fall speed";
    EXPECT_TRUE(rig.walker->IsGrounded());
    EXPECT_NEAR(rig.Feet().y, 0.0f, 5e-4f);
}

TEST_F(WalkerTest, JumpPressedJustBeforeLandingIsKept) {
    rig.AddPlayer({0.0f, 0.0f, 0.0f});
    rig.Run(0.2);
    int jumps = 0;
    rig.walker->OnJump.Subscribe([&](glm::vec3) { ++jumps; });
    rig.input->jump = true;
    rig.Run(0.05);
    // The key has to be let go, because a held key counts as one press and the second jump needs a
    // new one.
    rig.input->jump = false;
    // Falling back: press again while the feet are a few centimetres above the floor.
    bool pressed = false;
    // Presses once, on the way down. Near the floor a 0.02 s step covers about 0.2, more than the
    // 0.15 window, so whether a frame falls inside it depends on where the steps land; the fixed
    // clock makes that the same in every run.
    rig.Run(1.0, [&](int) {
        if (!pressed && rig.body->Velocity().y < 0.0f && rig.Feet().y < 0.15f && rig.Feet().y > 0.0f) {
            rig.input->jump = true;
            pressed = true;
        }
    });
    // Checked apart from the jump count, so a second press that never happened is not mistaken for
    // one that was lost.
    EXPECT_TRUE(pressed);
    EXPECT_EQ(jumps, 2);
}

TEST_F(WalkerTest, ALowCeilingEndsTheRiseAndAWallDoesNotHoldAJump) {
    struct BlockCase {
        const char* name;
        glm::vec3 centre, size;
        float vertical;  // forward input during the jump
        // The ceiling's underside is at 2.8 and the capsule is 2 tall, so the feet can rise 0.8
        // and the limit is 0.9. The wall case keeps the upper bound of a free jump.
        float maxApex;
    };
    const BlockCase cases[] = {
        {"ceiling 2.8 above the floor", {0.0f, 3.3f, 0.0f}, {10.0f, 1.0f, 10.0f}, 0.0f, 0.9f},
        {"wall just ahead, pushing into it", {0.0f, 3.0f, 1.0f}, {10.0f, 6.0f, 1.0f}, 1.0f, 1.85f},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        MovementRig r;
        r.AddBox("Floor", {0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f});
        r.AddBox("Block", c.centre, c.size);
        r.AddPlayer({0.0f, 0.0f, 0.0f});
        r.Run(0.2);
        r.input->vertical = c.vertical;
        r.input->jump = true;
        float apex = 0.0f;
        // -1 means not landed yet. It needs its own check below, since -1 would also pass the
        // upper limit of 50.
        int landedFrame = -1;
        int lands = 0;
        r.walker->OnLand.Subscribe([&](glm::vec3) { ++lands; });
        r.Run(1.5, [&](int i) {
            apex = std::max(apex, r.Feet().y);
            if (landedFrame < 0 && lands > 0) landedFrame = i;
        });
        EXPECT_LT(apex, c.maxApex);
        EXPECT_EQ(lands, 1);
        EXPECT_GE(landedFrame, 0);
        // A free jump lasts 2 * 10 / 30 = 0.67 s, about 42 frames. Friction against the wall or
        // sticking to the ceiling would push the landing past 50.
        EXPECT_LT(landedFrame, 50) << "back down within 0.8 s: nothing held the character up";
        EXPECT_NEAR(r.Feet().y, 0.0f, 5e-4f);
    }
}

TEST_F(WalkerTest, FallingFastAlongAWallWhilePushingIntoItReachesTheFloor) {
    rig.AddBox("Wall", {0.0f, 10.0f, 1.0f}, {10.0f, 20.0f, 1.0f});  // face at z = 0.5
    // The drop of 15 takes about 1 s under a gravity of 30 and ends near 30 units per second, all
    // of it beside a wall that spans the heights 0 to 20. The 2 s run leaves time to come to rest.
    rig.AddPlayer({0.0f, 15.0f, 0.0f});
    rig.input->vertical = 1.0f;
    int lands = 0;
    rig.walker->OnLand.Subscribe([&](glm::vec3) { ++lands; });
    rig.Run(2.0);
    EXPECT_EQ(lands, 1);
    EXPECT_NEAR(rig.Feet().y, 0.0f, 5e-4f);
    // The capsule's axis stops one radius from the face: 0.5 - 0.35 = 0.15.
    EXPECT_NEAR(rig.Feet().z, 0.5f - 0.35f, 0.02f) << "against the wall";
}

struct GapCase {
    const char* name;
    float takeOffBeforeEdge;  // jump when the feet are this far before the near box's edge (negative: past it)
};

TEST_F(WalkerTest, RunningJumpClearsAGapOfOnePointTwoAndLandsOnTheFarBox) {
    const GapCase cases[] = {
        {"a metre early", 1.0f},
        {"at the edge", 0.0f},
        {"a little past the edge", -0.3f},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        MovementRig r;
        r.AddBox("Near", {0.0f, -0.5f, -5.0f}, {3.0f, 1.0f, 10.0f});                     // z from -10 to 0
        Object* far = r.AddBox("Far", {0.0f, -0.5f, 1.2f + 5.0f}, {3.0f, 1.0f, 10.0f});  // z from 1.2 to 11.2
        // Starts 8 before the edge. Two seconds at 7 units per second bring the feet to about z =
        // 6, well short of the far box's end at 11.2, so the last height check still finds the
        // character on that box.
        r.AddPlayer({0.0f, 0.0f, -8.0f});
        r.Run(0.2);
        Object* landedOn = nullptr;
        r.walker->OnLand.Subscribe([&](glm::vec3) {
            // Keeps only the first landing, read inside the event while the mover's ground is the
            // one just hit. A later landing must not replace it.
            if (!landedOn) landedOn = r.mover->GetGroundObject();
        });
        r.input->vertical = 1.0f;
        float lowest = 0.0f;
        r.Run(2.0, [&](int) {
            // Feet advance about 0.11 per frame, so the press comes up to that much after the
            // mark. With -0.3 the mark is z = 0.3, already over the gap, and the jump must still
            // be granted. The key then stays down, which gives no second jump.
            if (r.Feet().z >= -c.takeOffBeforeEdge) r.input->jump = true;
            lowest = std::min(lowest, r.Feet().y);
        });
        EXPECT_EQ(landedOn, far);
        // Past the edge the jump comes a step or two after the fall began (a centimetre or so).
        EXPECT_GT(lowest, -0.05f) << "never dropped below the boxes' tops";
        EXPECT_NEAR(r.Feet().y, 0.0f, 5e-4f);
    }
}

struct StepCase {
    float height;
    bool climbed;
};

TEST_F(WalkerTest, WalksUpSmallStepsButNotWalls) {
    // The mover lifts the capsule's bottom to 0.35, so 0.1 and 0.3 pass beneath it while 0.8 meets
    // its side and acts as a wall.
    const StepCase cases[] = {{0.1f, true}, {0.3f, true}, {0.8f, false}};
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.height);
        MovementRig r;
        r.AddBox("Floor", {0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 20.0f});
        r.AddBox("Step", {0.0f, c.height * 0.5f, 5.0f}, {20.0f, c.height, 6.0f});  // face at z = 2
        r.AddPlayer({0.0f, 0.0f, 0.0f});
        r.Run(0.2);
        r.input->vertical = 1.0f;
        // 0.8 s at 7 units per second is about 5.6, which ends on the step (z from 2 to 8) and
        // past the 4.0 checked below.
        r.Run(0.8);
        if (c.climbed) {
            EXPECT_NEAR(r.Feet().y, c.height, 1e-3f);
            EXPECT_GT(r.Feet().z, 4.0f);
            EXPECT_TRUE(r.walker->IsGrounded());
        } else {
            EXPECT_NEAR(r.Feet().y, 0.0f, 1e-3f);
            // The capsule's axis should stop at 2 - 0.35 = 1.65, just under the limit of 1.7.
            EXPECT_LT(r.Feet().z, 2.0f - 0.3f) << "stopped by the wall";
        }
    }
}

TEST_F(WalkerTest, WalksDownASmallStepWithoutTakingOff) {
    rig.AddBox("Upper", {0.0f, 0.15f, -3.0f}, {20.0f, 0.3f, 6.0f});  // top at 0.3, edge at z = 0
    rig.AddPlayer({0.0f, 0.3f, -2.0f});
    rig.Run(0.2);
    int lands = 0;
    rig.walker->OnLand.Subscribe([&](glm::vec3) { ++lands; });
    rig.input->vertical = 1.0f;
    bool alwaysGrounded = true;
    // Gathered over every frame, because a short hop at the edge would be over by the time the run
    // ends.
    rig.Run(0.8, [&](int) { alwaysGrounded = alwaysGrounded && rig.walker->IsGrounded(); });
    EXPECT_TRUE(alwaysGrounded);
    // Stepping down 0.3 must count as walking on, not as a fall followed by a landing.
    EXPECT_EQ(lands, 0);
    EXPECT_GT(rig.Feet().z, 2.0f);
    EXPECT_NEAR(rig.Feet().y, 0.0f, 5e-4f);
}

TEST_F(WalkerTest, WalkingAcrossTenAdjacentBoxesKeepsTheHeightSteady) {
    struct SeamCase {
        const char* name;
        float horizontal;
    };
    const SeamCase cases[] = {{"straight over the seams", 0.0f}, {"at an angle to the seams", 0.3f}};
    for (const SeamCase& c : cases) {
        SCOPED_TRACE(c.name);
        MovementRig r;
        for (int i = 0; i < 10; ++i) {
            // Tile i covers z from i to i + 1, so the ten form one strip from 0 to 10 with nine
            // inner seams, all tops at 0.
            r.AddBox("Tile" + std::to_string(i), {0.0f, -0.5f, 0.5f + static_cast<float>(i)}, {6.0f, 1.0f, 1.0f});
        }
        r.AddPlayer({0.0f, 0.0f, 0.5f});
        r.Run(0.2);
        r.input->vertical = 1.0f;
        r.input->horizontal = c.horizontal;
        float worst = 0.0f;
        float worstVertical = 0.0f;
        r.Run(1.2, [&](int) {
            // Leaves out the last stretch before the strip ends at z = 10, where dropping off
            // would be no seam error.
            if (r.Feet().z < 9.3f) {
                worst = std::max(worst, std::fabs(r.Feet().y));
                worstVertical = std::max(worstVertical, std::fabs(r.body->Velocity().y));
            }
        });
        EXPECT_GT(r.Feet().z, 8.0f) << "crossed the tiles";
        EXPECT_LT(worst, 1e-3f);
        // A bump at a seam can show as a brief vertical speed even when the height hardly changes,
        // so both are limited.
        EXPECT_LT(worstVertical, 0.05f);
    }
}

TEST_F(WalkerTest, FastFallDoesNotTunnelThroughAThinPlatform) {
    for (const float height : {30.0f, 100.0f}) {
        SCOPED_TRACE(height);
        MovementRig r;
        // The platform's top is at 0 and its underside at -0.2. At 40 units per second one 0.02 s
        // step covers 0.8, four times the thickness, so looking only at positions after each step
        // could miss it.
        Object* platform = r.AddBox("Thin", {0.0f, -0.1f, 0.0f}, {4.0f, 0.2f, 4.0f});
        r.AddPlayer({0.0f, height, 0.0f});
        float lowest = height;
        float fastest = 0.0f;
        r.Run(5.0, [&](int) {
            lowest = std::min(lowest, r.Feet().y);
            fastest = std::max(fastest, -r.body->Velocity().y);
        });
        // The lower drop gives sqrt(2 * 30 * 30) = 42 units per second, just above this limit, so
        // the case cannot pass with a slow fall.
        EXPECT_GT(fastest, 40.0f) << "the fall really was fast";
        EXPECT_GT(lowest, -1e-3f);
        EXPECT_NEAR(r.Feet().y, 0.0f, 1e-3f);
        EXPECT_TRUE(r.walker->IsGrounded());
        EXPECT_EQ(r.mover->GetGroundObject(), platform);
    }
}

TEST_F(WalkerTest, SlopesUpToTheLimitAreClimbedSteeperOnesAreNot) {
    struct SlopeCase {
        float degrees;
        bool climbed;
    };
    const SlopeCase cases[] = {{20.0f, true}, {40.0f, true}, {55.0f, false}, {70.0f, false}};
    for (const SlopeCase& c : cases) {
        SCOPED_TRACE(c.degrees);
        MovementRig r;
        r.AddBox("Floor", {0.0f, -0.5f, 0.0f}, {20.0f, 1.0f, 40.0f});
        // A 12-long, 1-thick ramp rising toward +Z whose top surface starts at (0, 0, 2).
        const glm::vec3 euler{-c.degrees, 0.0f, 0.0f};
        // The same angles go to AddBox, so this rotation has to follow the transform's Euler
        // convention or the ramp's low edge would not meet the floor.
        const glm::quat q = QuatFromEuler(euler);
        const glm::vec3 lowTopEdge{0.0f, 0.0f, 2.0f};
        // Seen from the box's centre, the low top edge is half the thickness up and half the
        // length back: (0, 0.5, -6). Turning that offset and subtracting it puts the edge exactly
        // on lowTopEdge; with no tilt the centre would be (0, -0.5, 8).
        const glm::vec3 centre = lowTopEdge - q * glm::vec3(0.0f, 0.5f, -6.0f);
        r.AddBox("Ramp", centre, {6.0f, 1.0f, 12.0f}, euler);
        r.AddPlayer({0.0f, 0.0f, 0.0f});
        r.walker->slopeLimit = 45.0f;
        r.Run(0.2);
        r.input->vertical = 1.0f;
        float highest = 0.0f;
        int airborneFrames = 0;
        r.Run(2.5, [&](int) {
            highest = std::max(highest, r.Feet().y);
            // Counts only the first nine tenths of the ramp's horizontal extent, up to about z =
            // 10.3 at 40 degrees. Beyond the top edge the character leaves the ground, which is no
            // hop.
            const bool onRamp = r.Feet().z < 2.0f + 0.9f * 12.0f * std::cos(glm::radians(c.degrees));
            if (onRamp && !r.walker->IsGrounded()) ++airborneFrames;
        });
        if (c.climbed) {
            EXPECT_GT(highest, 2.0f);
            EXPECT_EQ(airborneFrames, 0) << "no hops on the way up";
        } else {
            // Allows a small rise at the foot of the ramp but no real progress up it.
            EXPECT_LT(highest, 0.5f);
        }
    }
}

TEST_F(WalkerTest, DisabledMoverAndWalkerStopDrivingTheBody) {
    rig.AddPlayer({0.0f, 0.0f, 0.0f});
    rig.Run(0.2);
    rig.input->vertical = 1.0f;
    rig.Run(0.5);
    ASSERT_NEAR(rig.HorizontalSpeed(), kSpeed, 1e-3f);
    // What the run controller does on death: disable both, then zero the body's velocities.
    rig.mover->SetEnabled(false);
    rig.walker->SetEnabled(false);
    // Zeroed after both components are off, so neither can write a new velocity over it. The input
    // stays held on purpose.
    rig.body->SetVelocity(glm::vec3(0.0f));
    rig.body->SetAngularVelocity(glm::vec3(0.0f));
    const glm::vec3 stoppedAt = rig.Feet();
    float fastestSideways = 0.0f;
    // Records the highest sideways speed, since a brief push could have died down by the last
    // frame.
    rig.Run(1.0, [&](int) { fastestSideways = std::max(fastestSideways, rig.HorizontalSpeed()); });
    EXPECT_LT(fastestSideways, 1e-3f) << "input is still held but nothing steers";
    EXPECT_LT(glm::length(Flat(rig.Feet() - stoppedAt)), 1e-3f);
    EXPECT_LE(rig.Feet().y, stoppedAt.y + 1e-4f) << "only gravity acts (the capsule settles on the floor)";
    EXPECT_NEAR(rig.Feet().y, 0.0f, 0.02f) << "a frozen character stands on its feet, it does not sink";

    // Enabled again, it picks the character up from where it lies and walks on.
    rig.mover->SetEnabled(true);
    rig.walker->SetEnabled(true);
    rig.Run(0.3);
    EXPECT_NEAR(rig.HorizontalSpeed(), kSpeed, 1e-3f);
    EXPECT_NEAR(rig.Feet().y, 0.0f, 1e-3f);
}

// Counts the trigger callbacks its object gets.
class TriggerCount final : public Component {
public:
    int enters = 0;
    int leaves = 0;
    void OnTriggerEnter(Object&) override { ++enters; }
    void OnTriggerLeave(Object&) override { ++leaves; }
};

TEST_F(WalkerTest, FreezingInsideATriggerPutsTheAuthoredCapsuleBackWithoutTriggerEvents) {
    // The zone spans heights 0 to 2 and 2 units each way around the player's start, so the
    // character is inside it throughout. It has a trigger collider and no solid part, leaving the
    // floor to carry the character.
    Object* finish = rig.GetWorld().CreateObject("Finish");
    finish->GetTransform().SetLocalPosition({0.0f, 1.0f, 0.0f});
    auto* zone = finish->AddComponent<BoxCollider>();
    zone->isTrigger = true;
    zone->size = {4.0f, 2.0f, 4.0f};
    auto* count = finish->AddComponent<TriggerCount>();
    rig.AddPlayer({0.0f, 0.0f, 0.0f});
    rig.Run(0.2);
    // Lifted by stepHeight: the bottom at 0.35, the top where it was.
    EXPECT_NEAR(rig.capsule->height, 1.65f, 1e-5f);
    // Height 1.65 around 1.175 runs from 0.35 to 2.0: the bottom is raised and the top kept.
    EXPECT_NEAR(rig.capsule->center.y, 1.175f, 1e-5f);
    ASSERT_EQ(count->enters, 1);

    rig.mover->SetEnabled(false);
    rig.walker->SetEnabled(false);
    rig.body->SetVelocity(glm::vec3(0.0f));
    // No frame has run since the mover was disabled, so the authored size must be back at once.
    // The comparison is exact because the original values are expected, not something close to
    // them.
    EXPECT_EQ(rig.capsule->height, 2.0f);
    EXPECT_EQ(rig.capsule->center.y, 1.0f);
    rig.Run(1.0);
    EXPECT_NEAR(rig.Feet().y, 0.0f, 0.02f);

    rig.mover->SetEnabled(true);
    rig.walker->SetEnabled(true);
    // Enabling lifts the capsule again, also before the next frame.
    EXPECT_NEAR(rig.capsule->height, 1.65f, 1e-5f);
    EXPECT_NEAR(rig.capsule->center.y, 1.175f, 1e-5f);
    // Frames must pass before the counters are read, so that an enter or leave caused by changing
    // the capsule's size would have been delivered.
    rig.Run(0.3);
    EXPECT_NEAR(rig.Feet().y, 0.0f, 1e-3f);
    EXPECT_EQ(count->enters, 1) << "the capsule's rebuilds are no new entries";
    EXPECT_EQ(count->leaves, 0);
}

TEST_F(WalkerTest, AMoverDisabledBeforeItStartsKeepsTheAuthoredCapsuleUntilEnabled) {
    rig.AddPlayer({0.0f, 0.0f, 0.0f});
    // Switched off before the first frame, so the mover has had no active frame in which to lift
    // the capsule.
    rig.mover->SetEnabled(false);
    rig.walker->SetEnabled(false);
    rig.Run(0.5);
    EXPECT_EQ(rig.capsule->height, 2.0f);
    EXPECT_EQ(rig.capsule->center.y, 1.0f);
    EXPECT_NEAR(rig.Feet().y, 0.0f, 0.02f);
    rig.mover->SetEnabled(true);
    rig.walker->SetEnabled(true);
    rig.Run(0.3);
    // Checked after some frames rather than straight after enabling, unlike in the test above, as
    // this is the mover's first active run.
    EXPECT_NEAR(rig.capsule->height, 1.65f, 1e-5f);
    EXPECT_NEAR(rig.capsule->center.y, 1.175f, 1e-5f);
    EXPECT_NEAR(rig.Feet().y, 0.0f, 1e-3f);
}

TEST_F(WalkerTest, DisabledInTheAirFallsUnderTheWorldsGravityOnly) {
    rig.AddPlayer({0.0f, 10.0f, 0.0f});
    rig.Run(0.1);
    rig.mover->SetEnabled(false);
    rig.walker->SetEnabled(false);
    rig.body->SetVelocity(glm::vec3(0.0f));
    // Speed is worked out from the steps that really ran, because a 0.016 s frame may hold no 0.02
    // s step. Sixteen steps, for example, give -9.81 * 0.02 * 16 = -3.14, while the walker's own
    // gravity of 30 would give -9.6.
    const auto stepsBefore = rig.GetWorld().PhysicsStepCount();
    rig.Run(0.32);
    const float steps = static_cast<float>(rig.GetWorld().PhysicsStepCount() - stepsBefore);
    const glm::vec3 v = rig.body->Velocity();
    EXPECT_LT(glm::length(Flat(v)), 1e-4f);
    EXPECT_NEAR(v.y, -9.81f * 0.02f * steps, 1e-3f);
}

TEST_F(WalkerTest, OddInputValuesNeverBreakTheCharacter) {
    rig.AddPlayer({0.0f, 0.0f, 0.0f});
    rig.Run(0.2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[][2] = {{nan, 1.0f}, {inf, -inf}, {5.0f, 0.0f}, {nan, nan}};
    // All four pairs go through the same rig without a reset, so a bad value that got into the
    // position or the camera angles would still show in the later rounds.
    for (const auto& v : values) {
        rig.input->horizontal = v[0];
        rig.input->vertical = v[1];
        rig.cameraInput->horizontal = v[0];
        rig.cameraInput->vertical = v[1];
        rig.Run(0.1);
        const glm::vec3 p = rig.Feet();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_LE(rig.HorizontalSpeed(), kSpeed + 1e-3f) << "out-of-range steering is clamped";
        const glm::vec3 f = rig.cameraController->GetFacingDirection();
        EXPECT_TRUE(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z));
    }
    rig.cameraController->TurnTowardDirection(glm::vec3(0.0f), CameraController::kUnlimitedSpeed);
    rig.cameraController->TurnTowardDirection(glm::vec3(nan), 90.0f);
    rig.Run(0.05);
    // Neither a zero vector nor one that is not a number has a heading, so no turn may be under
    // way after them.
    EXPECT_FALSE(rig.cameraController->IsTurning());
}

TEST_F(WalkerTest, ALaunchThrowsTheCharacterFromTheGroundAndADisabledWalkerDropsIt) {
    rig.AddPlayer({0.0f, 0.0f, 0.0f});
    rig.Run(0.2);
    ASSERT_TRUE(rig.walker->IsGrounded());
    int jumps = 0;
    rig.walker->OnJump.Subscribe([&](glm::vec3) { ++jumps; });
    rig.walker->Launch({4.0f, 12.0f, 0.0f});
    rig.Run(0.1);
    EXPECT_FALSE(rig.walker->IsGrounded()) << "no ground holds it";
    // A launch raises the jump event too, once.
    EXPECT_EQ(jumps, 1);
    float top = 0.0f;
    rig.Run(1.2, [&](int) { top = std::max(top, rig.Feet().y); });
    // 144 / 60 = 2.4 high; the fixed steps add about 12 * 0.02 / 2 = 0.12, which the tolerance
    // covers. The apex comes some 0.4 s after the launch, so the frames run before this
    // measurement do not hide it.
    EXPECT_NEAR(top, 12.0f * 12.0f / (2.0f * 30.0f), 0.15f);
    EXPECT_TRUE(rig.walker->IsGrounded());
    // Flight lasts about 0.8 s, so the sideways speed of 4 carries the character roughly 3.2.
    EXPECT_GT(rig.Feet().x, 3.0f);
    // Asked for while the walker is off, a launch is forgotten.
    rig.walker->Launch({0.0f, 12.0f, 0.0f});
    // No frame runs between the request and the disabling, so the launch is still pending here. If
    // it survived, the character would be well above the floor 0.2 s after being enabled again.
    rig.walker->SetEnabled(false);
    rig.Run(0.1);
    rig.walker->SetEnabled(true);
    rig.Run(0.2);
    EXPECT_NEAR(rig.Feet().y, 0.0f, 1e-3f);
    rig.walker->Launch({NAN, 1.0f, 0.0f});  // ignored
    rig.Run(0.1);
    EXPECT_TRUE(rig.walker->IsGrounded());
}

TEST_F(WalkerTest, AKinematicGroundCarriesTheCharacterByTheVelocityItsMoverSets) {
    // A kinematic box moved by hand each step (as a platform's mover does), velocity set to match.
    Object* lift = rig.AddBox("Lift", {0.0f, 2.5f, 0.0f}, {4.0f, 1.0f, 4.0f});
    auto* body = lift->AddComponent<Rigidbody>();
    // Kinematic and free of gravity, so the box goes only where the loop below puts it and the
    // character's weight does not push it down.
    body->isKinematic = true;
    body->useGravity = false;
    rig.AddPlayer({0.5f, 3.0f, 0.0f});
    rig.Run(0.2);
    ASSERT_TRUE(rig.walker->IsGrounded());
    ASSERT_EQ(rig.mover->GetGroundObject(), lift);
    const glm::vec3 v{2.0f, 0.5f, -1.0f};
    World& world = rig.GetWorld();
    // Where the character stands relative to the box, here about (0.5, 0.5, 0). The ride must keep
    // this offset.
    const glm::vec3 offset = rig.Feet() - lift->GetTransform().WorldPosition();
    // Step by step, placed for the end of the coming step before it runs (frames of 0.016 s hold
    // at most one step each), as a platform's component does in OnPhysicsStep.
    for (int k = 0; k < 50; ++k) {
        lift->GetTransform().SetWorldPosition(lift->GetTransform().WorldPosition() + v * 0.02f);
        body->SetVelocity(v);
        // A frame may hold no step, so frames run until the count changes. This pairs each
        // placement with exactly one step; moving the box once per frame would make it faster than
        // the velocity it reports.
        const std::uint64_t step = world.PhysicsStepCount();
        while (world.PhysicsStepCount() == step) world.Frame();
    }
    // In 50 steps, 1 s, the box travels about 2.3; the limit of 0.03 is for the drift built up
    // over the whole ride.
    EXPECT_LT(glm::length(rig.Feet() - lift->GetTransform().WorldPosition() - offset), 0.03f);
    EXPECT_NEAR(rig.mover->GetCarriedVelocity().x, 2.0f, 1e-4f);
}

/// A fixed input script over a course with a gap, a step and a turn of the camera.
glm::vec3 ScriptedRun(MovementRig& r) {
    r.AddBox("Near", {0.0f, -0.5f, 0.0f}, {8.0f, 1.0f, 10.0f});
    r.AddBox("Step", {0.0f, 0.15f, 8.0f}, {8.0f, 0.3f, 4.0f});
    r.AddBox("Far", {0.0f, -0.5f, 14.0f}, {8.0f, 1.0f, 6.0f});
    r.AddPlayer({0.0f, 0.0f, -3.0f});
    // Every input depends on the frame index alone, so two rigs get the same script. Sideways
    // input is on for frames 17 to 33 and again from 68, the jump key is down for the last five of
    // every 50 frames, and the camera input changes sign every 40.
    r.Run(3.0, [&](int i) {
        r.input->vertical = i > 10 ? 1.0f : 0.0f;
        r.input->horizontal = (i / 17) % 3 == 1 ? 0.5f : 0.0f;
        r.input->jump = (i % 50) > 44;
        r.cameraInput->horizontal = (i / 40) % 2 == 0 ? 0.3f : -0.2f;
    });
    return r.Feet();
}

TEST(WalkerDeterminism, TwoIdenticalRunsEndAtTheSamePositionToTheBit) {
    MovementRig a;
    MovementRig b;
    const glm::vec3 pa = ScriptedRun(a);
    const glm::vec3 pb = ScriptedRun(b);
    // Compares bytes rather than values, so even a last-digit difference or a zero of the other
    // sign counts as a mismatch.
    EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0) << pa.x << " " << pa.y << " " << pa.z;
    const glm::quat qa = a.model->GetTransform().WorldRotation();
    const glm::quat qb = b.model->GetTransform().WorldRotation();
    EXPECT_EQ(std::memcmp(&qa, &qb, sizeof qa), 0);
    // Two characters that never moved would match as well, so the distance from the start is
    // checked. It also fails if the position is not a number, which the byte comparison could let
    // through.
    EXPECT_GT(glm::length(pa - glm::vec3(0.0f, 0.0f, -3.0f)), 3.0f) << "the script moved the character";
}

}  // namespace
}  // namespace echo
