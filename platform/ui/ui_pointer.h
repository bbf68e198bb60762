#pragma once
// Pointer routing: the frame's mouse (left button, while the cursor is not locked) and touches go
// to the controls under them. A pointer that goes down on a button presses it (onPointerDown) and
// holds it until it lifts (onPointerUp, wherever it lifts); lifting over the same control clicks
// it (Button onClick, Toggle flip, InputField focus). The topmost object that takes hits wins.

#include "platform/core/object.h"

namespace echo {

class World;

/// Pointer id of the mouse in the routing (touches use their own ids, which are ≥ 0).
inline constexpr int kMousePointerId = -1;

/// Routes this frame's pointers of world once per frame (later calls in the same frame do
/// nothing). Active canvases call it from their frame hook.
void RouteUiPointers(World& world);

/// True while the touch with this id went down on a UI object that takes hits (and has not lifted):
/// such a touch steers the UI and must not turn the camera.
bool IsTouchOnUi(const World& world, int touchId);

/// The object that the pointer with this id holds, or nullptr.
Object* UiPointerTarget(const World& world, int pointerId);

/// Forgets world's routing state (pressed buttons are released with onPointerUp); a world's
/// state is also dropped when it is destroyed.
void ResetUiPointers(World& world);

namespace detail {
/// Canvases report becoming active (+1) and inactive (-1); the routing state of a world with no
/// active canvas is dropped.
void CanvasActivated(World& world, int delta);
}  // namespace detail

}  // namespace echo
