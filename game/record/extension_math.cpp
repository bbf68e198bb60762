#include "game/record/extension_math.h"

#include <cmath>
#include <limits>

namespace echo::game {
namespace {

// 10 to the power 3, in double.
double Pow3() {
    return std::pow(10.0, 3);
}

}  // namespace

std::int32_t ExtensionMath::ToIntPow3(float value) {
    double product = static_cast<double>(value) * Pow3();
    if (product == std::numeric_limits<double>::infinity()) return std::numeric_limits<std::int32_t>::min();
    // A NaN sample (a broken transform) lands on the origin rather than at the world's edge.
    if (std::isnan(product)) return 0;
    double truncated = std::trunc(product);
    if (truncated >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (truncated <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(truncated);
}

float ExtensionMath::ToFloatPow3(std::int32_t value) {
    float single = static_cast<float>(value);
    return static_cast<float>(static_cast<double>(single) / Pow3());
}

}  // namespace echo::game
