#pragma once
// A pressable screen control. A press runs onClick; holding and lifting the pointer run
// onPointerDown and onPointerUp (the on-screen movement controls bind these). Scene files bind
// the lists to reflected methods by object path. While hovered or held, the Image on the same
// object is drawn darker so the press is visible.
//
// A shown, interactable button with something bound to onClick (panel, menu and dialog buttons)
// frees and shows the mouse pointer for as long as it is on screen, and the gamepad's D-pad moves
// a focus ring between such buttons (A presses the focused one): see platform/ui/ui_navigation.h.
// Hold-to-steer controls (the on-screen arrows) bind only onPointerDown/onPointerUp, so play keeps
// the pointer locked while they show; freesPointer false opts any other button out.

#include "platform/core/component.h"
#include "platform/core/event_list.h"
#include "platform/core/reflect.h"

namespace echo {

class Button : public Component {
    ECHO_COMPONENT(Button)

public:
    /// Runs when the button is clicked (pointer down and up on it).
    EventList onClick;
    /// Runs when a click lands on the button while it is shown but not interactable, so a disabled
    /// button can say why.
    EventList onRefusedClick;
    /// Runs when a pointer goes down on the button.
    EventList onPointerDown;
    /// Runs when that pointer lifts.
    EventList onPointerUp;
    /// A button that is not interactable ignores presses (it still takes the pointer's hit).
    bool interactable = true;
    /// Brightness multiplied into the button's Image while a mouse hovers it (0..1).
    float hoverTint = 0.92f;
    /// Brightness multiplied into the button's Image while a pointer holds it (0..1).
    float pressedTint = 0.72f;
    /// Alpha multiplied into the button's Image while a pointer holds it (translucent on-screen
    /// controls turn more solid when held).
    float pressedAlpha = 1.0f;
    /// Alpha multiplied into the button's Image while it is not interactable.
    float disabledAlpha = 0.5f;
    /// While shown, interactable and bound to a click, this button frees and shows the mouse
    /// pointer and takes part in gamepad navigation; false opts it out.
    bool freesPointer = true;

    /// Runs onClick when the button is interactable and its object active in the hierarchy;
    /// onRefusedClick when it is active but not interactable.
    void Click();
    /// Runs onPointerDown under the same conditions.
    void PointerDown();
    /// Runs onPointerUp under the same conditions.
    void PointerUp();

    /// True while at least one pointer holds the button (set by the UI's pointer routing).
    bool Pressed() const { return pressCount_ > 0; }
    /// True while the mouse is over the button (set by the UI's pointer routing).
    bool Hovered() const { return hovered_; }
    /// True while the gamepad focus ring is on the button (set by the UI's navigation).
    bool Focused() const { return focused_; }
    /// The navigation moves the focus ring onto (true) or off (false) the button.
    void SetFocused(bool focused) { focused_ = focused; }
    /// True when the button is shown, interactable, bound to a click (onClick not empty) and
    /// freesPointer is set: it asks for the free pointer.
    bool WantsPointer() const;
    /// Brightness and alpha factors for drawing the button's picture in its current state.
    void StateTint(float& brightness, float& alpha) const;

    /// The pointer routing reports a pointer holding (+1) or leaving (-1) the button.
    void AddPress(int delta);
    /// The pointer routing reports whether the mouse is over the button.
    void SetHovered(bool hovered) { hovered_ = hovered; }

    void OnDeactivate() override;

private:
    bool Pressable() const;
    int pressCount_ = 0;
    bool hovered_ = false;
    bool focused_ = false;
};

}  // namespace echo
