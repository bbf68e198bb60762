/*
 * Keeps the cursor's lock and visibility and passes both to the backend on a change, with a hold
 * overriding requests to lock or hide.
 */
#include "platform/input/cursor.h"

#include "platform/input/input_system.h"

namespace echo {

void Cursor::SetLocked(bool locked) {
    // Unlocking still passes during a hold, since it agrees with it.
    if (locked && heldFree_) return;
    if (locked_ == locked) return;
    locked_ = locked;
    Apply();
}

void Cursor::SetVisible(bool visible) {
    if (!visible && heldFree_) return;
    if (visible_ == visible) return;
    visible_ = visible;
    Apply();
}

void Cursor::HoldFree(bool hold) {
    if (heldFree_ == hold) return;
    heldFree_ = hold;
    if (!hold) return;
    // Taken before the fields are overwritten, so one call reports both changes.
    const bool changed = locked_ || !visible_;
    locked_ = false;
    visible_ = true;
    if (changed) Apply();
}

void Cursor::SetBackend(CursorBackend* backend) {
    backend_ = backend;
    Apply();
}

void Cursor::Apply() {
    if (backend_) backend_->ApplyCursor(locked_, visible_);
}

Cursor& CursorOf(const World& world) {
    static Cursor spare;
    InputSystem* system = InputSystem::Of(world);
    return system ? system->GetCursor() : spare;
}

}  // namespace echo
