#pragma once
// One ghost sample: the character's position and heading, each in integer thousandths.

#include <cstdint>

#include "platform/json/record.h"

namespace echo::game {

/// One sample of a run, 0.1 s after the one before it.
struct GhostPos {
    std::int32_t x = 0;   ///< world x times 1000, truncated toward zero
    std::int32_t y = 0;   ///< world y (up) times 1000, truncated toward zero
    std::int32_t z = 0;   ///< world z times 1000, truncated toward zero
    std::int32_t ry = 0;  ///< y of the model's world rotation quaternion times 1000
    std::int32_t rw = 0;  ///< w of the same quaternion times 1000

    /// Sets the five fields from world values, each through ExtensionMath::ToIntPow3.
    void SetData(float xValue, float yValue, float zValue, float ryValue, float rwValue);
    /// A new sample with the same five values (the recorder appends copies of its scratch sample).
    GhostPos ShallowCopy() const { return *this; }

    friend bool operator==(const GhostPos&, const GhostPos&) = default;
};

ECHO_JSON_RECORD(GhostPos, x, y, z, ry, rw)

}  // namespace echo::game
