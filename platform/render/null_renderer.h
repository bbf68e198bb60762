#pragma once
// The renderer of headless runs: draws nothing and costs nothing.

#include "platform/core/world.h"

namespace echo {

/// A Renderer that does nothing (headless runs, tools).
class NullRenderer final : public Renderer {
public:
    /// Does nothing; counts the call.
    void Render(World& world) override {
        (void)world;
        ++frames_;
    }
    /// Number of frames Render was called for.
    unsigned long long Frames() const { return frames_; }

private:
    unsigned long long frames_ = 0;
};

}  // namespace echo
