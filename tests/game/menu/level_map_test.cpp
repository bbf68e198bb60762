// The level map in the real menu scene over the test level list (Level1, DevCourse, Finale):
// locks and stars from the store, the one open button panel, the play and mode buttons, and the
// game-mode panel's title.

#include <gtest/gtest.h>

#include <algorithm>

#include "game/level/map_request.h"
#include "game/menu/game_mode_canvas.h"
#include "game/menu/level_item.h"
#include "platform/ui/rect_transform.h"
#include "tests/game/menu/menu_test_world.h"

namespace echo::game::test {
namespace {

// Plays the level map over a list of three levels: a test writes the store, opens the menu and the
// map, then presses tiles and reads back what they show or which scene got loaded. "Star_" plus
// the scene name holds a level's star count, and a "Map_" key opens a level, while Level1 is open
// without one. The store is written before the map opens, because the tiles are built from it on
// entering.
class LevelMapTest : public MenuWorld {
protected:
    // The reference is good only until the map is entered again, which replaces the tiles, so the
    // tests look a tile up anew after reopening.
    LevelItem& Tile(const std::string& scene) {
        LevelItem* item = Get<LevelItem>("LevelMap/Content/" + scene);
        EXPECT_NE(item, nullptr) << scene;
        return *item;
    }
    /// What a tile shows: "locked" or "open", then one letter per star ("g" gold, "s" gray) or
    /// "-" when its stars are hidden.
    std::string Look(const std::string& scene) {
        LevelItem& tile = Tile(scene);
        std::string look = tile.LockedObj->ActiveSelf() ? "locked " : "open ";
        // Stars are read left to right, so an open level with two of them gives "open ggs". A
        // visible star with another sprite than "star_gold" counts as gray.
        for (const Ref<Image>& star : {tile.star1, tile.star2, tile.star3}) {
            if (!star->GetObject().ActiveSelf())
                look += "-";
            else
                look += star->sprite == "star_gold" ? "g" : "s";
        }
        return look;
    }
};

TEST_F(LevelMapTest, LocksAndStarsComeFromTheStore) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> ints;
        std::vector<const char*> unlocked;
        const char* level1;
        const char* devCourse;
        const char* finale;
        const char* total;
    } cases[] = {
        {"a fresh store", {}, {}, "open ---", "locked ---", "locked ---", "0 / 9"},
        {"Level1 finished with 2 stars",
         {{"Star_Level1", 2}},
         {"Map_DevCourse"},
         "open ggs",
         "open ---",
         "locked ---",
         "2 / 9"},
        {"two levels finished",
         {{"Star_Level1", 1}, {"Star_DevCourse", 3}},
         {"Map_DevCourse", "Map_Finale"},
         "open gss",
         "open ggg",
         "open ---",
         "4 / 9"},
        {"star counts outside 1..3 keep the gray stars",
         {{"Star_Level1", 0}, {"Star_DevCourse", 7}, {"Star_Finale", -1}},
         {},
         "open sss",
         "locked sss",
         "locked sss",
         "0 / 9"},
    };
    OpenMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One menu serves all the cases, so keys left by the case before would otherwise open
        // levels or add stars in this one.
        prefs.Store().DeleteAll();
        for (const auto& [key, value] : c.ints) prefs.Store().SetInt(key, value);
        // The value is arbitrary: the key being there is what opens the level.
        for (const char* key : c.unlocked) prefs.Store().SetString(key, "x");
        MapCanvas& map = OpenMap();
        EXPECT_EQ(map.levelItems.size(), 3u);
        EXPECT_EQ(Look("Level1"), c.level1);
        EXPECT_EQ(Look("DevCourse"), c.devCourse);
        EXPECT_EQ(Look("Finale"), c.finale);
        EXPECT_EQ(Get<TextLabel>("LevelMap/Header/StarsTotal/Count")->text, c.total);
        // Leaving the map makes the next OpenMap enter it afresh and read the new store.
        Press("LevelMap/Header/BackButton");
    }
}

