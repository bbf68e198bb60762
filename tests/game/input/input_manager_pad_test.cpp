// Desktop devices: the gamepad's stick and buttons in the input record (movement, jump, run, first
// input, dead zone, release), mouse look while the cursor is locked (sensitivity, invert-Y), and
// the on-screen controls hiding while the keyboard or gamepad is used.

#include <gtest/gtest.h>

#include "platform/input/cursor.h"
#include "platform/movement/camera_controller.h"
#include "platform/storage/settings.h"
#include "tests/game/input/input_world.h"

namespace echo::game {
namespace {

class DesktopInput : public test::InputWorld {
protected:
    ~DesktopInput() override { SettingsStore::Current().Clear(); }
    void Stick(PadStick stick, glm::vec2 at) {
        Next([=](InputState& s) { s.SetPadStick(stick, at); });
        Frames(1);
    }
    void Pad(PadButton button, bool down) {
        Next([=](InputState& s) { s.SetPadButton(button, down); });
        Frames(1);
    }
    /// The record's left, right, fwd and bck as "LRFB" letters ("-" for each one not held).
    std::string Directions() {
        const InputData& r = *Record();
        return std::string(r.left ? "L" : "-") + (r.right ? "R" : "-") + (r.fwd ? "F" : "-") + (r.bck ? "B" : "-");
    }
};

struct StickCase {
    glm::vec2 at;
    const char* held;
};

TEST_F(DesktopInput, TheLeftStickPressesTheDirectionsPastItsDeadZone) {
    const StickCase cases[] = {
        {{0.0f, 1.0f}, "--F-"},
        {{0.0f, -1.0f}, "---B"},
        {{-1.0f, 0.0f}, "L---"},
        {{1.0f, 0.0f}, "-R--"},
        {{0.7f, 0.7f}, "-RF-"},
        {{-0.7f, -0.7f}, "L--B"},
        {{0.3f, 0.95f}, "--F-"},  // within 22.5 degrees of forward:
                                  // forward alone
        {{0.0f, 0.15f}, "----"},  // worn-stick drift inside the dead zone steers nothing
        {{0.0f, 0.0f}, "----"},
    };
    Load();
    for (const StickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.at.x << ", " << c.at.y);
        Stick(PadStick::Left, c.at);
        EXPECT_EQ(Directions(), c.held);
        Stick(PadStick::Left, {0.0f, 0.0f});
        EXPECT_EQ(Directions(), "----");
    }
}

TEST_F(DesktopInput, TheGamepadMovesJumpsRunsAndRaisesTheFirstInputOnce) {
    Load();
    int raised = 0;
    Manager()->OnFirstInput.AddListener([&] { ++raised; });
    // A and the shoulder alone are no first input, as Space and Shift are not.
    Pad(PadButton::A, true);
    EXPECT_TRUE(Record()->jump);
    EXPECT_TRUE(Movement()->IsJumpKeyPressed());
    Pad(PadButton::A, false);
    EXPECT_FALSE(Record()->jump);
    Pad(PadButton::RightShoulder, true);
    EXPECT_TRUE(Record()->run);
    EXPECT_FALSE(Record()->fwd);
    Pad(PadButton::RightShoulder, false);
    EXPECT_EQ(raised, 0);

    Stick(PadStick::Left, {0.0f, 1.0f});
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(Movement()->GetVerticalMovementInput(), 1.0f);
    EXPECT_TRUE(CursorOf(world).Locked());
    // Held, the stick keeps the buttons through the release check (no touch, no key held).
    Frames(3);
    EXPECT_TRUE(Record()->fwd);
    Stick(PadStick::Left, {1.0f, 0.0f});
    EXPECT_EQ(Directions(), "-R--");
    EXPECT_EQ(Movement()->GetHorizontalMovementInput(), 1.0f);
    EXPECT_EQ(raised, 1);

    // Pulled out while held: everything lets go.
    Next([](InputState& s) { s.SetPadConnected(false); });
    Frames(2);
    EXPECT_EQ(Directions(), "----");
}

TEST_F(DesktopInput, TheRightStickAndTheLockedMouseTurnTheCamera) {
    Load();
    Stick(PadStick::Right, {1.0f, 0.0f});
    EXPECT_FLOAT_EQ(Record()->look_x, InputManager::kStickLook);
    EXPECT_EQ(Record()->look_y, 0.0f);
    Stick(PadStick::Right, {0.0f, 1.0f});  // pushed up: looks up
    EXPECT_FLOAT_EQ(Record()->look_y, InputManager::kStickLook);
    Stick(PadStick::Right, {0.1f, 0.1f});
    EXPECT_EQ(Record()->look_x, 0.0f);  // inside the dead zone
    Stick(PadStick::Right, {0.0f, 0.0f});

    // The locked mouse: pixels × look per pixel at 60 frames per second (0.016 s frames here).
    ASSERT_TRUE(CursorOf(world).Locked());
    const float perPixel = InputManager::kMouseLookPerPixel / (0.016f * 60.0f);
    Next([](InputState& s) { s.AddMouseMotion({10.0f, -4.0f}); });
    Frames(1);
    EXPECT_FLOAT_EQ(Record()->look_x, 10.0f * perPixel);
    EXPECT_FLOAT_EQ(Record()->look_y, 4.0f * perPixel);  // moved away (up the screen): looks up
    EXPECT_FALSE(Manager()->firstInput);                 // looking around is no first input

    // Sensitivity scales it, invert-Y turns the vertical round.
    SettingsStore::Current().Set("mouse_sensitivity", "2");
    SettingsStore::Current().Set("mouse_invert_y", "true");
    Next([](InputState& s) { s.AddMouseMotion({10.0f, -4.0f}); });
    Frames(1);
    EXPECT_FLOAT_EQ(Record()->look_x, 20.0f * perPixel);
    EXPECT_FLOAT_EQ(Record()->look_y, -8.0f * perPixel);

    // Escape frees the mouse: its motion no longer turns anything.
    Key(Key::Escape, true);
    Frames(1);
    Key(Key::Escape, false);
    Next([](InputState& s) { s.AddMouseMotion({10.0f, -4.0f}); });
    Frames(1);
    EXPECT_FALSE(CursorOf(world).Locked());
    EXPECT_EQ(Record()->look_x, 0.0f);
}

TEST_F(DesktopInput, TheFreeMouseDraggedFromTheRightHalfTurnsLikeAFinger) {
    Load();
    CursorOf(world).Unlock();
    struct Case {
        float x;
        bool turns;
    };
    for (const Case& c : {Case{900.0f, true}, Case{300.0f, false}}) {
        SCOPED_TRACE(c.x);
        Next([&](InputState& s) {
            s.SetMousePosition({c.x, 300.0f});
            s.SetMouseButton(MouseButton::Left, true);
        });
        Frames(1);
        Next([&](InputState& s) {
            s.AddMouseMotion({32.0f, 0.0f});
            s.SetMousePosition({c.x + 32.0f, 300.0f});
        });
        Frames(1);
        EXPECT_EQ(Manager()->mpos_delta, c.turns ? glm::vec2(32.0f, 0.0f) : glm::vec2(0.0f));
        EXPECT_EQ(Record()->look_x > 0.0f, c.turns);
        Next([](InputState& s) { s.SetMouseButton(MouseButton::Left, false); });
        Frames(1);
        EXPECT_EQ(Manager()->mpos_delta, glm::vec2(0.0f));  // the drag ended
        EXPECT_EQ(Record()->look_x, 0.0f);
    }
}

TEST_F(DesktopInput, MovingTheMouseAwayAndPushingTheStickUpLookUp) {
    Load();
    auto* camera = ObjectAt("Player/CameraControls")->AddComponent<CameraController>();
    Frames(1);
    Next([](InputState& s) { s.AddMouseMotion({0.0f, -40.0f}); });
    Frames(1);
    EXPECT_LT(camera->Pitch(), 0.0f);  // pitch grows looking down
    const float afterMouse = camera->Pitch();
    Stick(PadStick::Right, {0.0f, 1.0f});
    Stick(PadStick::Right, {0.0f, 0.0f});
    EXPECT_LT(camera->Pitch(), afterMouse);
}

TEST_F(DesktopInput, OnScreenControlsHideWhileKeysOrGamepadAreUsedAndComeBackAtATouch) {
    Load();
    EXPECT_FALSE(Manager()->touchControlsHidden);
    Key(Key::W, true);
    Frames(1);
    EXPECT_TRUE(Manager()->touchControlsHidden);
    Key(Key::W, false);
    Next([](InputState& s) { s.BeginTouch(1, {100.0f, 600.0f}); });
    Frames(1);
    EXPECT_FALSE(Manager()->touchControlsHidden);
    Next([](InputState& s) { s.EndTouch(1, {100.0f, 600.0f}); });
    Frames(1);
    Pad(PadButton::A, true);
    EXPECT_TRUE(Manager()->touchControlsHidden);
    Pad(PadButton::A, false);

    // Switched off, nothing hides them.
    Next([](InputState& s) { s.BeginTouch(1, {100.0f, 600.0f}); });
    Frames(1);
    Manager()->hideTouchControlsOnKeys = false;
    Key(Key::W, true);
    Frames(1);
    EXPECT_FALSE(Manager()->touchControlsHidden);
}

TEST_F(DesktopInput, WhatTheScreenIsDecidesWhetherTheControlsShowFromTheStart) {
    // Hidden after each step of: the start, W held, a touch, W held again.
    struct Case {
        TouchScreen screen;
        const char* hidden;
    } cases[] = {
        {TouchScreen::Absent, "HH-H"},   // a desktop: a keyboard start shows none
        {TouchScreen::Present, "----"},  // a phone or a touch screen: always up
        {TouchScreen::Unknown, "-H-H"},  // no device says (headless runs): as the keys and touches tell
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hidden);
        system.MutableState().SetTouchScreen(c.screen);
        Load();
        std::string hidden;
        auto look = [&] { hidden += Manager()->touchControlsHidden ? "H" : "-"; };
        Frames(1);
        look();
        Key(Key::W, true);
        Frames(1);
        look();
        Key(Key::W, false);
        Next([](InputState& s) { s.BeginTouch(1, {100.0f, 600.0f}); });
        Frames(1);
        look();
        Next([](InputState& s) { s.EndTouch(1, {100.0f, 600.0f}); });
        Key(Key::W, true);
        Frames(1);
        look();
        Key(Key::W, false);
        Frames(1);
        EXPECT_EQ(hidden, c.hidden);
    }
}

}  // namespace
}  // namespace echo::game
