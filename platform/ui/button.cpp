#include "platform/ui/button.h"

#include "platform/core/object.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"

namespace echo {

ECHO_REFLECT(Button, ECHO_FIELD(onClick), ECHO_FIELD(onPointerDown), ECHO_FIELD(onPointerUp),
             ECHO_FIELD(interactable), ECHO_METHOD(Click), ECHO_METHOD(PointerDown),
             ECHO_METHOD(PointerUp))

bool Button::Pressable() const {
    return interactable && Attached() && GetObject().ActiveInHierarchy();
}

void Button::Click() {
    if (Pressable())
        onClick.Invoke();
}

void Button::PointerDown() {
    if (Pressable())
        onPointerDown.Invoke();
}

void Button::PointerUp() {
    if (Pressable())
        onPointerUp.Invoke();
}

void RegisterUiComponents() {
    RegisterComponent<TextLabel>();
    RegisterComponent<Button>();
    RegisterComponent<Image>();
}

}  // namespace echo
