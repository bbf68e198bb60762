#pragma once
// A headless world with the input fixture scene: the on-screen controls under "Controls" (the
// InputManager and its record), the player's two input adapters, fixed 0.016 s frames and a test
// input source that reports the test's keys, touches and mouse buttons during the frame's poll,
// as a device would.

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "game/game_components.h"
#include "game/input/camera_canvas.h"
#include "game/input/character_canvas_input.h"
#include "game/input/input_data.h"
#include "game/input/input_manager.h"
#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/ui/button.h"

namespace echo::game::test {

/// Reports the queued device changes at the next poll, then keeps the screen size and density.
class DeviceSource final : public InputSource {
public:
    void Poll(double, InputState& state) override {
        state.SetScreenSize(screenSize);
        state.SetScreenDpi(screenDpi);
        for (auto& change : queued) change(state);
        queued.clear();
    }
    glm::ivec2 screenSize{1280, 720};
    float screenDpi = 0.0f;
    std::vector<std::function<void(InputState&)>> queued;
};

class InputWorld : public ::testing::Test {
protected:
    InputWorld() {
        RegisterGameComponents();
        world.AddSceneDirectory(ECHO_FIXTURES_DIR "/scenes");
        system.SetSource(&device);
        system.Attach(world);
    }

    /// Loads the fixture; the device's screen is reported from the first frame on, so the size and
    /// density must be set before (the manager measures the screen when it is first active).
    void Load() {
        // The manager reads the screen when it becomes active, before any frame polls the device.
        system.MutableState().SetScreenSize(device.screenSize);
        system.MutableState().SetScreenDpi(device.screenDpi);
        auto loaded = world.LoadScene("InputFixture");
        ASSERT_TRUE(loaded) << loaded.error().message;
        scene = loaded.value();
    }

    Object* ObjectAt(std::string_view path) { return scene->FindByPath(path); }
    InputManager* Manager() { return ObjectAt("Controls")->GetComponent<InputManager>(); }
    InputData* Record() { return ObjectAt("Controls")->GetComponent<InputData>(); }
    CharacterCanvasInput* Movement() { return ObjectAt("Player")->GetComponent<CharacterCanvasInput>(); }
    CameraCanvas* Look() { return ObjectAt("Player/CameraControls")->GetComponent<CameraCanvas>(); }
    Button* ButtonAt(std::string_view name) { return ObjectAt("Controls")->FindChild(name)->GetComponent<Button>(); }

    /// Queues a device change for the next frame's poll.
    void Next(std::function<void(InputState&)> change) { device.queued.push_back(std::move(change)); }
    void Key(echo::Key key, bool down) {
        Next([=](InputState& s) { s.SetKey(key, down); });
    }
    void Frames(int count) {
        for (int k = 0; k < count; ++k) world.Frame();
    }

    LogCapture log;
    ManualClock clock{0.016};
    World world{&clock};
    DeviceSource device;
    // Declared after the world so it detaches first.
    InputSystem system;
    Scene* scene = nullptr;
};

}  // namespace echo::game::test
