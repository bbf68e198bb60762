#pragma once
// Frame pacing of the running window: vertical synchronisation and a target frame rate. The
// windowed renderer implements it and makes itself current; headless runs have none, and game
// code that asks for pacing then changes nothing.

namespace echo {

/// What the window's frame loop can be told about its pace (main thread only).
class FramePacing {
public:
    virtual ~FramePacing() = default;
    /// Turns waiting for the display's vertical blank on or off.
    virtual void SetVsync(bool on) = 0;
    /// Frames per second to aim for; 0 or less: as fast as possible (or the display's rate with
    /// vsync).
    virtual void SetTargetFrameRate(int framesPerSecond) = 0;
};

namespace detail {
inline FramePacing*& CurrentFramePacingSlot() {
    static FramePacing* current = nullptr;
    return current;
}
}  // namespace detail

/// The current frame pacing (not owned), or nullptr when nothing paces frames (headless).
inline FramePacing* CurrentFramePacing() {
    return detail::CurrentFramePacingSlot();
}
/// Makes pacing (not owned; nullptr: none) the current one; the renderer calls it when its window
/// opens and with nullptr before the window closes.
inline void SetCurrentFramePacing(FramePacing* pacing) {
    detail::CurrentFramePacingSlot() = pacing;
}

}  // namespace echo
