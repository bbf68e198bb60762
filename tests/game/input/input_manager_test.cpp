#include "game/input/input_manager.h"

#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "tests/game/level/timer_world.h"

namespace echo::game {
namespace {

using FirstInputWorld = test::TimerWorld;

TEST_F(FirstInputWorld, OnlyHeldDirectionsRaiseItFromTheKeyboard) {
    Load("10:00.000");
    int raised = 0;
    Inputs()->OnFirstInput.AddListener([&] { ++raised; });
    for (Key key : {Key::Space, Key::LeftShift, Key::Up, Key::Escape}) {
        HoldKey(key, true);
        Frames(1);
        HoldKey(key, false);
        Frames(1);
    }
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(Inputs()->firstInput);

    for (Key key : {Key::A, Key::D, Key::W, Key::S, Key::Q, Key::E}) {
        SCOPED_TRACE(KeyName(key));
        Inputs()->ResetFirstInput();
        HoldKey(key, true);
        Frames(3);  // held over several frames, raised once
        HoldKey(key, false);
        Frames(1);
        EXPECT_TRUE(Inputs()->firstInput);
    }
    EXPECT_EQ(raised, 6);
}

TEST_F(FirstInputWorld, IsRaisedOnceUntilReArmed) {
    Load("10:00.000");
    std::vector<std::string> order;
    Inputs()->OnFirstInput.AddListener([&] { order.push_back("second listener"); });
    HoldKey(Key::W, true);
    Frames(5);
    // The timer's handler was added when it was first active, before this test's.
    EXPECT_EQ(log.Count("TimeManager First Input"), 1);
    EXPECT_EQ(order.size(), 1u);

    // Any on-screen button counts, whatever its name, but only once per run.
    Inputs()->PointerDown("jump");
    Inputs()->PointerDown("no-such-button");
    EXPECT_EQ(order.size(), 1u);

    // The scene's reset button re-arms it; W still held raises it in the next frame.
    ObjectAt("Canvas/ResetButton")->GetComponent<Button>()->Click();
    EXPECT_FALSE(Inputs()->firstInput);
    Frames(1);
    EXPECT_EQ(order.size(), 2u);
    EXPECT_EQ(log.Count("TimeManager First Input"), 2);

    // Becoming active again re-arms it too.
    HoldKey(Key::W, false);
    Frames(1);
    ObjectAt("Managers")->SetActive(false);
    ObjectAt("Managers")->SetActive(true);
    EXPECT_FALSE(Inputs()->firstInput);
    Inputs()->PointerDown("left");
    EXPECT_EQ(order.size(), 3u);
}

}  // namespace
}  // namespace echo::game
