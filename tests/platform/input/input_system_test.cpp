/*
 * Checks how InputSystem joins an input source to a World: once attached, a world frame starts a
 * new input frame and polls the source with the world's game time, and game code reads the outcome
 * through Input(world).
 */
#include "platform/input/input_system.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/input/scripted_input.h"

namespace echo {
namespace {

TEST(InputSystem, PollsScriptAtFrameStartWithWorldGameTime) {
    ManualClock clock(0.016);
    World world(&clock);
    auto script = ParseInputScript("0.032 key down W\n0.064 key up W\n", "w.txt");
    ASSERT_TRUE(script.ok()) << script.error().message;
    ScriptedInput player(std::move(script.value()));
    InputSystem input(&player);
    input.Attach(world);
    ASSERT_EQ(InputSystem::Of(world), &input);

    std::string trace;
    for (int i = 0; i < 6; ++i) {
        world.Frame();
        const InputState& state = Input(world);
        trace += state.GetKeyDown("W") ? "d" : state.GetKeyUp("W") ? "u" : state.GetKey("W") ? "h" : ".";
        // The event lands in the first frame whose game time reached its time.
        if (state.GetKeyDown("W")) {
            EXPECT_GE(world.GameTime() + 1e-6, 0.032);
        }
    }
    // The script leaves 0.032 s between down and up, which is two frames of 0.016 s, whichever
    // frame the press lands in.
    EXPECT_EQ(trace.find('d') + 2, trace.find('u')) << trace;  // down, held, up: 0.032 s apart
    EXPECT_TRUE(player.Finished());

    input.Detach();
    EXPECT_EQ(InputSystem::Of(world), nullptr);
    world.Frame();
    // Input(world) still answers after Detach, with nothing held.
    EXPECT_FALSE(Input(world).AnyKey());
}

TEST(InputSystem, WithoutSourceStillStartsNewFrames) {
    ManualClock clock(0.016);
    World world(&clock);
    InputSystem input;
    input.Attach(world);
    // Without a source, events are put into the state directly.
    input.MutableState().SetKey(Key::Space, true);
    EXPECT_TRUE(Input(world).GetKeyDown("Space"));
    world.Frame();
    EXPECT_TRUE(Input(world).GetKey("Space"));
    EXPECT_FALSE(Input(world).GetKeyDown("Space"));
}

}  // namespace
}  // namespace echo
