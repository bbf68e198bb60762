// The on-screen buttons, the keyboard, the direction sum, the release check, the first input and
// showing/hiding the controls.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/event.h"
#include "platform/input/cursor.h"
#include "tests/game/input/input_world.h"

namespace echo::game {
namespace {

using ButtonWorld = test::InputWorld;

// Holds a finger on the screen's left half (on the controls) so the release check keeps buttons.
void FingerOnControls(InputState& s) {
    s.BeginTouch(7, {100.0f, 600.0f});
}

// A button name and the record fields its press must set; an empty list means that no field may
// change.
struct PointerCase {
    const char* name;
    std::vector<bool InputData::*> sets;
};

TEST_F(ButtonWorld, PointerDownAndUpSetTheNamedButtons) {
    // Names match by exact case, so "Jump" sets nothing, and "run" sets forward along with run.
    const PointerCase cases[] = {
        {"left", {&InputData::left}},
        {"right", {&InputData::right}},
        {"fwd", {&InputData::fwd}},
        {"bck", {&InputData::bck}},
        {"down", {&InputData::down}},
        {"up", {&InputData::up}},
        {"jump", {&InputData::jump}},
        {"run", {&InputData::run, &InputData::fwd}},
        {"Jump", {}},
        {"", {}},
        {"sprint", {}},
    };
    // Holds the button fields in full, so each press is also checked for setting nothing beyond
    // its own row.
    const std::vector<bool InputData::*> all = {&InputData::left, &InputData::right, &InputData::fwd, &InputData::bck,
                                                &InputData::jump, &InputData::run,   &InputData::up,  &InputData::down};
    Load();
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Presses and releases reach the record at once. No frame runs in this loop, so the
        // release check, which would find no finger down, cannot clear a field before it is read.
        Manager()->PointerDown(c.name);
        for (auto field : all) {
            const bool expected = std::find(c.sets.begin(), c.sets.end(), field) != c.sets.end();
            EXPECT_EQ(Record()->*field, expected);
        }
        Manager()->PointerUp(c.name);
        for (auto field : all) EXPECT_FALSE(Record()->*field);
    }
}

TEST_F(ButtonWorld, SceneButtonsPassTheirNames) {
    Load();
    // The object is found as "Jump" yet sets the jump field, which the name "Jump" does not do
    // when passed to the manager. The button therefore passes a name of its own, not that of its
    // object.
    ButtonAt("Jump")->PointerDown();
    EXPECT_TRUE(Record()->jump);
    EXPECT_TRUE(Movement()->IsJumpKeyPressed());
    ButtonAt("Jump")->PointerUp();
    EXPECT_FALSE(Record()->jump);
    ButtonAt("Left")->PointerDown();
    EXPECT_EQ(Movement()->GetHorizontalMovementInput(), -1.0f);
}

TEST_F(ButtonWorld, TheRunButtonPressesForwardButLeftShiftDoesNot) {
    Load();
    Next(FingerOnControls);
    Frames(1);
    ButtonAt("Run")->PointerDown();
    EXPECT_TRUE(Record()->run);
    EXPECT_TRUE(Record()->fwd);
    EXPECT_EQ(Movement()->GetVerticalMovementInput(), 1.0f);
    // Lifting Run clears forward as well, so fwd starts out false for the Left Shift half of the
    // test.
    ButtonAt("Run")->PointerUp();

    Key(Key::LeftShift, true);
    Frames(1);
    EXPECT_TRUE(Record()->run);
    EXPECT_FALSE(Record()->fwd);
    Key(Key::LeftShift, false);
    Frames(1);
    EXPECT_FALSE(Record()->run);
}

TEST_F(ButtonWorld, ReleasingRunWhileForwardIsHeldLetsForwardGo) {
    Load();
    Next(FingerOnControls);
    Frames(1);
    Manager()->PointerDown("fwd");
    ButtonAt("Run")->PointerDown();
    // The fields are plain flags that do not count who holds them, so lifting Run also clears the
    // forward that "fwd" had set first. The frames that follow do not bring it back; it takes a
    // new press.
    ButtonAt("Run")->PointerUp();
    Frames(3);
    EXPECT_FALSE(Record()->fwd);
    Manager()->PointerDown("fwd");
    EXPECT_TRUE(Record()->fwd);
}

struct KeyCase {
    echo::Key key;
    bool InputData::*field;
};

TEST_F(ButtonWorld, KeysPressAndReleaseTheirButtons) {
    const KeyCase cases[] = {
        {Key::A, &InputData::left},     {Key::D, &InputData::right},       {Key::W, &InputData::fwd},
        {Key::S, &InputData::bck},      {Key::Q, &InputData::up},          {Key::E, &InputData::down},
        {Key::Space, &InputData::jump}, {Key::LeftShift, &InputData::run},
    };
    Load();
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(KeyName(c.key));
        Key(c.key, true);
        // The held key itself keeps the release check from clearing the field, so no finger is
        // needed here.
        Frames(1);
        EXPECT_TRUE(Record()->*c.field);
        Frames(2);  // held, still set
        EXPECT_TRUE(Record()->*c.field);
        Key(c.key, false);
        Frames(1);
        EXPECT_FALSE(Record()->*c.field);
    }
}

