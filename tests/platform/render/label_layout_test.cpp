// Nameplates as the camera sees them: the fade with distance and the nearer label winning where
// two would cover one another; a nameplate's nickname and flag show or hide together, and however
// crowded the picture, no two nameplates that show overlap.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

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

bool Overlap(const LabelRect& a, const LabelRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

TEST(LabelLayout, ANameplatesNicknameAndFlagShowOrHideTogether) {
    int ghostA = 0, ghostB = 0;  // two nameplates: a nickname above a flag each
    struct Case {
        const char* name;
        std::vector<LabelRect> rects;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {"its own flag touching the nickname never hides it",
         {{{0, 10}, {20, 16}, 5, &ghostA}, {{5, 4}, {15, 11}, 5, &ghostA}},
         {true, true}},
        {"a nearer nickname over the farther flag hides that whole nameplate",
         {{{0, 10}, {20, 16}, 9, &ghostA}, {{5, 4}, {15, 11}, 9, &ghostA}, {{8, 2}, {30, 8}, 3, &ghostB}},
         {false, false, true}},
        {"the nearer nameplate wins by its nearest part",
         {{{0, 0}, {10, 5}, 4, &ghostA}, {{0, 6}, {10, 9}, 8, &ghostA}, {{5, 7}, {15, 12}, 6, &ghostB}},
         {true, true, false}},
        {"apart, both show", {{{0, 0}, {10, 5}, 4, &ghostA}, {{20, 0}, {30, 5}, 8, &ghostB}}, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UncoveredLabels(c.rects), c.shown);
    }
}

TEST(LabelLayout, InACrowdNoTwoShownNameplatesOverlapAndEveryHiddenOneIsCovered) {
    // Crowds from a fixed seed: many ghosts bunched in a small part of the screen, each a nickname
    // and a flag under it, at assorted distances (some equal).
    std::mt19937 random(20270103u);
    auto draw = [&random](int below) { return static_cast<float>(random() % static_cast<std::uint32_t>(below)); };
    for (int crowd = 0; crowd < 200; ++crowd) {
        const int count = 2 + crowd % 40;
        std::vector<int> owners(static_cast<std::size_t>(count));
        std::vector<LabelRect> rects;
        for (int& owner : owners) {
            const glm::vec2 at(draw(300), draw(200));
            const float width = 20 + draw(60), distance = 1 + draw(20);
            rects.push_back({at, at + glm::vec2(width, 12), distance, &owner});
            rects.push_back({at + glm::vec2(width / 2 - 6, -9), at + glm::vec2(width / 2 + 6, 0), distance, &owner});
        }
        const std::vector<bool> shown = UncoveredLabels(rects);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            // The two parts of a nameplate agree.
            EXPECT_EQ(shown[i], shown[i ^ 1u]) << "crowd " << crowd;
            for (std::size_t j = 0; j < rects.size(); ++j) {
                if (rects[i].group == rects[j].group) continue;
                if (shown[i] && shown[j]) {
                    EXPECT_FALSE(Overlap(rects[i], rects[j])) << "crowd " << crowd;
                }
            }
            if (shown[i]) continue;
            // A hidden nameplate is covered by one that shows.
            bool covered = false;
            for (std::size_t k = 0; k < rects.size(); ++k)
                for (std::size_t part : {i & ~std::size_t{1}, i | 1u})
                    covered =
                        covered || (shown[k] && rects[k].group != rects[i].group && Overlap(rects[part], rects[k]));
            EXPECT_TRUE(covered) << "crowd " << crowd;
        }
        // The nearest nameplate always shows.
        std::size_t nearest = 0;
        for (std::size_t i = 0; i < rects.size(); ++i)
            if (rects[i].distance < rects[nearest].distance) nearest = i;
        EXPECT_TRUE(shown[nearest]) << "crowd " << crowd;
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
