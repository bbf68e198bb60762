#pragma once
// A one-line text entry. A click focuses it; while focused it takes typed text (the window's
// text input, or letter, digit and space keys in frames without it), Backspace removes the
// last character, Return ends the edit. A click elsewhere also ends it. The text is drawn by the
// TextLabel named by textComponent (the placeholder's label while empty and unfocused).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {

class TextLabel;
class World;

class InputField : public Component {
    ECHO_COMPONENT(InputField)

public:
    /// The entered text (UTF-8).
    std::string text;
    /// Shown in the placeholder label while the text is empty.
    std::string placeholder;
    /// Most characters (code points) the text may hold; 0 = no limit.
    int characterLimit = 0;
    /// A field that is not interactable cannot be focused.
    bool interactable = true;
    /// The label that shows the text.
    Ref<TextLabel> textComponent;
    /// The label that shows the placeholder (hidden while there is text).
    Ref<TextLabel> placeholderComponent;
    /// Runs after every change of the text by typing or SetText.
    EventList onValueChanged;
    /// Runs when an edit ends (Return, a click elsewhere, or losing focus).
    EventList onEndEdit;

    /// True while the field takes typed text.
    bool Focused() const { return focused_; }
    /// Focuses the field (no effect when not interactable or inactive).
    void Focus();
    /// Ends the edit if focused: runs onEndEdit.
    void EndEdit();
    /// Replaces the text (cut to the limit); runs onValueChanged when it changed.
    void SetText(std::string value);
    /// Appends typed UTF-8 text at the end (cut to the limit; control characters dropped).
    void AppendText(std::string_view typed);
    /// Removes the last character (a whole UTF-8 sequence).
    void Backspace();

    void OnStart() override;
    void OnFrame() override;
    void OnDeactivate() override;

private:
    friend void SendUiTextInput(World& world, std::string_view utf8);
    void SyncLabels();
    bool focused_ = false;
    std::uint64_t textInputFrame_ = ~std::uint64_t{0};
};

/// Hands text typed in the window (UTF-8) to the focused input field of world, if any. In a frame
/// with such text, keys do not type characters into that field as well.
void SendUiTextInput(World& world, std::string_view utf8);

}  // namespace echo
