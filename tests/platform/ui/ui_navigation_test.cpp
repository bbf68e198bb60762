// Panels and the pointer: which buttons ask for the free pointer and hold the cursor free, and the
// gamepad's focus ring moving between them by their places, pressing one with A, drawn round it.

#include "platform/ui/ui_navigation.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/input/cursor.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_draw_list.h"
#include "tests/platform/ui/ui_test_world.h"

namespace echo::test {
namespace {

class Navigation : public UiWorld {
protected:
    Navigation() { canvas = MakeCanvas(); }
    /// A clickable button centred at pos (reference units from the screen's centre).
    Button* AddButton(const std::string& name, glm::vec2 pos) {
        Object* o = Rect(canvas->GetObject(), name, pos, {160, 60});
        o->AddComponent<Image>();
        auto* button = o->AddComponent<Button>();
        button->onClick.AddListener([this, name] { log += name + " "; });
        return button;
    }
    void Tap(PadButton button) {
        Step([=](InputState& s) { s.SetPadButton(button, true); });
        Step([=](InputState& s) { s.SetPadButton(button, false); });
    }

    Canvas* canvas = nullptr;
    std::string log;
};

TEST_F(Navigation, OnlyShownClickableButtonsHoldThePointerFree) {
    Button* panel = AddButton("Retry", {0, 0});
    Button* held = AddButton("Forward", {0, 200});
    held->onClick.RemoveAllListeners();  // a hold-to-steer control: pointer lists only
    held->onPointerDown.AddListener([] {});
    Frames(1);
    Cursor& cursor = CursorOf(world);
    EXPECT_EQ(PointerButtons(world), (std::vector<Button*>{panel}));
    EXPECT_TRUE(cursor.HeldFree());
    cursor.Lock();
    cursor.Hide();
    EXPECT_FALSE(cursor.Locked());  // play cannot take the pointer from a panel
    EXPECT_TRUE(cursor.Visible());

    struct Case {
        const char* name;
        std::function<void(bool)> set;  // false: the button does not ask
    };
    const Case cases[] = {
        {"hidden", [&](bool on) { panel->GetObject().SetActive(on); }},
        {"not interactable", [&](bool on) { panel->interactable = on; }},
        {"opted out", [&](bool on) { panel->freesPointer = on; }},
        {"disabled", [&](bool on) { panel->SetEnabled(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(false);
        Frames(1);
        EXPECT_TRUE(PointerButtons(world).empty());
        EXPECT_FALSE(cursor.HeldFree());
        // The hold ends with the cursor still free; the game locks it again.
        EXPECT_FALSE(cursor.Locked());
        cursor.Lock();
        EXPECT_TRUE(cursor.Locked());
        c.set(true);
        Frames(1);
        EXPECT_TRUE(cursor.HeldFree());
        EXPECT_FALSE(cursor.Locked());
    }
}

TEST_F(Navigation, TheDpadMovesTheRingByPlaceAndAPressesTheFocusedButton) {
    // Two columns: A B on the top row, C D below; D sits a little to the right of B.
    Button* a = AddButton("A", {-100, -50});
    Button* b = AddButton("B", {100, -50});
    Button* c = AddButton("C", {-100, 50});
    Button* d = AddButton("D", {130, 50});
    Frames(1);
    EXPECT_EQ(FocusedButton(world), nullptr);  // no gamepad yet: no ring
    Tap(PadButton::DpadRight);                 // the first press shows the ring on the first button
    EXPECT_EQ(FocusedButton(world), a);
    struct Move {
        PadButton press;
        Button* to;
    };
    const Move moves[] = {
        {PadButton::DpadRight, b}, {PadButton::DpadDown, d}, {PadButton::DpadLeft, c},
        {PadButton::DpadLeft, c},  {PadButton::DpadUp, a},   {PadButton::DpadUp, a},
    };
    for (const Move& m : moves) {
        Tap(m.press);
        EXPECT_EQ(FocusedButton(world), m.to) << PadButtonName(m.press);
        EXPECT_TRUE(m.to->Focused());
    }
    // The left stick pushed and let go is one step; held, it steps no further.
    Step([](InputState& s) { s.SetPadStick(PadStick::Left, {0.9f, 0.0f}); });
    Frames(3);
    EXPECT_EQ(FocusedButton(world), b);
    Step([](InputState& s) { s.SetPadStick(PadStick::Left, {0.0f, 0.0f}); });
    Tap(PadButton::A);
    EXPECT_EQ(log, "B ");

    // The ring is drawn round the focused button: four bars beyond its edges.
    UiDrawList plain, ringed;
    b->SetFocused(false);
    BuildUiDrawList(world, 1280, 720, plain);
    b->SetFocused(true);
    BuildUiDrawList(world, 1280, 720, ringed);
    EXPECT_EQ(ringed.indices.size(), plain.indices.size() + 4 * 6);
    // A rounded, opaque button: its own shape grown beneath it (nine slices), following its corners.
    Image* picture = b->GetObject().GetComponent<Image>();
    picture->sprite = "panel";
    picture->cornerRadius = 12.0f;
    b->SetFocused(false);
    BuildUiDrawList(world, 1280, 720, plain);
    b->SetFocused(true);
    BuildUiDrawList(world, 1280, 720, ringed);
    EXPECT_EQ(ringed.indices.size(), plain.indices.size() + 9 * 6);

    // A hidden focused button gives the ring up; the mouse takes it away.
    b->GetObject().SetActive(false);
    Frames(1);
    EXPECT_EQ(FocusedButton(world), a);  // the gamepad was used last: the ring moves to the first
    Step([](InputState& s) { s.AddMouseMotion({3.0f, 0.0f}); });
    EXPECT_EQ(FocusedButton(world), nullptr);
    EXPECT_FALSE(a->Focused());
}

TEST_F(Navigation, TheArrowKeysAndReturnWorkTheRingUnlessATextFieldTypes) {
    Button* a = AddButton("A", {0, -50});
    Button* b = AddButton("B", {0, 50});
    Frames(1);
    auto press = [&](Key key) {
        Step([=](InputState& s) { s.SetKey(key, true); });
        Step([=](InputState& s) { s.SetKey(key, false); });
    };
    press(Key::Down);  // shows the ring
    EXPECT_EQ(FocusedButton(world), a);
    press(Key::Down);
    EXPECT_EQ(FocusedButton(world), b);
    press(Key::Return);
    EXPECT_EQ(log, "B ");

    // While a text field has the keys, the arrows and Return are its own.
    Object* field = Rect(canvas->GetObject(), "Name", {0, 200}, {300, 60});
    field->AddComponent<InputField>()->Focus();
    press(Key::Up);
    press(Key::Return);
    EXPECT_EQ(FocusedButton(world), b);
    EXPECT_EQ(log, "B ");
}

}  // namespace
}  // namespace echo::test
