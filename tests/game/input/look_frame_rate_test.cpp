// The same look input turns the camera by the same angle at any frame rate: a touch drag and a
// locked mouse's motion (distances), and the right stick held over the same time (a rate).

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "platform/input/cursor.h"
#include "platform/movement/camera_controller.h"
#include "tests/game/input/input_world.h"

namespace echo::game {
namespace {

class LookFrameRate : public test::InputWorld {
protected:
    /// The camera's yaw after perFrame(state, k, n) was reported in frames k = 1..n of a
    /// half-second gesture at frames of dt seconds, with a quiet frame before and two after (the
    /// right stick back at rest).
    float YawAfter(double dt, const std::function<void(InputState&, int, int)>& perFrame) {
        clock.SetFrameSeconds(dt);
        Load();
        camera = ObjectAt("Player/CameraControls")->AddComponent<CameraController>();
        Frames(1);
        const int n = static_cast<int>(std::lround(0.5 / dt));
        for (int k = 1; k <= n; ++k) {
            Next([&perFrame, k, n](InputState& s) { perFrame(s, k, n); });
            Frames(1);
        }
        Next([](InputState& s) { s.SetPadStick(PadStick::Right, {0.0f, 0.0f}); });  // a held stick lets go
        Frames(2);
        return camera->Yaw();
    }

    CameraController* camera = nullptr;
};

struct LookCase {
    const char* name;
    std::function<void(InputState&, int, int)> perFrame;
};

TEST_F(LookFrameRate, TheSameLookInputGivesTheSameHeadingAtEveryFrameRate) {
    const LookCase cases[] = {
        // 200 pixels to the right, spread evenly over the frames.
        {"touch drag",
         [](InputState& s, int k, int n) {
             const float x = 900.0f + 200.0f * static_cast<float>(k) / static_cast<float>(n);
             if (k == 1) s.BeginTouch(1, {900.0f, 360.0f});
             s.MoveTouch(1, {x, 360.0f});
             if (k == n) s.EndTouch(1, {x, 360.0f});
         }},
        {"mouse motion",
         [](InputState& s, int, int n) {
             s.AddMouseMotion({200.0f / static_cast<float>(n), 0.0f});
         }},
        {"gamepad stick",
         [](InputState& s, int, int) {
             s.SetPadStick(PadStick::Right, {1.0f, 0.0f});
         }},
    };
    const double frameTimes[] = {1.0 / 30.0, 1.0 / 60.0, 1.0 / 120.0, 1.0 / 144.0};
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        const float reference = YawAfter(1.0 / 60.0, c.perFrame);
        EXPECT_GT(reference, 5.0f);  // it turned at all, to the right
        for (double dt : frameTimes) {
            SCOPED_TRACE(testing::Message() << 1.0 / dt << " frames per second");
            const float yaw = YawAfter(dt, c.perFrame);
            EXPECT_NEAR(yaw, reference, 0.02f * reference);
        }
    }
}

TEST_F(LookFrameRate, TheFreeMouseTurnsNothing) {
    const auto motion = [](InputState& s, int, int) { s.AddMouseMotion({20.0f, 0.0f}); };
    EXPECT_GT(YawAfter(1.0 / 60.0, motion), 5.0f);
    clock.SetFrameSeconds(1.0 / 60.0);
    Load();
    camera = ObjectAt("Player/CameraControls")->AddComponent<CameraController>();
    Frames(1);
    CursorOf(world).Unlock();
    Next([](InputState& s) { s.AddMouseMotion({200.0f, 0.0f}); });
    Frames(2);
    EXPECT_EQ(camera->Yaw(), 0.0f);
}

}  // namespace
}  // namespace echo::game
