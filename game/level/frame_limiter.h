#pragma once
// Holds the game to a frame rate: every frame it switches vertical synchronisation off and sets
// the window's target frame rate (headless runs have no window and nothing changes).

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace echo::game {

class FrameLimiter : public Component {
    ECHO_COMPONENT(FrameLimiter)

    /// Frames per second.
    std::int32_t target = 60;

    void OnFrame() override;
};

}  // namespace echo::game