TEST_F(ButtonWorld, PressesApplyBeforeReleases) {
    Load();
    Key(Key::A, true);
    Frames(1);
    // Let go and press again within one frame: the key is held, but its release is applied last.
    Next([](InputState& s) {
        s.SetKey(Key::A, false);
        s.SetKey(Key::A, true);
    });
    Frames(1);
    EXPECT_FALSE(Record()->left);
}

TEST_F(ButtonWorld, HeldKeysIgnoreButtonsLetGoMeanwhile) {
    Load();
    Key(Key::W, true);
    Frames(1);
    Manager()->PointerUp("fwd");  // a press is needed again, a held key is not one
    Frames(2);
    EXPECT_FALSE(Record()->fwd);
}

struct DirectionCase {
    std::vector<const char*> held;
    glm::vec3 direction;
};

TEST_F(ButtonWorld, DirectionIsTheSumOfTheHeldButtons) {
    // Each held button adds one unit on its axis and the sum is not normalised, so right, up and
    // fwd give {1, 1, 1}. Opposites cancel to 0, unlike in the movement adapter, where left and
    // forward win. Run counts through the fwd it sets, so with left it gives {-1, 0, 1}.
    const DirectionCase cases[] = {
        {{}, {0, 0, 0}},
        {{"left"}, {-1, 0, 0}},
        {{"right"}, {1, 0, 0}},
        {{"up"}, {0, 1, 0}},
        {{"down"}, {0, -1, 0}},
        {{"fwd"}, {0, 0, 1}},
        {{"bck"}, {0, 0, -1}},
        {{"up", "down"}, {0, 0, 0}},
        {{"left", "right", "fwd", "bck"}, {0, 0, 0}},
        {{"right", "up", "fwd"}, {1, 1, 1}},
        {{"run", "left"}, {-1, 0, 1}},
    };
    Load();
    // The finger stays down for the whole table, which keeps the release check from clearing the
    // pressed buttons in the frame that works out the direction.
    Next(FingerOnControls);
    Frames(1);
    for (const DirectionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held.size() << " held, first " << (c.held.empty() ? "-" : c.held[0]));
        Manager()->ResetInputData();
        for (const char* name : c.held) Manager()->PointerDown(name);
        // The direction is worked out during a frame, not at the press, and ResetInputData leaves
        // the old one in place, so a frame has to run before it is read.
        Frames(1);
        EXPECT_EQ(Record()->direction, c.direction);
    }
}

TEST_F(ButtonWorld, QAndETogetherGiveNoDirection) {
    Load();
    Next([](InputState& s) {
        s.SetKey(Key::Q, true);
        s.SetKey(Key::E, true);
    });
    Frames(1);
    // Both fields stay set; the two cancel only in the sum, as 1 and -1 on the y axis.
    EXPECT_TRUE(Record()->up);
    EXPECT_TRUE(Record()->down);
    EXPECT_EQ(Record()->direction, glm::vec3(0.0f));
}