TEST_F(LevelMapTest, TilesShowNamesAndANumberedCardWithoutAPicture) {
    OpenMenu();
    OpenMap();
    LevelItem& tile = Tile("DevCourse");
    EXPECT_EQ(tile.sceneName, "DevCourse");
    EXPECT_EQ(tile.levelText->text, "Dev Course");
    // The picture's name is the scene name in lower case, while the label above splits the same
    // name into words.
    EXPECT_EQ(tile.levelImg->sprite, "devcourse");
    // No level_pictures/devcourse.png in the resources: the card shows the level's number.
    EXPECT_FALSE(tile.levelImg->GetObject().ActiveSelf());
    // The number is the level's place in the list counted from one, and DevCourse is second.
    EXPECT_EQ(tile.levelNumberText->text, "2");
    EXPECT_TRUE(tile.levelNumberText->GetObject().ActiveSelf());
}

TEST_F(LevelMapTest, ReenteringRebuildsWithoutDuplicateTiles) {
    OpenMenu();
    OpenMap();
    Press("LevelMap/Header/BackButton");
    prefs.Store().SetInt("Star_Level1", 3);
    prefs.Store().SetString("Map_DevCourse", "DevCourse");
    MapCanvas& map = OpenMap();
    Frames(1);  // the old tiles go at the end of the frame
    // Counted before that frame ended, the three old tiles could still be among the children.
    EXPECT_EQ(At("LevelMap/Content")->ChildCount(), 3);
    EXPECT_EQ(map.levelItems.size(), 3u);
    EXPECT_EQ(Look("Level1"), "open ggg");
    EXPECT_EQ(Look("DevCourse"), "open ---");
}

TEST_F(LevelMapTest, AnEmptyListShowsAnEmptyMap) {
    OpenMenu();
    MapCanvas& map = *Get<MapCanvas>("LevelMap");
    // The list is swapped between opening the menu and entering the map, since entering is when
    // tiles are made from it.
    map.levelList = std::make_shared<LevelList>();
    OpenMap();
    Frames(1);
    EXPECT_TRUE(map.levelItems.empty());
    EXPECT_EQ(At("LevelMap/Content")->ChildCount(), 0);
}

TEST_F(LevelMapTest, AtMostOneButtonPanelIsOpenAndLockedTilesOpenNone) {
    prefs.Store().SetString("Map_DevCourse", "DevCourse");
    OpenMenu();
    OpenMap();
    auto open = [&](const char* scene) { return Tile(scene).buttonPanel->ActiveSelf(); };
    Press("LevelMap/Content/Level1");
    EXPECT_TRUE(open("Level1"));
    Press("LevelMap/Content/DevCourse");
    EXPECT_FALSE(open("Level1"));
    EXPECT_TRUE(open("DevCourse"));
    // A press on a locked tile opens nothing, yet it still closes the panel that DevCourse had
    // open.
    Press("LevelMap/Content/Finale");
    EXPECT_FALSE(open("Level1"));
    EXPECT_FALSE(open("DevCourse"));
    EXPECT_FALSE(open("Finale"));
}

TEST_F(LevelMapTest, TheMenuOpensOnTheMapWhenTheCourseCompletePanelAsks) {
    OpenMenu();
    EXPECT_FALSE(At("LevelMap")->ActiveSelf());
    // The request is made while a menu is already open and takes effect at the next menu start.
    // That start uses it up, so the third menu opens without the map.
    RequestMapOnMenuStart();
    OpenMenu();
    EXPECT_TRUE(At("LevelMap")->ActiveSelf());
    EXPECT_EQ(Get<MapCanvas>("LevelMap")->levelItems.size(), 3u);
    OpenMenu();
    EXPECT_FALSE(At("LevelMap")->ActiveSelf()) << "once";
}

TEST_F(LevelMapTest, ALockedTileShakesAndSaysWhichLevelOpensIt) {
    OpenMenu();
    OpenMap();
    LevelItem& tile = Tile("Finale");
    ASSERT_NE(tile.lockHint.Get(), nullptr);
    EXPECT_FALSE(tile.lockHint->GetObject().ActiveSelf());
    auto* lock = tile.LockedObj->GetComponent<RectTransform>();
    Press("LevelMap/Content/Finale");
    EXPECT_TRUE(tile.lockHint->GetObject().ActiveInHierarchy());
    EXPECT_EQ(tile.lockHint->text, "Finish Dev Course to unlock");
    // The lock swings to both sides, then rests where it was.
    float left = 0.0f, right = 0.0f;
    for (int k = 0; k < 40; ++k) {
        Frames(1);
        left = std::min(left, lock->anchoredPosition.x);
        right = std::max(right, lock->anchoredPosition.x);
    }
    EXPECT_LT(left, -2.0f);
    EXPECT_GT(right, 2.0f);
    EXPECT_NEAR(lock->anchoredPosition.x, 0.0f, 1e-4f);
    EXPECT_FALSE(tile.buttonPanel->ActiveSelf());
    // The first level has none before it.
    tile.sceneName = "Level1";
    EXPECT_EQ(tile.LockHintText(), "Locked");
}

