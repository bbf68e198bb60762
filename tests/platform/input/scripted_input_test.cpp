/*
 * Plays short scripts through ScriptedInput frame by frame and checks in which frame each event
 * reaches the InputState or the UI handler. Poll applies the events whose time has come, in file
 * order, and leaves later ones for later frames. Frames supplies the clock and must begin the
 * state's frame before polling, or the new edges would be lost.
 */
#include "platform/input/scripted_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"

namespace echo {
namespace {

// A text that does not parse is reported as a failure and replaced by an empty script, so the
// caller can carry on without touching a value that is not there.
ScriptedInput Player(const char* text) {
    auto script = ParseInputScript(text, "play.txt");
    EXPECT_TRUE(script.ok()) << script.error().message;
    return ScriptedInput(script.ok() ? std::move(script.value()) : InputScript{});
}

// Steps fixed 0.016 s frames as the frame loop does: new frame, poll, then the game reads.
struct Frames {
    InputState state;
    double time = 0.0;
    int frame = 0;
    void Step(ScriptedInput& input) {
        ++frame;
        // Time is a running sum, so it can differ from n * 0.016 in the last bits. That error must
        // not push an event into the next frame.
        time += 0.016;
        state.BeginFrame();
        input.Poll(time, state);
    }
};

TEST(ScriptedInputTiming, EventAppliesInFirstFrameAtOrAfterItsTime) {
    struct Case {
        const char* time;
        int frame;  // frame n has game time n * 0.016
    };
    // The frame is the time divided by 0.016, rounded up, and at least 1: 0.50 / 0.016 = 31.25
    // gives frame 32, while 0.48 / 0.016 is exactly 30.
    const Case cases[] = {
        {"0", 1}, {"0.016", 1}, {"0.017", 2}, {"0.48", 30}, {"0.50", 32}, {"1.6", 100}, {"2", 125},
    };
    for (const Case& c : cases) {
        ScriptedInput input = Player((std::string(c.time) + " key down W").c_str());
        Frames f;
        int downAt = -1;
        // The limit of 200 ends the loop if the key never arrives; downAt then stays -1 and the
        // check below fails.
        while (f.frame < 200 && downAt < 0) {
            f.Step(input);
            if (f.state.GetKeyDown(Key::W)) downAt = f.frame;
        }
        EXPECT_EQ(downAt, c.frame) << "event at " << c.time;
        EXPECT_TRUE(input.Finished());
    }
}

TEST(ScriptedInputTiming, KeyEdgesPerFrame) {
    ScriptedInput input = Player(
        "0.032 key down W\n"
        "0.080 key up W\n"
        "0.100 key down Space\n"
        "0.105 key up Space\n");  // a tap shorter than a frame
    Frames f;
    std::string trace;
    while (f.frame < 9) {
        f.Step(input);
        trace += std::to_string(f.frame) + ":";
        if (f.state.GetKeyDown("W")) trace += "Wd";
        if (f.state.GetKey("W")) trace += "W";
        if (f.state.GetKeyUp("W")) trace += "Wu";
        if (f.state.GetKeyDown("Space")) trace += "Sd";
        if (f.state.GetKey("Space")) trace += "S";
        if (f.state.GetKeyUp("Space")) trace += "Su";
        trace += " ";
    }
    // W goes down at 0.032 in frame 2 and up at 0.080 in frame 5. Both Space events fall between
    // 0.096 and 0.112, so frame 7 sees the press and frame 8 the release.
    EXPECT_EQ(trace, "1: 2:WdW 3:W 4:W 5:Wu 6: 7:SdS 8:Su 9: ");
    EXPECT_DOUBLE_EQ(input.EndTime(), 0.105);
}

TEST(ScriptedInputTiming, SeveralEventsInOneFrameApplyInFileOrder) {
    ScriptedInput input = Player(
        "0.001 touch begin 1 640 360\n"
        "0.002 touch move 1 700 360\n"
        "0.020 touch move 1 710 360\n"
        "0.040 touch end 1 720 360\n"
        "0.041 mouse move 5 6\n");
    Frames f;
    // Frame 1 ends at 0.016 and takes the first two events, so the touch is new yet already at the
    // moved position.
    f.Step(input);
    ASSERT_EQ(f.state.TouchCount(), 1);
    EXPECT_EQ(f.state.Touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(f.state.Touches()[0].position, glm::vec2(700, 360));
    f.Step(input);
    EXPECT_EQ(f.state.FindTouch(1)->phase, TouchPhase::Moved);
    // Frame 3 reaches 0.048 and takes both the end of the touch and the mouse move.
    f.Step(input);
    EXPECT_EQ(f.state.FindTouch(1)->phase, TouchPhase::Ended);
    EXPECT_EQ(f.state.MousePosition(), glm::vec2(5, 6));
    EXPECT_EQ(input.Applied(), 5u);
    f.Step(input);
    EXPECT_EQ(f.state.TouchCount(), 0);
}

TEST(ScriptedInputUi, PressesGoToHandlerInTheirFrame) {
    ScriptedInput input = Player(
        "0.010 press Canvas/DeathPanel/RetryButton\n"
        "0.030 pointer down Canvas/Controls/Jump\n"
        "0.050 pointer up Canvas/Controls/Jump\n");
    std::vector<std::string> seen;
    Frames f;
    input.SetUiHandler([&](UiPointerAction action, std::string_view path) {
        // Indexed by the action's value, so the order here must match the enum: press, down, up.
        const char* names[] = {"press", "down", "up"};
        seen.push_back(std::to_string(f.frame) + " " + names[static_cast<int>(action)] + " " + std::string(path));
    });
    for (int i = 0; i < 5; ++i) f.Step(input);
    // 0.050 lies just past frame 3, which is at 0.048, so the release comes in frame 4.
    EXPECT_EQ(seen, (std::vector<std::string>{"1 press Canvas/DeathPanel/RetryButton", "2 down Canvas/Controls/Jump",
                                              "4 up Canvas/Controls/Jump"}));
}

TEST(ScriptedInputUi, WithoutHandlerPressIsLoggedAndDropped) {
    LogCapture log;
    // Silences stderr for the expected message only, and is switched back before the checks.
    SetLogToStderr(false);
    ScriptedInput input = Player("# first line\n0 press Canvas/A\n");
    Frames f;
    f.Step(input);
    SetLogToStderr(true);
    EXPECT_TRUE(log.Has("play.txt:2: no UI handler for Canvas/A"));
    // A dropped press still counts as played, so a script cannot hang on it.
    EXPECT_TRUE(input.Finished());
}

TEST(ScriptedInputDevices, MouseMotionAndTheGamepadReachTheState) {
    ScriptedInput input = Player(
        "0.016 mouse move 100 50\n"
        "0.032 mouse move 130 40\n"
        "0.032 mouse motion 5 5\n"
        "0.048 pad connect\n"
        "0.048 pad stick Left 0 1\n"
        "0.048 pad down A\n"
        "0.064 pad up A\n"
        "0.080 pad disconnect\n");
    Frames f;
    f.Step(input);
    EXPECT_EQ(f.state.MouseDelta(), glm::vec2(100.0f, 50.0f));  // from where the mouse stood (0, 0)
    // Moving from (100, 50) to (130, 40) gives (30, -10), and the motion of (5, 5) makes it (35,
    // -5). The motion does not shift the position, which stays where the move put it.
    f.Step(input);
    // The way from the last place counts as motion, and a motion alone adds to it.
    EXPECT_EQ(f.state.MouseDelta(), glm::vec2(35.0f, -5.0f));
    EXPECT_EQ(f.state.MousePosition(), glm::vec2(130.0f, 40.0f));
    f.Step(input);
    EXPECT_EQ(f.state.MouseDelta(), glm::vec2(0.0f));
    EXPECT_TRUE(f.state.PadConnected());
    EXPECT_EQ(f.state.GetPadStick(PadStick::Left), glm::vec2(0.0f, 1.0f));
    EXPECT_TRUE(f.state.GetPadButtonDown(PadButton::A));
    f.Step(input);
    EXPECT_TRUE(f.state.GetPadButtonUp(PadButton::A));
    // Unplugging also centres the stick, which the script never moved back.
    f.Step(input);
    EXPECT_FALSE(f.state.PadConnected());
    EXPECT_EQ(f.state.GetPadStick(PadStick::Left), glm::vec2(0.0f));
}

}  // namespace
}  // namespace echo
