/*
 * Drives InputState by hand in the order a frame uses it: BeginFrame, then the setters that report
 * device events, then the getters the game reads. Held state lasts until a release, while edges
 * and mouse motion belong to one frame and end at the next BeginFrame. A press and release inside
 * one frame are spread over two frames, so that code reading once per frame sees both. Keys, pad
 * buttons and touches are each checked for this. Name lookup and dead zone scaling are tested
 * apart, as plain functions.
 */
#include "platform/input/input_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace echo {
namespace {

// The three answers for one key in one frame. They do not exclude each other: a key released and
// pressed again within a frame gives true for all three.
struct KeyRead {
    bool held, down, up;
};

KeyRead Read(const InputState& s, Key k) {
    return {s.GetKey(k), s.GetKeyDown(k), s.GetKeyUp(k)};
}

// The frame number only labels a failure. All three values are checked even if the first is wrong,
// so one run shows the whole picture.
void ExpectKey(const InputState& s, Key k, KeyRead want, int frame) {
    const KeyRead got = Read(s, k);
    EXPECT_EQ(got.held, want.held) << "held, frame " << frame;
    EXPECT_EQ(got.down, want.down) << "went down, frame " << frame;
    EXPECT_EQ(got.up, want.up) << "went up, frame " << frame;
}

// Casting 0 to kKeyCount - 1 relies on the enum values being contiguous from 0. A key without a
// name of its own, or two keys sharing one, fails the round trip.
TEST(KeyNames, RoundTripAndUnknown) {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        const Key key = static_cast<Key>(i);
        ASSERT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
    }
    // The round trip would pass with any spelling, so the names that scripts and game code write
    // out are checked literally.
    for (const char* name :
         {"W", "A", "S", "D", "Up", "Down", "Left", "Right", "Space", "LeftShift", "Escape", "F11"}) {
        EXPECT_TRUE(KeyFromName(name).has_value()) << name;
    }
    // Lookup is case-sensitive and needs the whole name: w and Shift do not stand for W and
    // LeftShift.
    for (const char* name : {"", "w", "space", "Shift", "F13", "WW"})
        EXPECT_FALSE(KeyFromName(name).has_value()) << name;
}

TEST(InputStateKeys, EdgesLastOneFrame) {
    // Per frame: the key events that arrive, then what the game reads.
    struct Step {
        std::vector<bool> events;  // true = down, false = up, in arrival order
        KeyRead want;
    };
    // The rows share one InputState, so each starts from what the row above left. For down then up
    // in one frame, the key reads held with a down edge and the release waits for the next
    // BeginFrame. In down, up, down, the last press cancels that waiting release, so the following
    // frame still reads held.
    const Step steps[] = {
        {{}, {false, false, false}},
        {{true}, {true, true, false}},
        {{}, {true, false, false}},
        {{true}, {true, false, false}},  // a repeated down is not a new edge
        {{false}, {false, false, true}},
        {{}, {false, false, false}},
        {{false}, {false, false, false}},      // up while up: nothing
        {{true, false}, {true, true, false}},  // tap inside one frame: seen down ...
        {{}, {false, false, true}},            // ... and up in the next
        {{}, {false, false, false}},
        {{true, false, true}, {true, true, false}},  // down, up, down in one frame: stays down
        {{}, {true, false, false}},
        {{false, true}, {true, true, true}},  // released and pressed again within one frame
        {{}, {true, false, false}},
    };
    InputState s;
    int frame = 0;
    for (const Step& step : steps) {
        // A new frame has to start before the events arrive; the other way round, BeginFrame would
        // wipe the edges they had just set.
        s.BeginFrame();
        for (bool down : step.events) s.SetKey(Key::W, down);
        ExpectKey(s, Key::W, step.want, frame);
        // The overloads that take a name must agree with those that take a Key.
        EXPECT_EQ(s.GetKey("W"), step.want.held) << frame;
        EXPECT_EQ(s.GetKeyDown("W"), step.want.down) << frame;
        EXPECT_EQ(s.GetKeyUp("W"), step.want.up) << frame;
        // Nothing ever touches S, so this catches events leaking into another key.
        EXPECT_FALSE(s.GetKey(Key::S)) << frame;
        ++frame;
    }
}

