#pragma once
// The mouse cursor's lock and visibility. Game code locks and hides it while the player steers and
// frees it on Escape; a window backend, when plugged in, applies every change to the real cursor.
// While something on screen needs the pointer (a panel with buttons: the UI holds it free, see
// platform/ui/ui_pointer.h), the cursor stays free and shown and requests to lock or hide it are
// ignored; when the hold ends it stays free until the game locks it again.

namespace echo {

class World;

/// Applies the cursor state to a real device (the window's mouse); main thread only.
class CursorBackend {
public:
    virtual ~CursorBackend() = default;
    /// Called with the whole state after every change (and once when plugged in).
    virtual void ApplyCursor(bool locked, bool visible) = 0;
};

/// One cursor's state: unlocked and visible at first. Main thread only.
class Cursor {
public:
    /// Locks the cursor in place (it stays in the window and no longer moves on screen).
    void Lock() { SetLocked(true); }
    /// Releases the lock.
    void Unlock() { SetLocked(false); }
    /// Hides the cursor.
    void Hide() { SetVisible(false); }
    /// Shows the cursor.
    void Show() { SetVisible(true); }
    /// Sets the lock; the backend hears of it when the state changes.
    void SetLocked(bool locked);
    /// Sets the visibility; the backend hears of it when the state changes.
    void SetVisible(bool visible);
    /// True while locked.
    bool Locked() const { return locked_; }
    /// True while shown.
    bool Visible() const { return visible_; }
    /// Holds the cursor free and shown (true) or lets go of the hold (false; the cursor stays free
    /// and shown until the next Lock/Hide). The UI sets it every frame from what is on screen.
    void HoldFree(bool hold);
    /// True while held free.
    bool HeldFree() const { return heldFree_; }

    /// Plugs in the backend (not owned; nullptr unplugs) and applies the current state to it.
    void SetBackend(CursorBackend* backend);
    /// The plugged-in backend, or nullptr.
    CursorBackend* Backend() const { return backend_; }

private:
    void Apply();

    bool locked_ = false;
    bool visible_ = true;
    bool heldFree_ = false;
    CursorBackend* backend_ = nullptr;
};

/// The cursor of world's input system; when none is attached, one process-wide spare cursor that
/// nothing shows (so callers never need to check).
Cursor& CursorOf(const World& world);

}  // namespace echo
