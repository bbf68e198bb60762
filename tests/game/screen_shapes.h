#pragma once
// The screen shapes the layout tests run at, and the rectangle checks they share.

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/rect_transform.h"

namespace echo::game::test {

/// A screen a layout test runs at: a name for the test's own and the size in pixels.
struct ScreenSize {
    const char* name;
    int width, height;
};

/// The desktop, a phone upright and on its side, an ultrawide monitor and a phone at 3x density.
inline constexpr ScreenSize kScreenShapes[] = {{"desktop", 1280, 720},        {"phone", 390, 844},
                                               {"phone_landscape", 844, 390}, {"ultrawide", 2560, 1080},
                                               {"phone_3x", 1170, 2532},      {"phone_3x_landscape", 2532, 1170}};

/// The desktop and the phone.
inline constexpr ScreenSize kDesktopAndPhone[] = {{"desktop", 1280, 720}, {"phone", 390, 844}};

/// The name of a case run at a screen (INSTANTIATE_TEST_SUITE_P's name generator).
inline std::string ScreenName(const ::testing::TestParamInfo<ScreenSize>& info) {
    return info.param.name;
}

/// True when a and b share more than a sliver: edges that touch are not an overlap, and half a
/// pixel covers rounding.
inline bool RectsOverlap(const UiRect& a, const UiRect& b) {
    const float e = 0.5f;
    return a.x + e < b.x + b.w && b.x + e < a.x + a.w && a.y + e < b.y + b.h && b.y + e < a.y + a.h;
}

/// True when inner lies within outer, half a pixel of rounding allowed.
inline bool RectInside(const UiRect& inner, const UiRect& outer) {
    const float e = 0.5f;
    return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.w <= outer.x + outer.w + e &&
           inner.y + inner.h <= outer.y + outer.h + e;
}

}  // namespace echo::game::test