TEST(InputStateKeys, UnknownNameReadsUpAndAnyKey) {
    InputState s;
    s.BeginFrame();
    EXPECT_FALSE(s.AnyKey());
    s.SetKey(Key::Space, true);
    EXPECT_TRUE(s.AnyKey());
    EXPECT_TRUE(s.AnyKeyDown());
    // An unknown name reads as not pressed, even while another key is held.
    EXPECT_FALSE(s.GetKey("Nope"));
    s.BeginFrame();
    // Space is still held, but its down edge belonged to the frame before.
    EXPECT_TRUE(s.AnyKey());
    EXPECT_FALSE(s.AnyKeyDown());
}

TEST(InputStateMouse, ButtonsFollowKeyEdgesAndPositionStays) {
    InputState s;
    s.BeginFrame();
    s.SetMousePosition({10, 20});
    s.SetMouseButton(MouseButton::Left, true);
    EXPECT_TRUE(s.GetMouseButtonDown(MouseButton::Left));
    EXPECT_FALSE(s.GetMouseButton(MouseButton::Right));
    s.BeginFrame();
    EXPECT_TRUE(s.GetMouseButton(MouseButton::Left));
    EXPECT_FALSE(s.GetMouseButtonDown(MouseButton::Left));
    s.SetMouseButton(MouseButton::Left, false);
    EXPECT_TRUE(s.GetMouseButtonUp(MouseButton::Left));
    // The position was set in the first frame and read in the second: unlike motion, it is not
    // reset by BeginFrame.
    EXPECT_EQ(s.MousePosition(), glm::vec2(10, 20));
}

// Follows touches through their phases. A touch stays listed in the frame it ends, so the game can
// read where it was lifted, and leaves the list at the next BeginFrame.
TEST(InputStateTouches, PhasesAcrossFrames) {
    InputState s;
    s.BeginFrame();
    EXPECT_TRUE(s.BeginTouch(1, {640, 360}));
    // A second begin for an id that is down is refused, and the count stays at 1.
    EXPECT_FALSE(s.BeginTouch(1, {0, 0}));  // already down
    ASSERT_EQ(s.TouchCount(), 1);
    EXPECT_EQ(s.Touches()[0].phase, TouchPhase::Began);
    EXPECT_TRUE(s.MoveTouch(1, {650, 360}));
    // The move updates the position but must not hide the phase, or the game would miss the start
    // of the touch.
    EXPECT_EQ(s.Touches()[0].phase, TouchPhase::Began);  // still its first frame
    EXPECT_EQ(s.Touches()[0].position, glm::vec2(650, 360));

    s.BeginFrame();
    // With no event so far in this frame, a touch that began earlier reads as resting.
    EXPECT_EQ(s.FindTouch(1)->phase, TouchPhase::Stationary);
    EXPECT_TRUE(s.BeginTouch(2, {100, 100}));
    EXPECT_TRUE(s.MoveTouch(1, {700, 360}));
    EXPECT_EQ(s.FindTouch(1)->phase, TouchPhase::Moved);
    EXPECT_EQ(s.Touches()[1].id, 2);  // in the order they began

    s.BeginFrame();
    EXPECT_TRUE(s.EndTouch(1, {710, 360}));
    // An ended touch can still be found but takes no more events, so the position checked below
    // stays at 710, 360 and not 0, 0.
    EXPECT_FALSE(s.MoveTouch(1, {0, 0}));
    EXPECT_FALSE(s.EndTouch(1, {0, 0}));
    EXPECT_EQ(s.FindTouch(1)->phase, TouchPhase::Ended);
    EXPECT_EQ(s.FindTouch(1)->position, glm::vec2(710, 360));
    EXPECT_EQ(s.FindTouch(2)->phase, TouchPhase::Stationary);

    s.BeginFrame();
    EXPECT_EQ(s.FindTouch(1), nullptr);
    EXPECT_EQ(s.TouchCount(), 1);
    EXPECT_FALSE(s.MoveTouch(9, {0, 0}));
}

