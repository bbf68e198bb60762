#pragma once
// A headless world with the timer fixture scene loaded: fixed 0.016 s frames from a fixed wall
// clock, keyboard input set by the test, log lines captured.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "game/game_components.h"
#include "game/input/input_manager.h"
#include "game/level/level_settings.h"
#include "game/level/star_manager.h"
#include "game/level/time_manager.h"
#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/ui/text_label.h"

namespace echo::game::test {

class TimerWorld : public ::testing::Test {
protected:
    TimerWorld() {
        RegisterGameComponents();
        world.AddSceneDirectory(ECHO_FIXTURES_DIR "/scenes");
        input.Attach(world);
    }

    /// Loads the fixture with targetTime as the level's target.
    void Load(std::string_view targetTime) {
        auto loaded = world.LoadScene("TimerFixture");
        ASSERT_TRUE(loaded) << loaded.error().message;
        scene = loaded.value();
        Settings()->targetTime = targetTime;
    }

    Object* ObjectAt(std::string_view path) { return scene->FindByPath(path); }
    TimeManager* Timer() { return ObjectAt("Managers")->GetComponent<TimeManager>(); }
    InputManager* Inputs() { return ObjectAt("Managers")->GetComponent<InputManager>(); }
    StarManager* Stars() { return ObjectAt("Managers")->GetComponent<StarManager>(); }
    LevelSettings* Settings() { return ObjectAt("Level")->GetComponent<LevelSettings>(); }
    std::string TimeText() { return ObjectAt("Canvas/TimeText")->GetComponent<TextLabel>()->text; }
    std::string StarText() { return ObjectAt("Canvas/StarText")->GetComponent<TextLabel>()->text; }

    void Frames(int count) {
        for (int k = 0; k < count; ++k) world.Frame();
    }
    void HoldKey(Key key, bool down) { input.MutableState().SetKey(key, down); }

    /// Holds W for one frame (the run starts in it) and lets it go.
    void FirstInput() {
        HoldKey(Key::W, true);
        Frames(1);
        HoldKey(Key::W, false);
    }
    /// From a started run, moves on so that the next frame ends elapsedSeconds after the start.
    void RunUntil(double elapsedSeconds) {
        double now = static_cast<double>(Timer()->Diff().count()) / kTicksPerSecond;
        clock.Advance(elapsedSeconds - now - clock.FrameSeconds());
        Frames(1);
    }

    LogCapture log;
    ManualClock clock{0.016};
    World world{&clock};
    // Declared after the world so it detaches first.
    InputSystem input;
    Scene* scene = nullptr;
};

}  // namespace echo::game::test
