#include "platform/ui/button.h"

#include <algorithm>

#include "platform/core/object.h"

namespace echo {

ECHO_REFLECT(Button, ECHO_FIELD(onClick), ECHO_FIELD(onPointerDown), ECHO_FIELD(onPointerUp),
             ECHO_FIELD(onRefusedClick), ECHO_FIELD(interactable), ECHO_FIELD(hoverTint), ECHO_FIELD(pressedTint),
             ECHO_FIELD(pressedAlpha), ECHO_FIELD(disabledAlpha), ECHO_FIELD(freesPointer), ECHO_METHOD(Click),
             ECHO_METHOD(PointerDown), ECHO_METHOD(PointerUp))

bool Button::Pressable() const {
    return interactable && Attached() && GetObject().ActiveInHierarchy();
}

bool Button::WantsPointer() const {
    // Hold-to-steer controls bind only the pointer lists; a button that does something when clicked
    // is one the player must be able to point at.
    const bool clickable = !onClick.PersistentCalls().empty() || onClick.ListenerCount() > 0;
    return freesPointer && clickable && Pressable() && Enabled();
}

void Button::Click() {
    if (Pressable())
        onClick.Invoke();
    else if (!interactable && Attached() && GetObject().ActiveInHierarchy())
        onRefusedClick.Invoke();
}

void Button::PointerDown() {
    if (Pressable()) onPointerDown.Invoke();
}

void Button::PointerUp() {
    if (Pressable()) onPointerUp.Invoke();
}

void Button::StateTint(float& brightness, float& alpha) const {
    brightness = 1.0f;
    alpha = 1.0f;
    if (!interactable) {
        alpha = disabledAlpha;
        return;
    }
    if (Pressed()) {
        brightness = pressedTint;
        alpha = pressedAlpha;
    } else if (hovered_)
        brightness = hoverTint;
}

void Button::AddPress(int delta) {
    pressCount_ = std::max(0, pressCount_ + delta);
}

void Button::OnDeactivate() {
    // A hidden button shows unpressed when it comes back.
    pressCount_ = 0;
    hovered_ = false;
    focused_ = false;
}

}  // namespace echo
