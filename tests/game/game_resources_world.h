#pragma once
// The world the game's runner builds over the committed resources, for tests that load the real
// scenes: game components registered, the null audio device current, physics attached, the
// resources' level, scene and template folders. Its globals are undone when it goes.

#include <memory>
#include <string>

#include "game/game_components.h"
#include "platform/audio/audio_device.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/storage/app_folders.h"
#include "tests/game/game_test_support.h"

namespace echo::game::test {

inline const std::string kGameAssets = ECHO_SOURCE_DIR "/assets";

/// A fixture base: the world is ready once the test's own constructor runs.
class GameResourcesWorld {
protected:
    GameResourcesWorld() {
        RegisterGameComponents();
        AppFolders::Current().SetResourcesPath(kGameAssets);
        // Record files and the ghost cache go to a folder of the test, not the user's data.
        AppFolders::Current().SetPersistentDataPath(data.Path());
        SetCurrentAudioDevice(OpenAudioDevice(/*headless=*/true));
        world = std::make_unique<World>(&clock);
        physics.Attach(*world);
        AddGameSceneDirectories(*world, kGameAssets);
    }
    ~GameResourcesWorld() {
        physics.Detach();
        world.reset();
        SetCurrentAudioDevice(nullptr);
        AppFolders::Current().SetResourcesPath("");
        AppFolders::Current().SetPersistentDataPath("");
    }
    GameResourcesWorld(const GameResourcesWorld&) = delete;
    GameResourcesWorld& operator=(const GameResourcesWorld&) = delete;

    TempDir data;
    TempPreferences prefs;
    ManualClock clock{0.016};
    std::unique_ptr<World> world;
    PhysicsWorld physics;
};

}  // namespace echo::game::test
