// Input fields (focus by click, typing by keys or the window's text, Backspace, the length limit,
// the change and end events) and toggles (click flips, graphic follows).

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/input_field.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"
#include "tests/platform/ui/ui_test_world.h"

namespace echo::test {
namespace {

class ControlsTest : public UiWorld {
protected:
    ControlsTest() {
        canvas = MakeCanvas();
        Object* box = Rect(canvas->GetObject(), "Nick", {0, 0}, {400, 80});
        field = box->AddComponent<InputField>();
        Object* label = Rect(*box, "Text", {}, {400, 80});
        Object* hint = Rect(*box, "Placeholder", {}, {400, 80});
        field->textComponent = Ref<TextLabel>(label->AddComponent<TextLabel>());
        field->placeholderComponent = Ref<TextLabel>(hint->AddComponent<TextLabel>());
        field->placeholder = "Nickname";
        field->characterLimit = 5;
        field->onValueChanged.AddListener([this] { changes.push_back(field->text); });
        field->onEndEdit.AddListener([this] { ++ends; });
        Frames(1);
    }
    // The world outlives this fixture's members: the listeners above must not run once they are
    // gone (the field's end-of-edit fires when the world takes the field down).
    ~ControlsTest() override {
        field->onValueChanged.RemoveAllListeners();
        field->onEndEdit.RemoveAllListeners();
    }
    void Keys(std::initializer_list<Key> keys) {
        for (Key key : keys) {
            Step([key](InputState& s) { s.SetKey(key, true); });
            Step([key](InputState& s) { s.SetKey(key, false); });
        }
    }
    Canvas* canvas = nullptr;
    InputField* field = nullptr;
    std::vector<std::string> changes;
    int ends = 0;
};

TEST_F(ControlsTest, InputFieldEditsWhileFocused) {
    EXPECT_TRUE(field->placeholderComponent->GetObject().ActiveSelf());
    Keys({Key::A});  // not focused: ignored
    EXPECT_EQ(field->text, "");

    Tap({640, 360});
    ASSERT_TRUE(field->Focused());
    EXPECT_FALSE(field->placeholderComponent->GetObject().ActiveSelf());
    Keys({Key::B, Key::O, Key::Digit7});
    Step([](InputState& s) { s.SetKey(Key::LeftShift, true); });
    Keys({Key::X});
    Step([](InputState& s) { s.SetKey(Key::LeftShift, false); });
    EXPECT_EQ(field->text, "bo7X");
    EXPECT_EQ(field->textComponent->text, "bo7X");
    Keys({Key::Y, Key::Z});  // the limit of 5 keeps the Z out
    EXPECT_EQ(field->text, "bo7Xy");
    Keys({Key::Backspace, Key::Backspace});
    EXPECT_EQ(field->text, "bo7");
    EXPECT_EQ(changes, (std::vector<std::string>{"b", "bo", "bo7", "bo7X", "bo7Xy", "bo7X", "bo7"}));
    Keys({Key::Return});
    EXPECT_FALSE(field->Focused());
    EXPECT_EQ(ends, 1);
    Keys({Key::C});
    EXPECT_EQ(field->text, "bo7");
}

TEST_F(ControlsTest, ClickElsewhereEndsTheEditAndBackspaceRemovesWholeCharacters) {
    Tap({640, 360});
    field->SetText("şğ");  // two-byte characters
    field->Backspace();
    EXPECT_EQ(field->text, "ş");
    field->SetText("çalışkan");  // cut at 5 characters, not bytes
    EXPECT_EQ(field->text, "çalış");
    Tap({100, 100});
    EXPECT_FALSE(field->Focused());
    EXPECT_EQ(ends, 1);
    // Typed text from the window lands in the focused field only.
    SendUiTextInput(world, "zz");
    EXPECT_EQ(field->text, "çalış");
    field->SetText("");
    Tap({640, 360});
    SendUiTextInput(world, "ab\x01");
    EXPECT_EQ(field->text, "ab");
}

TEST_F(ControlsTest, AWindowsTypedTextIsTakenInsteadOfItsKeys) {
    Tap({640, 360});
    ASSERT_TRUE(field->Focused());
    // The window reports the key and the character its layout makes of it: one character lands.
    Step([](InputState& s) {
        s.SetReportsTypedText(true);
        s.SetKey(Key::Q, true);
        s.AddTypedText("@");
    });
    Step([](InputState& s) { s.SetKey(Key::Q, false); });
    EXPECT_EQ(field->text, "@");
    Keys({Key::Backspace});
    EXPECT_EQ(field->text, "");
}

TEST_F(ControlsTest, ToggleFlipsOnClickAndShowsItsCheck) {
    Object* box = Rect(canvas->GetObject(), "Sound", {0, 200}, {80, 80});
    auto* toggle = box->AddComponent<Toggle>();
    Object* check = Rect(*box, "Check", {}, {60, 60});
    toggle->graphic = Ref<Object>(check);
    int changed = 0;
    toggle->onValueChanged.AddListener([&] { ++changed; });
    Frames(1);
    EXPECT_FALSE(check->ActiveSelf());
    Tap({640, 560});
    EXPECT_TRUE(toggle->isOn);
    EXPECT_TRUE(check->ActiveSelf());
    Click({640, 560});
    EXPECT_FALSE(toggle->isOn);
    EXPECT_FALSE(check->ActiveSelf());
    toggle->SetIsOn(false);  // unchanged: no event
    EXPECT_EQ(changed, 2);
    toggle->interactable = false;
    Tap({640, 560});
    EXPECT_FALSE(toggle->isOn);
}

}  // namespace
}  // namespace echo::test
