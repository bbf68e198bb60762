// Nameplates as the camera sees them: the fade with distance and the nearer label winning where
// two would cover one another.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/label_layout.h"

namespace echo {
namespace {

TEST(LabelLayout, LabelsFadeBetweenTheirTwoDistances) {
    struct Case {
        float distance, start, end, fade;
    };
    const Case cases[] = {
        {5, 14, 32, 1.0f},  {14, 14, 32, 1.0f}, {23, 14, 32, 0.5f}, {32, 14, 32, 0.0f},
        {90, 14, 32, 0.0f}, {90, 0, 0, 1.0f},   {10, 10, 10, 0.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(LabelFade(c.distance, c.start, c.end), c.fade) << c.distance;
    // Near the camera as well: gone under a third of fadeNear, whole from fadeNear on.
    EXPECT_FLOAT_EQ(LabelFade(0.5f, 14, 32, 3), 0.0f);
    EXPECT_FLOAT_EQ(LabelFade(2.0f, 14, 32, 3), 0.5f);
    EXPECT_FLOAT_EQ(LabelFade(3.0f, 14, 32, 3), 1.0f);
}

TEST(LabelLayout, TheFartherOfTwoCoveringLabelsHides) {
    struct Case {
        const char* name;
        std::vector<LabelRect> rects;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {"apart", {{{0, 0}, {10, 5}, 3}, {{20, 0}, {30, 5}, 1}}, {true, true}},
        {"covering, the far one listed first", {{{0, 0}, {10, 5}, 9}, {{5, 2}, {15, 7}, 2}}, {false, true}},
        {"touching edges do not cover", {{{0, 0}, {10, 5}, 1}, {{10, 0}, {20, 5}, 2}}, {true, true}},
        {"a chain: the middle one hides, the third shows",
         {{{0, 0}, {10, 5}, 1}, {{8, 0}, {18, 5}, 2}, {{16, 0}, {26, 5}, 3}},
         {true, false, true}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UncoveredLabels(c.rects), c.shown);
    }
}

TEST(LabelLayout, ALabelBehindTheCameraHasNoScreenRect) {
    const glm::mat4 proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 100.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    LabelRect rect;
    const glm::vec3 right(1, 0, 0), up(0, 1, 0);
    ASSERT_TRUE(ScreenRectOf(proj * view, {0, 0, -10}, right, up, 2, 1, {1280, 720}, rect));
    EXPECT_NEAR((rect.min.x + rect.max.x) / 2, 640, 0.5);
    EXPECT_NEAR((rect.min.y + rect.max.y) / 2, 360, 0.5);
    EXPECT_GT(rect.max.x - rect.min.x, 2 * (rect.max.y - rect.min.y) - 1);
    EXPECT_FALSE(ScreenRectOf(proj * view, {0, 0, 10}, right, up, 2, 1, {1280, 720}, rect));
}

TEST(LabelLayout, SpheresOutsideTheViewAreCulled) {
    const glm::mat4 proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 100.0f);
    const glm::mat4 viewProj = proj * glm::lookAt(glm::vec3(0, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    struct Case {
        glm::vec3 centre;
        float radius;
        bool inView;
    };
    const Case cases[] = {
        {{0, 0, -10}, 1, true},     // ahead
        {{0, 0, 10}, 1, false},     // behind
        {{0, 0, 0.5f}, 1, true},    // around the camera
        {{40, 0, -10}, 1, false},   // far to the right
        {{6.5f, 0, -10}, 2, true},  // its edge reaches into the view
        {{0, 0, -150}, 1, false},   // beyond the far plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(SphereInView(viewProj, c.centre, c.radius), c.inView) << c.centre.x << "," << c.centre.z;
}

}  // namespace
}  // namespace echo
