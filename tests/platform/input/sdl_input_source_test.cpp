// The window's SDL events reach the frame's input: built as plain event structs, no window.

#include "platform/input/sdl_input_source.h"

#include <cstdio>

#include <SDL.h>

#include <gtest/gtest.h>

namespace echo {
namespace {

// Only the scancode names the key and keysym.sym is not set, so these tests hold for a mapping by
// physical position, independent of the keyboard layout.
SDL_Event KeyEvent(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1, not as pixels. Fingers share one
// device id unless a caller passes another.
SDL_Event FingerEvent(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// What the two numbers mean depends on the event: width and height for a size change, x and y for
// a move.
SDL_Event WindowEvent(Uint8 what, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

// Starts a frame and polls the source into state, as the world's input hook does.
void Frame(SdlInputSource& source, InputState& state) {
    state.BeginFrame();
    source.Poll(0.0, state);
}

// An empty key means the scancode has no counterpart in the game and should be ignored.
struct ScancodeCase {
    SDL_Scancode code;
    std::optional<Key> key;
};

TEST(SdlKeys, ScancodesMapToGameKeys) {
    // Both ends of the digit and function key runs are listed because SDL's numbering has traps
    // there: 0 comes after 9, and F13 does not follow F12 directly.
    const ScancodeCase cases[] = {
        {SDL_SCANCODE_A, Key::A},
        {SDL_SCANCODE_W, Key::W},
        {SDL_SCANCODE_Z, Key::Z},
        {SDL_SCANCODE_1, Key::Digit1},
        {SDL_SCANCODE_9, Key::Digit9},
        {SDL_SCANCODE_0, Key::Digit0},
        {SDL_SCANCODE_F1, Key::F1},
        {SDL_SCANCODE_F12, Key::F12},
        {SDL_SCANCODE_SPACE, Key::Space},
        {SDL_SCANCODE_ESCAPE, Key::Escape},
        {SDL_SCANCODE_LSHIFT, Key::LeftShift},
        {SDL_SCANCODE_RSHIFT, Key::RightShift},
        {SDL_SCANCODE_LCTRL, Key::LeftControl},
        {SDL_SCANCODE_RALT, Key::RightAlt},
        {SDL_SCANCODE_UP, Key::Up},
        {SDL_SCANCODE_LEFT, Key::Left},
        {SDL_SCANCODE_RETURN, Key::Return},
        {SDL_SCANCODE_TAB, Key::Tab},
        {SDL_SCANCODE_BACKSPACE, Key::Backspace},
        {SDL_SCANCODE_CAPSLOCK, std::nullopt},
        {SDL_SCANCODE_F13, std::nullopt},
        {SDL_SCANCODE_UNKNOWN, std::nullopt},
    };
    for (const ScancodeCase& c : cases) {
        // Puts SDL's name for the key into a failure message, which would otherwise show only
        // numbers.
        SCOPED_TRACE(SDL_GetScancodeName(c.code));
        EXPECT_EQ(KeyFromSdlScancode(c.code), c.key);
    }
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_LEFT), MouseButton::Left);
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_MIDDLE), MouseButton::Middle);
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_RIGHT), MouseButton::Right);
    // The extra side buttons of a mouse have no game button.
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_X1), std::nullopt);
}

