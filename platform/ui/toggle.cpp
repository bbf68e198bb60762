/*
 * Routes clicks and direct sets through SetIsOn, which updates the graphic before it tells the
 * listeners.
 */
#include "platform/ui/toggle.h"

namespace echo {

ECHO_REFLECT(Toggle, ECHO_FIELD(isOn), ECHO_FIELD(interactable), ECHO_FIELD(graphic), ECHO_FIELD(onValueChanged),
             ECHO_METHOD(Click), ECHO_METHOD(SetIsOn))

void Toggle::Click() {
    if (!interactable || !Attached() || !GetObject().ActiveInHierarchy()) return;
    SetIsOn(!isOn);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn) {
        // An unchanged state still refreshes the graphic, in case its active flag was altered
        // elsewhere.
        SyncGraphic();
        return;
    }
    isOn = on;
    SyncGraphic();
    onValueChanged.Invoke();
}

void Toggle::OnStart() {
    SyncGraphic();
}

void Toggle::SyncGraphic() {
    Object* check = graphic.Get();
    // A toggle naming its own object as graphic would deactivate itself when switched off, and
    // Click would then refuse to switch it back on.
    if (check && check != &GetObject()) check->SetActive(isOn);
}

}  // namespace echo
