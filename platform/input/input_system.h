#pragma once
// Plugs input into a world's frame loop: at each frame's input poll the frame's InputState starts
// afresh and the current source reports into it. Game code reads it with Input(world).

#include "platform/core/world.h"
#include "platform/input/cursor.h"
#include "platform/input/input_source.h"
#include "platform/input/input_state.h"

namespace echo {

/// The world's input hook: owns the frame's InputState and polls one InputSource (not owned).
/// Main thread only. While attached it must not outlive the world: destroy it (or Detach) before the
/// world, e.g. by declaring it after the world.
class InputSystem final : public InputPoller {
public:
    /// An input system polling source (nullptr: none yet; the state then only starts new frames).
    explicit InputSystem(InputSource* source = nullptr) : source_(source) {}
    /// Detaches from the world it was attached to, if any.
    ~InputSystem() override;
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    /// Becomes world's input hook and the system Input(world) reads; detaches from an earlier world.
    void Attach(World& world);
    /// Stops being the attached world's input hook.
    void Detach();

    /// Replaces the source (not owned; must outlive its use; nullptr: none).
    void SetSource(InputSource* source) { source_ = source; }
    /// The current source, or nullptr.
    InputSource* Source() const { return source_; }

    /// Called by the world at the start of each frame: BeginFrame, then the source's Poll with the
    /// world's game time.
    void PollInput(World& world) override;

    /// This frame's input.
    const InputState& State() const { return state_; }
    /// This frame's input, for sources and tests that report into it directly.
    InputState& MutableState() { return state_; }

    /// The cursor of this system's window (lock and visibility).
    Cursor& GetCursor() { return cursor_; }

    /// The system attached to world, or nullptr.
    static InputSystem* Of(const World& world);

private:
    InputSource* source_ = nullptr;
    World* world_ = nullptr;
    InputState state_;
    Cursor cursor_;
};

/// The input of world's current frame; an empty state (nothing held, no touches) when no input
/// system is attached.
const InputState& Input(const World& world);

}  // namespace echo
