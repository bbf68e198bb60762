#pragma once
// Where a frame's input comes from: the window's devices, or a script in headless runs.

#include "platform/input/input_state.h"

namespace echo {

/// A device or script that reports input. Polled once per frame at the start of the frame, after
/// InputState::BeginFrame, with that frame's game time.
class InputSource {
public:
    virtual ~InputSource() = default;
    /// Reports everything that happened up to gameTime (seconds) into state.
    virtual void Poll(double gameTime, InputState& state) = 0;
};

}  // namespace echo
