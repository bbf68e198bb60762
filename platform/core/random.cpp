#include "platform/core/random.h"

namespace echo {

std::mt19937& SharedRandom() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

void SeedSharedRandom(std::uint32_t seed) {
    SharedRandom().seed(seed);
}

int RandomRange(int low, int highExclusive) {
    if (highExclusive <= low + 1) return low;
    return std::uniform_int_distribution<int>(low, highExclusive - 1)(SharedRandom());
}

float RandomValue() {
    // 2^24 + 1 equally likely steps from 0 to 1 inclusive: every float of the form k / 2^24.
    constexpr std::uint32_t kSteps = 1u << 24;
    const auto k = std::uniform_int_distribution<std::uint32_t>(0, kSteps)(SharedRandom());
    return static_cast<float>(k) / static_cast<float>(kSteps);
}

}  // namespace echo