TEST_F(LevelMapTest, ATapOnTheScreenReachesTheTileThroughThePointer) {
    OpenMenu();
    OpenMap();
    // The tap goes in at a screen position instead of a path, so the tile must really lie under
    // its laid-out centre.
    Tap(ScreenCentre("LevelMap/Content/Level1"));
    EXPECT_TRUE(Tile("Level1").buttonPanel->ActiveSelf());
}

TEST_F(LevelMapTest, LockedLevelsNeverStart) {
    OpenMenu();
    OpenMap();
    // Calling the tile's methods directly passes by the press that would have refused a locked
    // tile, so the lock has to hold beyond that point too.
    Tile("Finale").FastPlay();
    Tile("Finale").On_OpenGameModeCanvas("race");
    Press("LevelMap/GameModePanel/Card/RaceButton");
    Press("LevelMap/GameModePanel/Card/ParkourButton");
    // A started load would show only after a frame; without this the check could pass too early.
    Frames(1);
    EXPECT_EQ(world->ActiveScene()->Name(), "Menu");
}

TEST_F(LevelMapTest, PlayStartsTheLevelWithTheGameSceneOnTop) {
    OpenMenu();
    OpenMap();
    Press("LevelMap/Content/Level1");
    Press("LevelMap/Content/Level1/ButtonPanel/PlayButton");
    Frames(2);
    ASSERT_NE(world->ActiveScene(), nullptr);
    EXPECT_EQ(world->ActiveScene()->Name(), "Level1");
    std::vector<std::string> loaded;
    // The scene that holds objects kept across loads is left out, so the list compares just the
    // level and the game scene, in that order.
    for (Scene* scene : world->LoadedScenes())
        if (scene->Name() != kKeptAcrossLoadsScene) loaded.push_back(scene->Name());
    EXPECT_EQ(loaded, (std::vector<std::string>{"Level1", "Game"}));
}

TEST_F(LevelMapTest, BothModeButtonsStartTheSameLevel) {
    for (const char* button : {"RaceButton", "ParkourButton"}) {
        SCOPED_TRACE(button);
        // The pass before ended in Level1, so each button needs the menu loaded again.
        OpenMenu();
        OpenMap();
        Press("LevelMap/Content/Level1");
        Press("LevelMap/Content/Level1/ButtonPanel/RaceButton");
        EXPECT_TRUE(Shown("LevelMap/GameModePanel"));
        Press(std::string("LevelMap/GameModePanel/Card/") + button);
        Frames(1);
        EXPECT_EQ(world->ActiveScene()->Name(), "Level1");
    }
}

// Only a plain ASCII first letter is raised: "race" becomes "Race", while "9lives" and "élan" stay
// as they are. An empty word leaves its space behind, giving "( Game)".
TEST_F(LevelMapTest, TheModePanelTitleNamesTheLevelAndTheMode) {
    struct Case {
        const char* label;
        const char* word;
        const char* title;
    } cases[] = {
        {"Level 3", "race", "Level 3 (Race Game)"}, {"Level 3", "parkour", "Level 3 (Parkour Game)"},
        {"Level 3", "Race", "Level 3 (Race Game)"}, {"First Steps", "", "First Steps ( Game)"},
        {"Dev", "9lives", "Dev (9lives Game)"},     {"Dev", "élan", "Dev (élan Game)"},
    };
    OpenMenu();
    OpenMap();
    GameModeCanvas& modes = *Get<GameModeCanvas>("LevelMap/GameModePanel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        LevelItem& tile = Tile("DevCourse");
        // The title takes the tile's label, not the scene name, so changing the label alone is
        // enough to test it.
        tile.levelText->text = c.label;
        tile.On_OpenGameModeCanvas(c.word);
        EXPECT_EQ(modes.modeTextTitle->text, c.title);
        // The mode is kept as passed in; the capital letter belongs to the title only.
        EXPECT_EQ(modes.roomType, c.word);
        EXPECT_EQ(modes.sceneName, "DevCourse");
        EXPECT_TRUE(modes.GetObject().ActiveSelf());
    }
}

}  // namespace
}  // namespace echo::game::test
