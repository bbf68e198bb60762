// A picture's fill stays within 0..1 whatever code writes.

#include "platform/ui/image.h"

#include <cmath>

#include <gtest/gtest.h>

namespace echo {
namespace {

// A value given to the picture and the fill expected from it.
struct FillCase {
    float written;
    float shown;
};

TEST(Image, FillAmountIsClamped) {
    // NaN needs its own rule, since std::clamp would pass it through.
    const FillCase cases[] = {{0.0f, 0.0f},  {0.25f, 0.25f}, {1.0f, 1.0f},    {1.5f, 1.0f},
                              {-0.5f, 0.0f}, {NAN, 0.0f},    {INFINITY, 1.0f}};
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.written);
        Image image;
        image.fillAmount = c.written;
        EXPECT_EQ(image.FillAmount(), c.shown);
        // Both routes are checked: a direct write is clamped when read through FillAmount(),
        // SetFillAmount() before it stores.
        image.SetFillAmount(c.written);
        EXPECT_EQ(image.fillAmount, c.shown);
    }
    Image fresh;
    EXPECT_EQ(fresh.FillAmount(), 1.0f);
    EXPECT_EQ(fresh.color, Color{});
    EXPECT_EQ(fresh.sprite, "");
}

}  // namespace
}  // namespace echo
