// A new player's first session played by the committed script (tests/runs/menu_playthrough.input)
// through the runner's own session, from a fresh data folder with the test level list: privacy,
// menu, the map's first tile, its level, Next to DevCourse, its finish, back to the menu's map.

#include <gtest/gtest.h>

#include "game/main/game_session.h"
#include "game/menu/level_item.h"
#include "game/menu/map_canvas.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/settings.h"
#include "platform/ui/image.h"
#include "tests/game/game_test_support.h"

namespace echo::game {
namespace {

std::string Scenes(const World& world) {
    std::string names = world.ActiveScene() ? world.ActiveScene()->Name() + ":" : "(none):";
    for (const Scene* scene : world.LoadedScenes())
        if (scene->Name() != kKeptAcrossLoadsScene) names += " " + scene->Name();
    return names;
}

// "open" or "locked", then one letter per star: g gold, s gray, - hidden.
std::string Look(const LevelItem& tile) {
    std::string look = tile.LockedObj->ActiveSelf() ? "locked " : "open ";
    for (const Ref<Image>& star : {tile.star1, tile.star2, tile.star3})
        look += !star->GetObject().ActiveSelf() ? "-" : star->sprite == "star_gold" ? "g" : "s";
    return look;
}

TEST(MenuPlaythrough, FromAFreshStartToTheMapWithTwoLevelsDone) {
    test::TempDir data;
    RunnerOptions options;
    options.headless = true;
    options.dataDir = data.Path();
    options.sceneDirs = {ECHO_FIXTURES_DIR "/levels"};
    options.levelList = ECHO_FIXTURES_DIR "/levels/level_list.json";
    options.inputFile = ECHO_SOURCE_DIR "/tests/runs/menu_playthrough.input";
    options.seconds = 32.0;
    LogCapture log;
    {
        auto session = GameSession::Start(options, SessionMode{});
        ASSERT_TRUE(session);
        World& world = (*session)->GetWorld();
        EXPECT_EQ(Scenes(world), "PreInit: PreInit");
        auto runUntil = [&](double seconds) {
            while (world.GameTime() < seconds - 1e-9) (*session)->Frame();
        };
        runUntil(1.0);
        EXPECT_EQ(Scenes(world), "Menu: Menu");
        runUntil(2.0);
        EXPECT_EQ(Scenes(world), "Level1: Level1 Game");
        runUntil(9.5);
        EXPECT_EQ(Scenes(world), "DevCourse: DevCourse Game");
        runUntil(32.0);
        ASSERT_EQ(Scenes(world), "Menu: Menu");

        MapCanvas* map = world.Find<MapCanvas>();
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->levelItems.size(), 3u);
        const char* expected[] = {"open gss", "open ggg", "open ---"};
        for (std::size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(Look(*map->levelItems[k]->GetComponent<LevelItem>()), expected[k]);
        }
        EXPECT_EQ((*session)->Finish(), 0);
    }
    EXPECT_TRUE(log.Has("echorun: active scene Menu; loaded Menu"));
    PreferencesStore stored(data.File(PreferencesStore::kFileName));
    EXPECT_EQ(stored.GetString("Map_DevCourse"), "DevCourse");
    EXPECT_EQ(stored.GetString("Map_Finale"), "Finale");
    EXPECT_EQ(stored.GetInt("Star_DevCourse"), 3);
    SettingsStore::Current().Clear();
    AppFolders::Current().SetPersistentDataPath("");
}

}  // namespace
}  // namespace echo::game
