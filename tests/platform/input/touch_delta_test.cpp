// A touch's movement since the previous frame, and the screen density.

#include <gtest/gtest.h>

#include "platform/input/input_state.h"

namespace echo {
namespace {

TEST(TouchDelta, IsTheMovementSinceTheFrameBegan) {
    InputState s;
    s.BeginFrame();
    s.BeginTouch(1, {100, 100});
    EXPECT_EQ(s.FindTouch(1)->deltaPosition, glm::vec2(0, 0));
    s.MoveTouch(1, {104, 100});  // moved in its first frame: from where it touched down
    EXPECT_EQ(s.FindTouch(1)->deltaPosition, glm::vec2(4, 0));

    s.BeginFrame();
    EXPECT_EQ(s.FindTouch(1)->deltaPosition, glm::vec2(0, 0));  // stationary
    s.MoveTouch(1, {110, 90});
    s.MoveTouch(1, {120, 80});  // two moves in one frame add up
    EXPECT_EQ(s.FindTouch(1)->deltaPosition, glm::vec2(16, -20));

    s.BeginFrame();
    s.EndTouch(1, {125, 80});
    EXPECT_EQ(s.FindTouch(1)->deltaPosition, glm::vec2(5, 0));
}

TEST(TouchDelta, ATapInOneFrameShowsItsLiftNextFrame) {
    InputState s;
    s.BeginFrame();
    s.BeginTouch(2, {10, 10});
    s.EndTouch(2, {13, 14});
    s.BeginFrame();
    ASSERT_NE(s.FindTouch(2), nullptr);
    EXPECT_EQ(s.FindTouch(2)->phase, TouchPhase::Ended);
    EXPECT_EQ(s.FindTouch(2)->deltaPosition, glm::vec2(3, 4));
}

TEST(ScreenDpi, IsUnknownUntilSet) {
    InputState s;
    EXPECT_EQ(s.ScreenDpi(), 0.0f);
    s.SetScreenDpi(401.0f);
    s.BeginFrame();
    EXPECT_EQ(s.ScreenDpi(), 401.0f);
}

}  // namespace
}  // namespace echo
