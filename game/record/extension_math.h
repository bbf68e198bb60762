#pragma once
// Quantisation of ghost samples: world units and quaternion components to thousandths and back.

#include <cstdint>

namespace echo::game {

/// Static helpers that turn sample values into integer thousandths and back.
class ExtensionMath {
public:
    /// value times 1000 (as double), truncated toward zero. +inf gives INT32_MIN, as the record
    /// format has always stored it; NaN gives 0; -inf and finite products beyond the int32 range
    /// saturate to INT32_MIN / INT32_MAX (never undefined behaviour).
    static std::int32_t ToIntPow3(float value);
    /// value / 1000: the integer rounded to float, widened, divided in double, rounded to float.
    static float ToFloatPow3(std::int32_t value);
};

}  // namespace echo::game
