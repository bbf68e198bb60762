#pragma once
// Panels and the pointer. While any button that asks for the pointer (Button::WantsPointer: shown,
// interactable, freesPointer) is on screen, the mouse cursor is held free and shown, so a death
// panel, a finish panel, a menu or a dialog can be clicked at once; when the last one goes the
// cursor stays free until play locks it again (the game locks it on a movement input).
//
// The gamepad works the same buttons: the D-pad (or the left stick pushed and let go) moves a
// focus ring between them by their places on screen, A presses the focused one; on a keyboard the
// arrow keys and Return do the same (not while a text field is being typed in). The ring appears
// on the first button as soon as such buttons show when the gamepad or the arrows were used last,
// and on the first such press otherwise; the mouse or a touch takes it away.
//
// The pointer routing runs this once per frame (RouteUiPointers), so menus and dialogs built from
// ordinary Buttons under a Canvas get all of it without code of their own.

#include <functional>
#include <vector>

namespace echo {

class Button;
class World;
struct UiLayout;

/// The buttons on world's screen that ask for the pointer, in scene order.
std::vector<Button*> PointerButtons(const World& world);

/// Once per frame, from the pointer routing: holds the cursor free while PointerButtons is not
/// empty, moves the focus ring with the gamepad or the arrow keys and presses the focused button
/// on A or Return. layout lays
/// the screen out when asked (only a D-pad move needs the buttons' places).
void UpdateUiNavigation(World& world, const std::function<const UiLayout&()>& layout);

/// The button under the focus ring, or nullptr.
Button* FocusedButton(const World& world);

/// Forgets world's navigation state (the ring goes) and lets go of the cursor hold.
void ResetUiNavigation(World& world);

}  // namespace echo
