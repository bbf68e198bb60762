// The on-screen controls with touches: a thumb on a button presses it through the UI and holds
// it, also while it slides, without turning the camera; a drag on free screen on the right half
// still turns it.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/game_components.h"
#include "game/input/input_data.h"
#include "game/input/input_manager.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace echo::game {
namespace {

class Fingers final : public InputSource {
public:
    void Poll(double, InputState& state) override {
        for (auto& action : queued) action(state);
        queued.clear();
    }
    std::vector<std::function<void(InputState&)>> queued;
};

class OnScreenControls : public ::testing::Test {
protected:
    OnScreenControls() {
        RegisterGameComponents();
        input.Attach(world);
        Scene& scene = world.CreateScene("Game");
        Object* controls = scene.CreateObject("Controls");
        controls->AddComponent<Canvas>();
        record = controls->AddComponent<InputData>();
        manager = controls->AddComponent<InputManager>();
        // Jump at the bottom right, as in the game's layout.
        Object* jump = scene.CreateObject("Jump", controls);
        auto* rt = jump->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = {1, 1};
        rt->anchoredPosition = {-130, -150};
        rt->sizeDelta = {160, 160};
        auto* button = jump->AddComponent<Button>();
        button->onPointerDown.AddListener([this] { manager->PointerDown("jump"); });
        button->onPointerUp.AddListener([this] { manager->PointerUp("jump"); });
        world.Frame();
    }
    ~OnScreenControls() override { input.Detach(); }
    void Step(std::function<void(InputState&)> action) {
        fingers.queued.push_back(std::move(action));
        world.Frame();
    }

    static constexpr glm::vec2 kJump{1280 - 130, 720 - 150};
    ManualClock clock{0.016};
    World world{&clock};
    Fingers fingers;
    InputSystem input{&fingers};
    InputData* record = nullptr;
    InputManager* manager = nullptr;
};

TEST_F(OnScreenControls, AThumbOnJumpPressesItWithoutTurningTheCamera) {
    Step([](InputState& s) { s.BeginTouch(1, kJump); });
    EXPECT_TRUE(record->jump);
    EXPECT_TRUE(manager->firstInput);
    Step([](InputState& s) { s.MoveTouch(1, kJump + glm::vec2(25, -10)); });
    EXPECT_TRUE(record->jump);
    EXPECT_EQ(record->look_x, 0.0f);
    EXPECT_EQ(record->look_y, 0.0f);
    Step([](InputState& s) { s.EndTouch(1, kJump + glm::vec2(25, -10)); });
    EXPECT_FALSE(record->jump);
}

TEST_F(OnScreenControls, ADragOnFreeScreenStillTurnsTheCamera) {
    Step([](InputState& s) { s.BeginTouch(2, {900, 200}); });
    Step([](InputState& s) { s.MoveTouch(2, {940, 200}); });
    EXPECT_GT(record->look_x, 0.0f);
    EXPECT_FALSE(record->jump);
    // A second finger holding jump does not take the look away from the first.
    Step([](InputState& s) {
        s.BeginTouch(3, kJump);
        s.MoveTouch(2, {980, 200});
    });
    EXPECT_TRUE(record->jump);
    EXPECT_GT(record->look_x, 0.0f);
}

}  // namespace
}  // namespace echo::game
