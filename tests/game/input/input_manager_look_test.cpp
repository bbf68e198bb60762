// The look drag: which touch turns the camera, the look formula, the screen measure and density.

#include <cmath>

#include <gtest/gtest.h>

#include "tests/game/input/input_world.h"

namespace echo::game {
namespace {

using LookWorld = test::InputWorld;

// One finger goes down at x, then drags by delta in the next frame.
struct HalfCase {
    int screenWidth;
    float x;
    bool turns;
};

TEST_F(LookWorld, OnlyTouchesFromHalfTheWidthOnTurnTheCamera) {
    const HalfCase cases[] = {
        {1280, 640.0f, true},
        {1280, 639.0f, false},
        {1280, 1279.0f, true},
        {1280, 0.0f, false},
        // The half width is an integer, remainder dropped: 1281 / 2 = 640.
        {1281, 640.0f, true},
        {1281, 639.5f, false},
    };
    for (const HalfCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.screenWidth << " x " << c.x);
        device.screenSize = {c.screenWidth, 720};
        Load();
        Next([&](InputState& s) { s.BeginTouch(1, {c.x, 300.0f}); });
        Frames(1);
        Next([&](InputState& s) { s.MoveTouch(1, {c.x, 310.0f}); });
        Frames(1);
        EXPECT_EQ(Manager()->t_delta, c.turns ? glm::vec2(0.0f, 10.0f) : glm::vec2(0.0f));
        EXPECT_EQ(Record()->look_y != 0.0f, c.turns);
        EXPECT_EQ(Record()->look_x, 0.0f);
        Next([&](InputState& s) { s.EndTouch(1, {c.x, 310.0f}); });
        Frames(1);
    }
}

TEST_F(LookWorld, TheLastRightHalfTouchWins) {
    Load();
    Next([](InputState& s) {
        s.BeginTouch(1, {900.0f, 300.0f});
        s.BeginTouch(2, {1000.0f, 300.0f});
        s.BeginTouch(3, {100.0f, 300.0f});  // left half: never a look touch
    });
    Frames(1);
    Next([](InputState& s) {
        s.MoveTouch(1, {920.0f, 300.0f});
        s.MoveTouch(2, {1005.0f, 300.0f});
        s.MoveTouch(3, {200.0f, 300.0f});
    });
    Frames(1);
    EXPECT_EQ(Manager()->t_delta, glm::vec2(5.0f, 0.0f));

    // The later touch stands still: it still wins, and turns nothing.
    Next([](InputState& s) { s.MoveTouch(1, {950.0f, 300.0f}); });
    Frames(1);
    EXPECT_EQ(Manager()->t_delta, glm::vec2(0.0f));
    EXPECT_EQ(Record()->look_x, 0.0f);
}

TEST_F(LookWorld, LookValuesFollowTheDragScreenAndFrameTime) {
    Load();  // 1280 x 720, no density reported: 150 dpi
    const double inches = std::sqrt(1280.0 * 1280.0 + 720.0 * 720.0) / 150.0;
    EXPECT_NEAR(Manager()->screenInch, inches, 1e-5);

    Next([](InputState& s) { s.BeginTouch(4, {1000.0f, 400.0f}); });
    Frames(1);
    Next([](InputState& s) { s.MoveTouch(4, {1032.0f, 382.0f}); });
    Frames(1);
    // (drag / screen) × inches × 20 / 3, as a rate: divided by (frame time × 60)
    const double perPixel = inches * 20.0 / 3.0 / (0.016 * 60.0);
    EXPECT_NEAR(Record()->look_x, 32.0 / 1280.0 * perPixel, 1e-5);
    EXPECT_NEAR(Record()->look_y, -18.0 / 720.0 * perPixel, 1e-5);
    EXPECT_EQ(Manager()->dtl1, glm::vec2(32.0f, -18.0f));
    EXPECT_NEAR(Manager()->dtl4.x, 32.0 / 1280.0 * inches * 20.0, 1e-5);

    // A frame without a moving look touch gives 0 for both.
    Frames(1);
    EXPECT_EQ(Record()->look_x, 0.0f);
    EXPECT_EQ(Record()->look_y, 0.0f);
    EXPECT_FALSE(Manager()->firstInput);  // a look drag alone is no first input

    // The mouse-drag fallback is used when there is no drag; ResetVars clears it again.
    Manager()->mpos_delta = {64.0f, 0.0f};
    Frames(1);
    EXPECT_NEAR(Record()->look_x, 64.0 / 1280.0 * perPixel, 1e-5);
    Manager()->ResetVars();
    EXPECT_EQ(Manager()->dtl4, glm::vec2(0.0f));
    Frames(1);
    EXPECT_EQ(Record()->look_x, 0.0f);
}

TEST_F(LookWorld, TheScreenIsMeasuredOnceAtTheFirstActivation) {
    device.screenSize = {1920, 1080};
    device.screenDpi = 400.0f;
    Load();
    const float inches = Manager()->screenInch;
    EXPECT_NEAR(inches, std::sqrt(1920.0 * 1920.0 + 1080.0 * 1080.0) / 400.0, 1e-5);
    device.screenSize = {1080, 1920};
    device.screenDpi = 100.0f;
    Frames(2);
    ObjectAt("Controls")->SetActive(false);
    ObjectAt("Controls")->SetActive(true);
    EXPECT_EQ(Manager()->screenInch, inches);
}

TEST_F(LookWorld, AZeroSizedScreenTurnsNothing) {
    Load();
    device.screenSize = {0, 0};
    Next([](InputState& s) { s.BeginTouch(1, {0.0f, 0.0f}); });
    Frames(1);
    Next([](InputState& s) { s.MoveTouch(1, {30.0f, 0.0f}); });
    Frames(1);
    EXPECT_EQ(Record()->look_x, 0.0f);
    EXPECT_EQ(Record()->look_y, 0.0f);
}

struct DpiCase {
    float reported;
    bool inEditor;
    float used;
};

TEST(InputManagerDpi, ImplausibleDensitiesFallBackTo150) {
    const DpiCase cases[] = {
        {0.0f, false, 150.0f},     {24.0f, false, 150.0f},   {25.0f, false, 25.0f},  {326.0f, false, 326.0f},
        {1000.0f, false, 1000.0f}, {1001.0f, false, 150.0f}, {-5.0f, false, 150.0f}, {NAN, false, 150.0f},
        {0.0f, true, 428.0f},      {326.0f, true, 428.0f},
    };
    for (const DpiCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reported << (c.inEditor ? " in the editor" : ""));
        EXPECT_EQ(InputManager::getDpi(c.reported, c.inEditor), c.used);
    }
}

TEST(InputManagerScreenInch, IsTheDiagonalOverTheDensity) {
    EXPECT_FLOAT_EQ(InputManager::getScreenInch({300, 400}, 100.0f), 5.0f);
    EXPECT_FLOAT_EQ(InputManager::getScreenInch({0, 0}, 150.0f), 0.0f);
    // Absurd sizes whose squares pass 32 bits still measure sensibly.
    EXPECT_FLOAT_EQ(InputManager::getScreenInch({60000, 80000}, 1000.0f), 100.0f);
}

}  // namespace
}  // namespace echo::game
