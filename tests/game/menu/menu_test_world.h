#pragma once
// The real menu scene over the committed resources, headless, for the menu's tests: the test
// level list (tests/fixtures/levels) in place of the game's, a throw-away persistent data folder,
// captured log lines, and an input system fed by queued actions so taps and clicks go through the
// UI's pointer routing and the character ray as a player's would.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/menu/map_canvas.h"
#include "game/shared/audio_manager.h"
#include "game/shared/level_list.h"
#include "platform/app/app_services.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/storage/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_layout.h"
#include "tests/game/game_resources_world.h"

namespace echo::game::test {

/// Reports queued actions into the next frame's input state.
class QueuedInput final : public InputSource {
public:
    void Poll(double, InputState& state) override {
        for (auto& action : pending) action(state);
        pending.clear();
    }
    std::vector<std::function<void(InputState&)>> pending;
};

class MenuWorld : public GameResourcesWorld, public ::testing::Test {
protected:
    static constexpr const char* kFixtureLevels = ECHO_FIXTURES_DIR "/levels";

    MenuWorld() {
        SettingsStore::Current().Set(kLevelListFileSetting.Name(), std::string(kFixtureLevels) + "/level_list.json");
        AppFolders::Current().SetPersistentDataPath(data.Path());
        ResetApplicationServices();
        input.Attach(*world);
        // The fixture levels come first, as the runner's --scene-dir puts them.
        world->AddSceneDirectory(kFixtureLevels);
    }
    ~MenuWorld() override {
        input.Detach();
        SettingsStore::Current().Clear();
        AppFolders::Current().SetPersistentDataPath("");
        ResetApplicationServices();
    }

    /// Loads the menu and runs its first frame.
    void OpenMenu() {
        auto loaded = world->LoadScene("Menu");
        ASSERT_TRUE(loaded) << loaded.error().message;
        Frames(1);
    }
    /// The object at path in the loaded scenes (nullptr when none).
    Object* At(std::string_view path) const {
        for (Scene* scene : world->LoadedScenes())
            if (Object* found = scene->FindByPath(path)) return found;
        return nullptr;
    }
    template <class T>
    T* Get(std::string_view path) const {
        Object* object = At(path);
        return object ? object->GetComponent<T>() : nullptr;
    }
    bool Shown(std::string_view path) const {
        const Object* object = At(path);
        return object && object->ActiveInHierarchy();
    }
    /// Clicks the button at path as the script's press does, then runs a frame.
    void Press(std::string_view path) {
        Button* button = Get<Button>(path);
        ASSERT_NE(button, nullptr) << path;
        button->Click();
        Frames(1);
    }
    /// Opens the level map from the menu's play button.
    MapCanvas& OpenMap() {
        Press("Canvas/BottomBar/PlayButton");
        return *Get<MapCanvas>("LevelMap");
    }
    /// Where the UI object at path is drawn on the 1280×720 screen: its rectangle's centre.
    glm::vec2 ScreenCentre(std::string_view path) {
        UiLayout layout;
        LayoutUi(*world, 1280, 720, layout);
        const UiNode* node = layout.Find(At(path));
        EXPECT_NE(node, nullptr) << path;
        return node ? glm::vec2(node->rect.x + node->rect.w * 0.5f, node->rect.y + node->rect.h * 0.5f) : glm::vec2(0);
    }
    void Frames(int count) {
        for (int k = 0; k < count; ++k) world->Frame();
    }
    void RunSeconds(double seconds) {
        const double until = world->GameTime() + seconds - 1e-9;
        while (world->GameTime() < until) world->Frame();
    }
    /// A mouse click at a screen point: down in one frame, up in the next.
    void Click(glm::vec2 at) {
        source.pending.push_back([=](InputState& s) {
            s.SetMousePosition(at);
            s.SetMouseButton(MouseButton::Left, true);
        });
        Frames(1);
        source.pending.push_back([](InputState& s) { s.SetMouseButton(MouseButton::Left, false); });
        Frames(1);
    }
    /// A finger tap at a screen point.
    void Tap(glm::vec2 at) {
        source.pending.push_back([=](InputState& s) { s.BeginTouch(1, at); });
        Frames(1);
        source.pending.push_back([=](InputState& s) { s.EndTouch(1, at); });
        Frames(1);
    }

    LogCapture log;
    TempDir data;
    QueuedInput source;
    InputSystem input{&source};
};

}  // namespace echo::game::test