TEST_F(ButtonWorld, TheReleaseCheckClearsMissedReleases) {
    Load();
    Next(FingerOnControls);
    Frames(1);
    Manager()->PointerDown("left");
    Manager()->PointerDown("jump");
    Frames(2);
    EXPECT_TRUE(Record()->left);

    // The finger lifts without the buttons hearing of it: in the frame it lifts it is still on
    // the screen, the next frame has none and clears every button but not the look values.
    Next([](InputState& s) { s.EndTouch(7, {100.0f, 600.0f}); });
    Frames(1);
    EXPECT_TRUE(Record()->left);
    Manager()->mpos_delta = {64.0f, 0.0f};  // a look value in the clearing frame
    Frames(1);
    EXPECT_FALSE(Record()->left);
    EXPECT_FALSE(Record()->jump);
    EXPECT_GT(Record()->look_x, 0.0f);
}

TEST_F(ButtonWorld, AHeldKeyOrMouseButtonKeepsTheButtons) {
    Load();
    struct Holder {
        const char* what;
        std::function<void(InputState&, bool)> hold;
    };
    const Holder holders[] = {
        {"key", [](InputState& s, bool down) { s.SetKey(Key::Return, down); }},
        {"mouse", [](InputState& s, bool down) { s.SetMouseButton(MouseButton::Left, down); }},
        {"right mouse", [](InputState& s, bool down) { s.SetMouseButton(MouseButton::Right, down); }},
    };
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.what);
        Next([&](InputState& s) { h.hold(s, true); });
        Frames(1);
        // The holder goes down a frame before this press, because a frame with nothing held would
        // clear bck.
        Manager()->PointerDown("bck");
        Frames(3);
        EXPECT_TRUE(Record()->bck);
        Next([&](InputState& s) { h.hold(s, false); });
        // A lifted finger still counts in the frame it lifts, but a released key or mouse button
        // does not, so one frame is enough to clear bck.
        Frames(1);
        EXPECT_FALSE(Record()->bck);
    }
}

TEST_F(ButtonWorld, TheFirstInputComesFromButtonsAndHeldDirections) {
    Load();
    int raised = 0;
    Manager()->OnFirstInput.AddListener([&] { ++raised; });

    // Space and Left Shift alone raise nothing, nor does a look drag.
    for (echo::Key key : {Key::Space, Key::LeftShift}) {
        Key(key, true);
        Frames(2);
        Key(key, false);
        Frames(1);
    }
    EXPECT_EQ(raised, 0);

    // Any on-screen press raises it, jump and unknown names included, once per run.
    for (const char* name : {"jump", "run", "no-such-button", "left"}) {
        SCOPED_TRACE(name);
        Manager()->ResetFirstInput();
        const int before = raised;
        Manager()->PointerDown(name);
        // The second press finds firstInput already set, so the count goes up by one for the pair.
        Manager()->PointerDown(name);
        EXPECT_EQ(raised, before + 1);
        Manager()->PointerUp(name);
    }

    // W raises it; after that nothing raises until it is re-armed.
    Manager()->ResetFirstInput();
    Key(Key::W, true);
    Frames(3);
    // The four names raised it once each and W makes five; the further frames with W held add
    // nothing.
    EXPECT_EQ(raised, 5);
    Manager()->PointerDown("jump");
    EXPECT_EQ(raised, 5);
    Key(Key::W, false);
    Frames(1);

    // Re-armed by clearing firstInput (the retry) and by becoming active again.
    Manager()->firstInput = false;
    Manager()->PointerDown("up");
    EXPECT_EQ(raised, 6);
    ObjectAt("Controls")->SetActive(false);
    ObjectAt("Controls")->SetActive(true);
    EXPECT_FALSE(Manager()->firstInput);
    ButtonAt("Jump")->PointerDown();
    EXPECT_EQ(raised, 7);
}

