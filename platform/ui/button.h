#pragma once
// A pressable screen control. A press runs onClick; holding and lifting the pointer run
// onPointerDown and onPointerUp (the on-screen movement controls bind these). Scene files bind
// the lists to reflected methods by object path.

#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/reflect.h"

namespace echo {

class Button : public Component {
    ECHO_COMPONENT(Button)

    /// Runs when the button is clicked (pointer down and up on it).
    EventList onClick;
    /// Runs when a pointer goes down on the button.
    EventList onPointerDown;
    /// Runs when that pointer lifts.
    EventList onPointerUp;
    /// A button that is not interactable ignores presses.
    bool interactable = true;

    /// Runs onClick when the button is interactable and its object active in the hierarchy.
    void Click();
    /// Runs onPointerDown under the same conditions.
    void PointerDown();
    /// Runs onPointerUp under the same conditions.
    void PointerUp();

private:
    bool Pressable() const;
};

/// Adds the UI component types to the component registry so scene files can name them; call once
/// at start-up (static libraries drop types nothing references).
void RegisterUiComponents();

}  // namespace echo