// HandleEvent only queues; Poll hands the queue to the state. Events that arrive between frames
// therefore wait for the next one, and their edges are not wiped by BeginFrame.
TEST(SdlInputSource, KeysArriveAtTheNextPollAndRepeatsAreSkipped) {
    SdlInputSource source;
    InputState state;
    source.HandleEvent(KeyEvent(SDL_SCANCODE_W, true));
    EXPECT_FALSE(state.GetKey(Key::W));  // nothing reaches the state before the poll
    EXPECT_EQ(source.Pending(), 1u);
    Frame(source, state);
    EXPECT_TRUE(state.GetKeyDown(Key::W));
    source.HandleEvent(KeyEvent(SDL_SCANCODE_W, true, /*repeat=*/true));
    source.HandleEvent(KeyEvent(SDL_SCANCODE_CAPSLOCK, true));
    // The repeat and the unmapped key are dropped on arrival, before the queue, so they cost
    // nothing at the poll.
    EXPECT_EQ(source.Pending(), 0u);
    Frame(source, state);
    // The skipped repeat leaves W held from its first press, without a second down edge.
    EXPECT_TRUE(state.GetKey(Key::W));
    EXPECT_FALSE(state.GetKeyDown(Key::W));
    source.HandleEvent(KeyEvent(SDL_SCANCODE_W, false));
    Frame(source, state);
    EXPECT_TRUE(state.GetKeyUp(Key::W));
    EXPECT_FALSE(state.GetKey(Key::W));
}

TEST(SdlInputSource, MouseButtonsAndMotion) {
    SdlInputSource source;
    InputState state;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 300;
    motion.motion.y = 200;
    source.HandleEvent(motion);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_RIGHT;
    press.button.x = 310;
    press.button.y = 205;
    source.HandleEvent(press);
    Frame(source, state);
    EXPECT_TRUE(state.GetMouseButtonDown(MouseButton::Right));
    // The button event brings its own position, and as the later event it overrides the 300, 200
    // of the motion.
    EXPECT_EQ(state.MousePosition(), glm::vec2(310, 205));

    // Mouse events SDL makes up from fingers are dropped: the finger is reported as a touch.
    SDL_Event fromTouch = press;
    // SDL marks mouse events it derives from touches with this id. Letting them through would
    // report one finger twice, as a touch and as a left click.
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    fromTouch.button.button = SDL_BUTTON_LEFT;
    source.HandleEvent(fromTouch);
    SDL_Event motionFromTouch = motion;
    motionFromTouch.motion.which = SDL_TOUCH_MOUSEID;
    source.HandleEvent(motionFromTouch);
    EXPECT_EQ(source.Pending(), 0u);

    // Copied from the real press, so it keeps the right button and an ordinary mouse id.
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    source.HandleEvent(release);
    Frame(source, state);
    EXPECT_TRUE(state.GetMouseButtonUp(MouseButton::Right));
}

// Finger ids from SDL can be large and arbitrary, so the source gives out small ids of its own and
// keeps the link between the two until the finger lifts.
TEST(SdlInputSource, FingersBecomeTouchesInWindowPixels) {
    SdlInputSource source({1000, 500});
    InputState state;
    // In a window of 1000 by 500, the fractions 0.75 and 0.5 become pixel 750, 250.
    source.HandleEvent(FingerEvent(SDL_FINGERDOWN, 4711, 0.75f, 0.5f));
    source.HandleEvent(FingerEvent(SDL_FINGERDOWN, 99, 0.1f, 0.2f));
    Frame(source, state);
    ASSERT_EQ(state.TouchCount(), 2);
    EXPECT_EQ(state.Touches()[0].id, 0);  // small ids in the order the fingers came down
    EXPECT_EQ(state.Touches()[0].position, glm::vec2(750, 250));
    EXPECT_EQ(state.Touches()[1].id, 1);
    EXPECT_EQ(state.ScreenSize(), glm::ivec2(1000, 500));

    source.HandleEvent(FingerEvent(SDL_FINGERMOTION, 4711, 0.8f, 0.5f));
    // Positions outside the window are clamped to its edge, so 1.2 and -0.1 become 1000 and 0 and
    // the lift is still reported.
    source.HandleEvent(FingerEvent(SDL_FINGERUP, 99, 1.2f, -0.1f));  // slid off the window
    Frame(source, state);
    EXPECT_EQ(state.FindTouch(0)->phase, TouchPhase::Moved);
    // From 750 to 0.8 * 1000 = 800 is 50 pixels to the right.
    EXPECT_EQ(state.FindTouch(0)->deltaPosition, glm::vec2(50, 0));
    EXPECT_EQ(state.FindTouch(1)->phase, TouchPhase::Ended);
    EXPECT_EQ(state.FindTouch(1)->position, glm::vec2(1000, 0));

    // A finger we never saw go down is ignored; a freed id is given out again.
    source.HandleEvent(FingerEvent(SDL_FINGERMOTION, 5, 0.5f, 0.5f));
    EXPECT_EQ(source.Pending(), 0u);
    // Finger 99 has lifted and freed id 1, while id 0 is still held, so the new finger gets 1.
    source.HandleEvent(FingerEvent(SDL_FINGERDOWN, 1234, 0.5f, 0.5f));
    Frame(source, state);
    // The ended touch leaves the list at BeginFrame, before the new one begins under the same id,
    // so the count is two and not three.
    EXPECT_EQ(state.TouchCount(), 2);
    EXPECT_NE(state.FindTouch(1), nullptr);
    EXPECT_EQ(state.FindTouch(1)->phase, TouchPhase::Began);
}

