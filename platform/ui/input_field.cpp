/*
 * Keeps an edited string in step with its labels and listeners. Characters come from
 * SendUiTextInput, from the input state's typed text, or from key presses when neither of those
 * applies in the frame. These paths meet in AppendText and then SetText, which applies the limit
 * and announces the change. Only a focused field reads input in OnFrame.
 */
#include "platform/ui/input_field.h"

#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/ui/text_label.h"
#include "platform/ui/utf8.h"

namespace echo {

ECHO_REFLECT(InputField, ECHO_FIELD(text), ECHO_FIELD(placeholder), ECHO_FIELD(characterLimit),
             ECHO_FIELD(interactable), ECHO_FIELD(textComponent), ECHO_FIELD(placeholderComponent),
             ECHO_FIELD(onValueChanged), ECHO_FIELD(onEndEdit), ECHO_METHOD(Focus), ECHO_METHOD(EndEdit))

namespace {

std::string CutToLimit(std::string value, int limit) {
    if (limit <= 0) return value;
    // The limit counts code points while resize counts bytes, so the helper converts one to the
    // other and no UTF-8 sequence is split.
    const std::size_t cut = Utf8PrefixBytes(value, static_cast<std::size_t>(limit));
    value.resize(cut);
    return value;
}

// The character a key types without a text input stream, or 0.
char KeyCharacter(Key key, bool shift) {
    const auto k = static_cast<int>(key);
    if (k >= static_cast<int>(Key::A) && k <= static_cast<int>(Key::Z))
        return static_cast<char>((shift ? 'A' : 'a') + (k - static_cast<int>(Key::A)));
    if (k >= static_cast<int>(Key::Digit0) && k <= static_cast<int>(Key::Digit9))
        return static_cast<char>('0' + (k - static_cast<int>(Key::Digit0)));
    if (key == Key::Space) return ' ';
    return 0;
}

}  // namespace

void InputField::Focus() {
    if (!interactable || !Attached() || !GetObject().ActiveInHierarchy()) return;
    focused_ = true;
    SyncLabels();
}

void InputField::EndEdit() {
    if (!focused_) return;
    // Cleared before the listeners run, so a listener that calls EndEdit again returns at once
    // instead of recursing.
    focused_ = false;
    SyncLabels();
    onEndEdit.Invoke();
}

void InputField::SetText(std::string value) {
    value = CutToLimit(std::move(value), characterLimit);
    // Compared after the cut, so typing into a full field changes nothing and runs no listener.
    if (value == text) return;
    text = std::move(value);
    SyncLabels();
    onValueChanged.Invoke();
}

void InputField::AppendText(std::string_view typed) {
    std::string clean;
    for (char c : typed) {
        // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
        // negative there and get dropped as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
        clean += c;
    }
    if (clean.empty()) return;
    SetText(text + clean);
}

void InputField::Backspace() {
    if (text.empty()) return;
    std::string shorter = text;
    shorter.resize(Utf8LastCharStart(shorter));
    SetText(std::move(shorter));
}

void InputField::OnStart() {
    SyncLabels();
}

void InputField::OnFrame() {
    if (!focused_) return;
    const InputState& state = Input(GetWorld());
    // A window reports a key and the text it types in the same frame: take the text only.
    if (state.ReportsTypedText()) {
        AppendText(state.TypedText());
    } else if (textInputFrame_ != GetWorld().FrameCount()) {
        const bool shift = state.GetKey(Key::LeftShift) || state.GetKey(Key::RightShift);
        std::string typed;
        // Several keys pressed in one frame are appended in the order of the Key values, not in
        // the order they were struck.
        for (std::size_t k = 0; k < kKeyCount; ++k) {
            const Key key = static_cast<Key>(k);
            if (!state.GetKeyDown(key)) continue;
            if (char c = KeyCharacter(key, shift)) typed += c;
        }
        AppendText(typed);
    }
    // Runs after the typed text is added, so a Backspace in the same frame removes the newest
    // character, and Return ends the edit with both changes applied.
    if (state.GetKeyDown(Key::Backspace)) Backspace();
    if (state.GetKeyDown(Key::Return)) EndEdit();
}

void InputField::OnDeactivate() {
    EndEdit();
}

void InputField::SyncLabels() {
    if (TextLabel* label = textComponent.Get()) label->text = text;
    if (TextLabel* hint = placeholderComponent.Get()) {
        hint->text = placeholder;
        hint->GetObject().SetActive(text.empty() && !focused_);
    }
}

void SendUiTextInput(World& world, std::string_view utf8) {
    for (InputField* field : world.FindAll<InputField>()) {
        if (field->Focused()) {
            // Marks the frame even if AppendText then drops all of the text, which keeps OnFrame
            // from deriving characters from the same key presses.
            field->textInputFrame_ = world.FrameCount();
            field->AppendText(utf8);
            return;
        }
    }
}

}  // namespace echo
