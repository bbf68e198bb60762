// The movement and camera adapters read the shared record.

#include <gtest/gtest.h>

#include "tests/game/input/input_world.h"

namespace echo::game {
namespace {

using AdapterWorld = test::InputWorld;

// The four held buttons of a row, then the two axis values the movement adapter must answer for
// them.
struct SteerCase {
    bool left, right, fwd, bck;
    float horizontal, vertical;
};

TEST_F(AdapterWorld, LeftAndForwardWinOverTheirOpposites) {
    const SteerCase cases[] = {
        {false, false, false, false, 0, 0}, {true, false, false, false, -1, 0}, {false, true, false, false, 1, 0},
        {true, true, false, false, -1, 0},  {false, false, true, false, 0, 1},  {false, false, false, true, 0, -1},
        {false, false, true, true, 0, 1},   {true, true, true, true, -1, 1},
    };
    Load();
    for (const SteerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << c.right << c.fwd << c.bck);
        // All four flags are written on each pass, so nothing carries over from the row before. No
        // frame runs between the writes and the reads, so the release check has no chance to clear
        // the flags.
        InputData& r = *Record();
        r.left = c.left;
        r.right = c.right;
        r.fwd = c.fwd;
        r.bck = c.bck;
        EXPECT_EQ(Movement()->GetHorizontalMovementInput(), c.horizontal);
        EXPECT_EQ(Movement()->GetVerticalMovementInput(), c.vertical);
    }
    Record()->jump = true;
    EXPECT_TRUE(Movement()->IsJumpKeyPressed());
}

struct LookCase {
    float lookX, lookY, multiplier;
    float horizontal, vertical;
};

TEST_F(AdapterWorld, TheCameraAdapterInvertsVerticalAndScales) {
    // Horizontal is look_x times the multiplier and vertical is -look_y times it: a look_y of -2
    // at a multiplier of 2 gives 4.
    const LookCase cases[] = {
        {0.5f, 0.25f, 1.0f, 0.5f, -0.25f},
        {0.5f, 0.25f, 2.0f, 1.0f, -0.5f},
        {-1.0f, -2.0f, 2.0f, -2.0f, 4.0f},
        {0.0f, 0.0f, 3.0f, 0.0f, 0.0f},
    };
    Load();
    for (const LookCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lookX << " " << c.lookY << " x" << c.multiplier);
        Record()->look_x = c.lookX;
        Record()->look_y = c.lookY;
        Look()->inputMultiplier = c.multiplier;
        // Exact comparison works because these values and their products have exact binary forms,
        // and a negated zero still equals 0.
        EXPECT_EQ(Look()->GetHorizontalCameraInput(), c.horizontal);
        EXPECT_EQ(Look()->GetVerticalCameraInput(), c.vertical);
    }
}

TEST(InputAdapters, WithoutARecordAnswerNothing) {
    // Built directly, not through a scene object, so the adapters have no record to find and must
    // answer zero or false.
    CharacterCanvasInput movement;
    CameraCanvas look;
    EXPECT_EQ(movement.GetHorizontalMovementInput(), 0.0f);
    EXPECT_EQ(movement.GetVerticalMovementInput(), 0.0f);
    EXPECT_FALSE(movement.IsJumpKeyPressed());
    EXPECT_EQ(look.GetHorizontalCameraInput(), 0.0f);
    EXPECT_EQ(look.GetVerticalCameraInput(), 0.0f);
}

}  // namespace
}  // namespace echo::game