// Once focus is gone the window may never hear of the releases, so keys would stay stuck down
// unless the source lets go of them itself.
TEST(SdlInputSource, LosingFocusReleasesEverything) {
    SdlInputSource source;
    InputState state;
    source.HandleEvent(KeyEvent(SDL_SCANCODE_A, true));
    source.HandleEvent(FingerEvent(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    Frame(source, state);
    // A second, empty frame makes the key and the finger old, so that their release shows in the
    // very frame that handles the focus loss.
    Frame(source, state);
    source.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Frame(source, state);
    EXPECT_FALSE(state.GetKey(Key::A));
    EXPECT_TRUE(state.GetKeyUp(Key::A));
    ASSERT_EQ(state.TouchCount(), 1);
    EXPECT_EQ(state.Touches()[0].phase, TouchPhase::Ended);
    // The finger's own lift arrives later and is ignored.
    source.HandleEvent(FingerEvent(SDL_FINGERUP, 1, 0.5f, 0.5f));
    // The focus loss also made the source forget the finger, so its late lift matches nothing and
    // is not queued.
    EXPECT_EQ(source.Pending(), 0u);
    Frame(source, state);
    EXPECT_EQ(state.TouchCount(), 0);
}

TEST(SdlInputSource, ResizesAndDensityReachTheState) {
    SdlInputSource source;
    InputState state;
    // The density is set by a call, not by an event, and reaches the state at the next poll.
    source.SetScreenDpi(326.0f);
    source.HandleEvent(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
    // A move carries a position in the same two fields; taking it for a size would shrink the
    // screen to 5 by 5.
    source.HandleEvent(WindowEvent(SDL_WINDOWEVENT_MOVED, 5, 5));
    Frame(source, state);
    EXPECT_EQ(state.ScreenSize(), glm::ivec2(800, 600));
    EXPECT_EQ(state.ScreenDpi(), 326.0f);
    source.HandleEvent(FingerEvent(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    Frame(source, state);
    // The finger is scaled by the new size: half of 800 and half of 600.
    EXPECT_EQ(state.Touches()[0].position, glm::vec2(400, 300));
}

TEST(SdlInputSource, HighDensityWindowReportsPicturePixels) {
    // A 640x360-point window drawn at 1280x720: the UI lays out in the picture's pixels, so the
    // pointer must arrive in them too.
    SdlInputSource source({640, 360});
    // The picture is twice as wide and high as the window, so the mouse at 100, 50 must arrive as
    // 200, 100. Fingers are fractions and scale by the picture directly: 0.5 * 1280 = 640 and 0.25
    // * 720 = 180.
    source.SetDrawableSize({1280, 720});
    InputState state;
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 100;
    press.button.y = 50;
    source.HandleEvent(press);
    source.HandleEvent(FingerEvent(SDL_FINGERDOWN, 1, 0.5f, 0.25f));
    Frame(source, state);
    EXPECT_EQ(state.ScreenSize(), glm::ivec2(1280, 720));
    EXPECT_EQ(state.MousePosition(), glm::vec2(200, 100));
    EXPECT_EQ(state.Touches()[0].position, glm::vec2(640, 180));

    // Without a picture size the window's own size counts.
    source.SetDrawableSize({0, 0});
    Frame(source, state);
    EXPECT_EQ(state.ScreenSize(), glm::ivec2(640, 360));
}

// Text typed within a frame is joined in order of arrival, and the next frame starts empty.
TEST(SdlInputSource, TypedTextLastsOneFrame) {
    SdlInputSource source;
    InputState state;
    // A state that no source has filled says so, which lets a reader tell no typing from no
    // support for typed text.
    EXPECT_FALSE(state.ReportsTypedText());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "ça");
    source.HandleEvent(text);
    // The same event is overwritten for the second piece. The source must have copied the first
    // text by now; a kept pointer into the event would yield the exclamation mark twice.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "!");
    source.HandleEvent(text);
    Frame(source, state);
    EXPECT_TRUE(state.ReportsTypedText());
    EXPECT_EQ(state.TypedText(), "ça!");
    Frame(source, state);
    EXPECT_EQ(state.TypedText(), "");
}

TEST(SdlGamepad, ButtonsMapToTheGamesNames) {
    EXPECT_EQ(PadButtonFromSdl(SDL_CONTROLLER_BUTTON_A), PadButton::A);
    EXPECT_EQ(PadButtonFromSdl(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), PadButton::RightShoulder);
    EXPECT_EQ(PadButtonFromSdl(SDL_CONTROLLER_BUTTON_DPAD_LEFT), PadButton::DpadLeft);
    // The guide button exists in SDL but has no game name, so it is left out like the invalid
    // value.
    EXPECT_EQ(PadButtonFromSdl(SDL_CONTROLLER_BUTTON_GUIDE), std::nullopt);
    EXPECT_EQ(PadButtonFromSdl(SDL_CONTROLLER_BUTTON_INVALID), std::nullopt);
}

// A virtual game controller through SDL's own joystick layer: plugged in while the source runs,
// pressed and pushed, pulled out again.
TEST(SdlGamepad, AVirtualControllerPlugsInPressesMovesAndPullsOut) {
    // Some machines have no controller support, and there the test is skipped instead of failing.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        GTEST_SKIP() << "no game controller support: " << SDL_GetError();
    SdlInputSource source;
    InputState state;
    // One turn of the main loop: let SDL gather device changes, hand over its whole event queue,
    // then run an input frame. Changes to the virtual pad become visible only through this.
    auto pump = [&] {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) source.HandleEvent(e);
        Frame(source, state);
    };
    // The device has the full set of controller axes and buttons and no hats.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    pump();
    EXPECT_TRUE(state.PadConnected());
    ASSERT_EQ(source.PadCount(), 1u);

    // SDL finds a joystick by instance id only while it is open. The test does not open it, so a
    // result here also shows that the source did when the pad was plugged in.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    ASSERT_NE(joystick, nullptr);
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    // SDL counts stick y downwards, so the lowest value is a full push forward. The state has
    // forward as positive, hence the 1 expected below.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed forward
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_RIGHTX, 16384);
    pump();
    EXPECT_TRUE(state.GetPadButtonDown(PadButton::A));
    EXPECT_NEAR(state.GetPadStick(PadStick::Left).y, 1.0f, 1e-4f);
    // 16384 is a hair over half of the axis range, which the wider tolerance allows for.
    EXPECT_NEAR(state.GetPadStick(PadStick::Right).x, 0.5f, 1e-3f);

    // The button and stick are still pushed when the pad goes, so the checks below show that
    // nothing stays held.
    SDL_JoystickDetachVirtual(index);
    pump();
    EXPECT_FALSE(state.PadConnected());
    EXPECT_EQ(source.PadCount(), 0u);
    EXPECT_FALSE(state.GetPadButton(PadButton::A));
    EXPECT_EQ(state.GetPadStick(PadStick::Left), glm::vec2(0.0f));
    // Balances the init at the top, so later tests in this process do not inherit the subsystem.
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
}  // namespace echo
