// The scene changes of the game: "Game" opened alone, a level reloaded under it, and the general
// scene loader for buttons.

#include <gtest/gtest.h>

#include "game/menu/scene_loader.h"
#include "tests/game/menu/menu_test_world.h"

namespace echo::game::test {
namespace {

class SceneFlowTest : public MenuWorld {
protected:
    // Gives the active scene, then the loaded ones in the world's order, as in "Level1: Level1,
    // Game". The scene for objects kept across loads is left out, so the expected texts don't
    // depend on it.
    std::string Loaded() {
        std::string names;
        for (Scene* scene : world->LoadedScenes())
            if (scene->Name() != kKeptAcrossLoadsScene) names += (names.empty() ? "" : ", ") + scene->Name();
        return (world->ActiveScene() ? world->ActiveScene()->Name() : std::string("(none)")) + ": " + names;
    }
};

TEST_F(SceneFlowTest, GameOpenedAloneLoadsTheFirstLevelWhichAddsGameAgain) {
    ASSERT_TRUE(world->LoadScene("Game"));
    Frames(3);
    EXPECT_EQ(Loaded(), "Level1: Level1, Game");
    EXPECT_TRUE(log.Has("LoadDebugLevel: no level loaded, loading Level1"));
    // With the log emptied, three more frames show that the debug loading happens once and does
    // not start again under the Game scene that Level1 added.
    log.Clear();
    Frames(3);
    EXPECT_FALSE(log.HasSubstring("LoadDebugLevel"));
}

TEST_F(SceneFlowTest, ALevelAddedAgainOverGameDoesNotAddASecondGame) {
    ASSERT_TRUE(world->LoadScene("Level1"));
    Frames(2);
    ASSERT_TRUE(world->LoadScene("Level1", LoadMode::Additive));
    Frames(2);
    int games = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (Scene* scene : world->LoadedScenes()) games += scene->Name() == "Game";
    EXPECT_EQ(games, 1);
    EXPECT_EQ(world->ActiveScene()->Name(), "Level1");
}

TEST_F(SceneFlowTest, TheSceneLoaderReplacesEverything) {
    ASSERT_TRUE(world->LoadScene("Level1"));
    Frames(2);
    // The loader sits in the very scene it replaces, so its own object goes away with Level1.
    world->ActiveScene()->CreateObject("Loader")->AddComponent<SceneLoader>()->LoadScene("Menu");
    Frames(1);
    EXPECT_EQ(Loaded(), "Menu: Menu");
}

}  // namespace
}  // namespace echo::game::test
