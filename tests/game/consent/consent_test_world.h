#pragma once
// A headless world for the consent, ads and rating tests: a ManualClock of 0.05 s frames, queued
// mouse input, a throw-away preferences store, captured log lines, the game's scene folders plus
// the consent fixtures (a "Menu" that holds only the menu_services template), and settings,
// application switches and ad statics reset around each test. Ads load in 0.5 s by default.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "game/consent/ads_helper.h"
#include "game/consent/ads_test_panel.h"
#include "game/game_components.h"
#include "platform/ads/house_ad_sdk.h"
#include "platform/app/app_services.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/storage/settings.h"
#include "tests/game/game_test_support.h"
#include "tests/platform/ui/ui_test_world.h"

namespace echo::game::test {

class ConsentWorld : public ::testing::Test {
protected:
    ConsentWorld() {
        RegisterGameComponents();
        Reset();
        SettingsStore::Current().Set("ads_load_latency", "0.5");
        input.Attach(world);
        world.AddSceneDirectory(ECHO_FIXTURES_DIR "/scenes/consent");
        AddGameSceneDirectories(world, ECHO_SOURCE_DIR "/assets");
    }
    ~ConsentWorld() override {
        input.Detach();
        Reset();
    }
    static void Reset() {
        SettingsStore::Current().Clear();
        ResetApplicationServices();
        AdsHelper::sdkInited = false;
        AdsTestPanel::sdkInited = false;
    }

    /// Loads scene name singly and runs one frame; fails the test when it does not load.
    void Load(std::string_view name) {
        ASSERT_TRUE(world.LoadScene(name).ok()) << name;
        world.Frame();
    }
    void Frames(int count) {
        for (int k = 0; k < count; ++k) world.Frame();
    }
    void RunSeconds(double seconds) {
        const double until = world.GameTime() + seconds - 1e-9;
        while (world.GameTime() < until) world.Frame();
    }
    /// The object at path in any loaded scene, or nullptr.
    Object* At(std::string_view path) const {
        for (Scene* scene : world.LoadedScenes()) {
            if (Object* found = scene->FindByPath(path)) return found;
        }
        return nullptr;
    }
    /// The name of the active scene ("" when none).
    std::string ActiveName() const { return world.ActiveScene() ? world.ActiveScene()->Name() : std::string(); }
    HouseAdSdk& Sdk() { return static_cast<HouseAdSdk&>(AdSdk::Of(world)); }
    /// A mouse click at a pixel of the 1280×720 screen, over two frames.
    void Click(glm::vec2 at) {
        source.pending.push_back([=](InputState& s) {
            s.SetMousePosition(at);
            s.SetMouseButton(MouseButton::Left, true);
        });
        world.Frame();
        source.pending.push_back([](InputState& s) { s.SetMouseButton(MouseButton::Left, false); });
        world.Frame();
    }

    LogCapture log;
    TempPreferences prefs;
    ManualClock clock{0.05};
    World world{&clock};
    echo::test::QueuedInput source;
    InputSystem input{&source};
};

}  // namespace echo::game::test
