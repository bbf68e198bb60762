#pragma once
// An on/off switch. A click flips isOn and runs onValueChanged; the graphic object (a check mark)
// is shown while on.

#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace echo {

class Toggle : public Component {
    ECHO_COMPONENT(Toggle)

public:
    /// The switch's state.
    bool isOn = false;
    /// A toggle that is not interactable ignores clicks.
    bool interactable = true;
    /// Shown while on, hidden while off.
    Ref<Object> graphic;
    /// Runs after every change of isOn.
    EventList onValueChanged;

    /// Flips the state (when interactable and active).
    void Click();
    /// Sets the state; runs onValueChanged when it changed.
    void SetIsOn(bool on);

    void OnStart() override;

private:
    void SyncGraphic();
};

}  // namespace echo