// The touch version of a tap inside one frame: the end is held back one frame so that both phases
// can be seen.
TEST(InputStateTouches, TapInsideOneFrameShowsBeganThenEnded) {
    InputState s;
    s.BeginFrame();
    s.BeginTouch(3, {10, 10});
    s.EndTouch(3, {12, 10});
    ASSERT_NE(s.FindTouch(3), nullptr);
    EXPECT_EQ(s.FindTouch(3)->phase, TouchPhase::Began);
    s.BeginFrame();
    ASSERT_NE(s.FindTouch(3), nullptr);
    EXPECT_EQ(s.FindTouch(3)->phase, TouchPhase::Ended);
    // The lift position is kept along with the delayed end.
    EXPECT_EQ(s.FindTouch(3)->position, glm::vec2(12, 10));
    s.BeginFrame();
    EXPECT_EQ(s.TouchCount(), 0);
}

TEST(InputStateTouches, ReleaseAllLiftsEverything) {
    InputState s;
    s.BeginFrame();
    s.SetKey(Key::A, true);
    s.BeginTouch(1, {1, 1});
    // The release has to fall in a later frame than the presses; within the same frame its edge
    // would show only in the next one.
    s.BeginFrame();
    s.ReleaseAll();
    EXPECT_TRUE(s.GetKeyUp(Key::A));
    EXPECT_EQ(s.FindTouch(1)->phase, TouchPhase::Ended);
    s.BeginFrame();
    EXPECT_FALSE(s.AnyKey());
    EXPECT_EQ(s.TouchCount(), 0);
}

// As with keys, this relies on contiguous values from 0 and on a distinct name for each button.
TEST(PadButtonNames, RoundTripAndUnknown) {
    for (std::size_t i = 0; i < kPadButtonCount; ++i) {
        const PadButton button = static_cast<PadButton>(i);
        ASSERT_EQ(PadButtonFromName(PadButtonName(button)), button) << PadButtonName(button);
    }
    for (const char* name : {"", "a", "Dpad", "LB", "Guide"}) EXPECT_FALSE(PadButtonFromName(name).has_value()) << name;
}