TEST_F(ButtonWorld, ControlsHideAndShowWithANotice) {
    Load();
    std::vector<bool> notices;
    // Declared after notices, so it is destroyed first and its callback cannot reach a vector that
    // is gone. The event is reached through the class, not through one manager.
    ScopedSubscription onOff(InputManager::OnInputManagerOnOff(), [&](bool on) { notices.push_back(on); });
    Next(FingerOnControls);
    Frames(1);
    Manager()->PointerDown("left");

    Manager()->SetAllChildrenActive(false);
    for (Object* child : ObjectAt("Controls")->Children()) EXPECT_FALSE(child->ActiveSelf());
    // Only the children are switched off. The object that carries the manager stays active, and
    // the same call can show them again.
    EXPECT_TRUE(ObjectAt("Controls")->ActiveSelf());
    EXPECT_TRUE(Record()->left);             // hiding does not clear the record
    Manager()->SetAllChildrenActive(false);  // already hidden: notified all the same
    Manager()->SetAllChildrenActive(true);
    for (Object* child : ObjectAt("Controls")->Children()) EXPECT_TRUE(child->ActiveSelf());
    EXPECT_EQ(notices, (std::vector<bool>{false, false, true}));

    onOff.Reset();
    Manager()->SetAllChildrenActive(false);  // no subscribers: nothing to tell
    EXPECT_EQ(notices.size(), 3u);
}

TEST_F(ButtonWorld, ResetsClearWhatTheyName) {
    Load();
    Next(FingerOnControls);
    Frames(1);
    Manager()->PointerDown("run");
    // This frame turns the fwd set by "run" into the direction {0, 0, 1}, which the reset below
    // must leave alone.
    Frames(1);
    // The look values are written after the frame, because a frame without a look drag sets both
    // to 0.
    Record()->look_x = 2.0f;
    Record()->look_y = 3.0f;
    Manager()->ResetInputData();
    EXPECT_FALSE(Record()->run);
    EXPECT_FALSE(Record()->fwd);
    EXPECT_EQ(Record()->look_x, 0.0f);
    EXPECT_EQ(Record()->look_y, 0.0f);
    EXPECT_EQ(Record()->direction, glm::vec3(0, 0, 1));  // the record's direction is not a button

    Manager()->PointerDown("jump");
    Record()->look_x = 2.0f;
    // This is the narrower reset: it clears the buttons but keeps look_x at 2, where
    // ResetInputData would set it to 0.
    Record()->ResetButtons();
    EXPECT_FALSE(Record()->jump);
    EXPECT_EQ(Record()->look_x, 2.0f);
}

TEST_F(ButtonWorld, TheCursorIsLockedWhileSteeringAndFreedByEscape) {
    Load();
    Cursor& cursor = system.GetCursor();
    EXPECT_TRUE(cursor.Locked());  // from the manager's first activation
    EXPECT_FALSE(cursor.Visible());

    Key(Key::Escape, true);
    Frames(1);
    EXPECT_FALSE(cursor.Locked());
    EXPECT_TRUE(cursor.Visible());
    Key(Key::Escape, false);
    // Escape goes up and D goes down before the same frame, and the pressed direction is enough to
    // lock the cursor again.
    Key(Key::D, true);
    Frames(1);
    EXPECT_TRUE(cursor.Locked());
    EXPECT_FALSE(cursor.Visible());
}

TEST_F(ButtonWorld, AManagerWithoutARecordLogsAndIgnoresInput) {
    Load();
    Object* bare = world.CreateObject("Bare");
    auto* manager = bare->AddComponent<InputManager>();
    // Adding the component is enough to log this, before any frame runs.
    EXPECT_EQ(log.Count("InputManager on Bare: no InputData on its object"), 1);
    Key(Key::W, true);
    Frames(2);
    manager->PointerDown("left");  // no record: only the first input is raised
    manager->PointerUp("left");
    manager->ResetInputData();
    EXPECT_TRUE(manager->firstInput);
    // Two frames and several calls pass without a record, yet the notice is logged once, so a
    // manager in this state does not fill the log frame after frame.
    EXPECT_EQ(log.Count("InputManager on Bare: no input record, input is ignored"), 1);
}

}  // namespace
}  // namespace echo::game
