/*
 * Pins the conversion between floats and the whole thousandths that ghost records store. ToIntPow3
 * multiplies by 1000 and cuts toward zero, ToFloatPow3 divides back, and GhostPos::SetData applies
 * the first to its five fields. A round trip can therefore lose up to a thousandth.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "game/record/extension_math.h"
#include "game/record/ghost_pos.h"

namespace echo::game {
namespace {

TEST(ExtensionMath, ToIntPow3TruncatesTowardZero) {
    struct Case {
        float in;
        std::int32_t out;
    };
    // 2.675f is really about 2.67499995, so the exact product is just under 2675 and is cut to
    // 2674; a product rounded to float would give 2675.
    const Case cases[] = {
        {2.5f, 2500},        {-2.5f, -2500},     {0.1f, 100},    {0.3f, 300},      {0.7071068f, 707},
        {-0.7071068f, -707}, {123.456f, 123456}, {2.675f, 2674}, {-2.675f, -2674}, {0.9999f, 999},
        {-0.0019f, -1},      {0.0f, 0},          {-0.0f, 0},     {1.2345f, 1234},  {2147483.5f, 2147483500},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtensionMath::ToIntPow3(c.in), c.out) << c.in;
}

TEST(ExtensionMath, ToIntPow3HandlesValuesWithoutAnIntegerDefined) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(ExtensionMath::ToIntPow3(kInf), kMin);  // as records have always stored it
    EXPECT_EQ(ExtensionMath::ToIntPow3(-kInf), kMin);
    EXPECT_EQ(ExtensionMath::ToIntPow3(std::numeric_limits<float>::quiet_NaN()), 0);
    // 3.0e6 times 1000 is 3e9, past the 32-bit maximum, so finite values clamp to the nearer
    // limit. Positive infinity is the exception and gives the minimum.
    EXPECT_EQ(ExtensionMath::ToIntPow3(3.0e6f), kMax);
    EXPECT_EQ(ExtensionMath::ToIntPow3(-3.0e6f), kMin);
    EXPECT_EQ(ExtensionMath::ToIntPow3(std::numeric_limits<float>::max()), kMax);
    EXPECT_EQ(ExtensionMath::ToIntPow3(std::numeric_limits<float>::lowest()), kMin);
}

TEST(ExtensionMath, ToFloatPow3DividesInDouble) {
    EXPECT_EQ(ExtensionMath::ToFloatPow3(2674), 2.674f);
    EXPECT_EQ(ExtensionMath::ToFloatPow3(-1), -0.001f);
    // 16777217 is 2^24 + 1, which a float cannot hold; the result is the float nearest to
    // 16777.217.
    EXPECT_EQ(ExtensionMath::ToFloatPow3(16777217), 16777.216796875f);
    EXPECT_EQ(ExtensionMath::ToFloatPow3(0), 0.0f);
    EXPECT_EQ(ExtensionMath::ToFloatPow3(1234), 1.234f);
    EXPECT_EQ(ExtensionMath::ToFloatPow3(std::numeric_limits<std::int32_t>::min()), -2147483.648f);
}

TEST(GhostPos, SetDataQuantisesEachFieldAndShallowCopyCopies) {
    GhostPos scratch;
    scratch.SetData(2.5f, -0.0019f, 123.456f, 0.7071068f, -0.7071068f);
    GhostPos copy = scratch.ShallowCopy();
    EXPECT_EQ(copy, (GhostPos{2500, -1, 123456, 707, -707}));
    // Reusing the scratch object must leave the earlier copy alone.
    scratch.SetData(0, 0, 0, 0, 1);
    EXPECT_EQ(copy.x, 2500);
}

}  // namespace
}  // namespace echo::game