// Walks one pad through a tap, stick moves and unplugging on a single state, so each block depends
// on where the block before left the sticks.
TEST(InputStatePad, ButtonEdgesSticksAndUnplugging) {
    InputState s;
    s.SetPadConnected(true);
    s.SetPadButton(PadButton::A, true);
    s.SetPadButton(PadButton::A, false);  // a tap inside one frame: seen held, released next frame
    EXPECT_TRUE(s.GetPadButtonDown(PadButton::A));
    EXPECT_TRUE(s.GetPadButton(PadButton::A));
    EXPECT_TRUE(s.PadUsedThisFrame());
    s.BeginFrame();
    EXPECT_TRUE(s.GetPadButtonUp(PadButton::A));
    EXPECT_FALSE(s.GetPadButton(PadButton::A));
    s.BeginFrame();
    EXPECT_FALSE(s.PadUsedThisFrame());

    // Sticks are clamped to -1..1 and NaN reads 0; a stick that moved counts as use this frame.
    s.SetPadStick(PadStick::Left, {2.0f, NAN});
    // Each axis is repaired on its own: 2 is clamped to 1, and the NaN in y becomes 0 without
    // affecting x.
    EXPECT_EQ(s.GetPadStick(PadStick::Left), glm::vec2(1.0f, 0.0f));
    EXPECT_TRUE(s.PadUsedThisFrame());
    EXPECT_TRUE(s.AnyPadInput(kPadDeadZone));
    s.BeginFrame();
    EXPECT_FALSE(s.PadUsedThisFrame());
    // AnyPadInput asks where a stick is, while PadUsedThisFrame asks whether it moved. A stick
    // held at full tilt is therefore not new use.
    EXPECT_EQ(s.GetPadStick(PadStick::Left), glm::vec2(1.0f, 0.0f));  // it stays where it was put
    s.SetPadStick(PadStick::Left, {0.1f, 0.1f});
    EXPECT_FALSE(s.AnyPadInput(kPadDeadZone));  // drift inside the dead zone
    EXPECT_TRUE(s.PadUsedThisFrame());          // back from full tilt: that was use
    s.BeginFrame();
    // Both the old place (0.1, 0.1) and the new one (0.12, 0.05) lie inside the dead zone, so the
    // change does not count.
    s.SetPadStick(PadStick::Left, {0.12f, 0.05f});
    EXPECT_FALSE(s.PadUsedThisFrame());  // jitter at rest is not

    // Pulled out while held: everything lets go, with up edges.
    s.SetPadStick(PadStick::Right, {0.0f, 1.0f});
    s.BeginFrame();
    s.SetPadButton(PadButton::LeftShoulder, true);
    // One more frame passes so that the press is no longer new when the pad goes away, and its up
    // edge shows at once.
    s.BeginFrame();
    s.SetPadConnected(false);
    EXPECT_FALSE(s.PadConnected());
    EXPECT_TRUE(s.GetPadButtonUp(PadButton::LeftShoulder));
    EXPECT_EQ(s.GetPadStick(PadStick::Right), glm::vec2(0.0f));
    EXPECT_FALSE(s.AnyPadInput(0.0f));
}

// Two reports in a frame add up: 3 + 2 = 5 across and -1 + 4 = 3 down.
TEST(InputStateMouse, MotionAddsUpWithinAFrameAndStartsAfreshEachFrame) {
    InputState s;
    s.AddMouseMotion({3.0f, -1.0f});
    s.AddMouseMotion({2.0f, 4.0f});
    EXPECT_EQ(s.MouseDelta(), glm::vec2(5.0f, 3.0f));
    s.BeginFrame();
    EXPECT_EQ(s.MouseDelta(), glm::vec2(0.0f));
}

// A raw stick position and what should remain of it after a dead zone of 0.2.
struct DeadZoneCase {
    glm::vec2 stick;
    glm::vec2 out;
};

// The zone is measured on the stick's length, not per axis, and the rest is stretched to 0..1: a
// push of 0.6 gives (0.6 - 0.2) / (1 - 0.2) = 0.5. At exactly 0.2 the result is 0. The corner (1,
// 1) has length 1.414, which is capped at 1 and leaves about 0.707 on each axis. One NaN axis
// zeroes both.
TEST(PadDeadZone, RescalesTravelPastTheZone) {
    const DeadZoneCase cases[] = {
        {{0.0f, 0.0f}, {0.0f, 0.0f}},
        {{0.2f, 0.0f}, {0.0f, 0.0f}},
        {{0.6f, 0.0f}, {0.5f, 0.0f}},
        {{1.0f, 0.0f}, {1.0f, 0.0f}},
        {{0.0f, -1.0f}, {0.0f, -1.0f}},
        {{NAN, 0.5f}, {0.0f, 0.0f}},
        {{1.0f, 1.0f}, {0.70710677f, 0.70710677f}},  // a corner of a square throw reads full tilt
    };
    for (const DeadZoneCase& c : cases) {
        const glm::vec2 got = ApplyDeadZone(c.stick, 0.2f);
        // Scaling rounds in float, hence the tolerance. A NaN result would still fail, as it is
        // near nothing.
        EXPECT_NEAR(got.x, c.out.x, 1e-5f) << c.stick.x << ", " << c.stick.y;
        EXPECT_NEAR(got.y, c.out.y, 1e-5f) << c.stick.x << ", " << c.stick.y;
    }
}

}  // namespace
}  // namespace echo
